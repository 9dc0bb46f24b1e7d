// zolt-sim: the program on the virtual-time PC, driven from the command line.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "control/program.h"
#include "platform/pc_model.h"
#include "platform/record.h"
#include "machines/sim/cli.h"
#include "machines/sim/grade.h"
#include "machines/sim/replay.h"
#include "machines/sim/sim.h"
#include "machines/sim/solve.h"
#include "machines/sim/versus.h"
#include "outputs/file/file.h"
#include "platform/visible_text.h"
#include "outputs/record/text.h"
#include "teaching/challenges.h"
#include "teaching/question_set.h"
#include "teaching/words.h"

namespace {

// Standard output is an output like the files: its first failure is kept
// and fails the run.
int stdoutFailure = 0;

// Stores the failure instead of returning it, so callers go on and must ask stdoutWritten before
// they report success. The text may still sit in stdio's buffer here, and a full disk then shows
// only at the flush or close.
void say(std::string_view text) {
    // A short write can leave errno at 0. EIO is stored then, because 0 in stdoutFailure means
    // that nothing has failed.
    if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size() && stdoutFailure == 0)
        stdoutFailure = errno ? errno : EIO;
}

// With `last` the stream is closed, so nothing may be said after it. Without it the stream is only
// flushed and stays usable.
bool stdoutWritten(bool last) {
    if ((last ? std::fclose(stdout) : std::fflush(stdout)) != 0 && stdoutFailure == 0)
        stdoutFailure = errno ? errno : EIO;
    // Also false for a failure that say met earlier, even if this flush or close went well.
    return stdoutFailure == 0;
}

// Has a meaning only after stdoutWritten returned false; before that stdoutFailure is 0 and there
// is no error to name.
std::string stdoutError() { return std::string("standard output: ") + std::strerror(stdoutFailure); }

// Ends with `status` once standard output is closed whole, else with one line
// and status 2.
int closeStdout(int status) {
    if (stdoutWritten(true)) return status;
    std::fprintf(stderr, "zolt-sim: %s\n", stdoutError().c_str());
    return 2;
}

// A signal that ends the process takes the temporary files with it.
extern "C" void endBySignal(int sig) {
    file::removeTemporaries();
    // The default action is put back and the signal raised again, so the process dies of the
    // signal itself. Whoever waits for it sees that and not an ordinary exit status.
    std::signal(sig, SIG_DFL);
    std::raise(sig);
}

// To be called before the first temporary file can exist; main does so ahead of reading the
// command line.
void removeTemporariesOnSignals() {
    for (const int sig : {SIGHUP, SIGINT, SIGQUIT, SIGTERM, SIGPIPE, SIGALRM, SIGUSR1, SIGUSR2, SIGXCPU, SIGXFSZ,
                          SIGVTALRM, SIGPROF, SIGABRT}) {
        struct sigaction old {};
        // One ignored by whoever started the program stays ignored.
        if (::sigaction(sig, nullptr, &old) != 0 || old.sa_handler == SIG_IGN) continue;
        struct sigaction sa {};
        sa.sa_handler = endBySignal;
        sigemptyset(&sa.sa_mask);
        // SA_NODEFER leaves the signal unblocked inside the handler, so the raise in endBySignal
        // takes effect there and then. SA_RESETHAND puts the default action back on entry, so a
        // second signal of the same kind ends the process at once.
        sa.sa_flags = SA_RESETHAND | SA_NODEFER;
        ::sigaction(sig, &sa, nullptr);
    }
}

// Builds the whole screen in one string and says it once. Rows and columns count from 1, as
// cellChar and cellAttr are called here.
void printScreen(const std::string& label, bool attrs, const platform::machine::PageSnapshot& page) {
    using namespace platform::machine;
    std::string out = "--- t=" + platform::visibleText(label, true) + "\n";
    for (int row = 1; row <= 25; ++row) {
        for (int column = 1; column <= 80; ++column) appendUtf8(out, cellChar(page, column, row), true);
        out += '\n';
    }
    if (attrs) {
        // Two hex digits a cell, the high four bits first, so a row of 80 cells gives 160 digits.
        // An attribute of 0x1f gives 1 (0x1f >> 4) and then f (0x1f & 15).
        static const char* const kHex = "0123456789abcdef";
        for (int row = 1; row <= 25; ++row) {
            for (int column = 1; column <= 80; ++column) {
                const std::uint8_t a = cellAttr(page, column, row);
                out += kHex[a >> 4];
                out += kHex[a & 15];
            }
            out += '\n';
        }
    }
    say(out);
}

// Declared here for main and defined below it. Both unnamed namespace blocks are one namespace
// within this file, so the two match.
int run(sim::cli::CommandLine& settings);

// A solution file is small; anything of more than a megabyte is not one.
bool readSolution(const std::string& path, std::string& text) {
    // Three ways out: true with the text read; NotASolution with the reader's own words when errno
    // is 0; false when the system refused, with the reason left in errno. The caller must use
    // errno before another call changes it.
    std::string why;
    if (sim::readSmallFile(path, text, why)) return true;
    if (errno == 0) throw teaching::NotASolution{why};
    return false;
}

// --challenge: each file's challenge added, or one line and status 2.
bool addChallenges(const sim::cli::CommandLine& settings) {
    // Runs before any mode looks up a challenge, so --solve and --verify can name one that came
    // from a file. The first file refused ends the loop, and main then ends with status 2.
    for (const std::string& path : settings.challengeFiles) {
        std::string text, why;
        // A file that cannot be read says the system's words; one that is
        // not a regular file or is too large, the reader's.
        const std::string fault = sim::readSmallFile(path, text, why) ? teaching::addChallenge(text)
                                  : errno != 0 ? std::string("cannot read it: ") + std::strerror(errno)
                                               : why;
        if (!fault.empty()) {
            std::fprintf(stderr, "zolt-sim: %s: not a challenge: %s\n", platform::visibleText(path, true).c_str(),
                         fault.c_str());
            return false;
        }
    }
    return true;
}

// --verify: 0 passes, 1 fails, 2 not a solution or a run that did not start.
int verify(const sim::cli::CommandLine& settings) {
    // A solution is judged by replaying it on the program, so without arguments there is nothing
    // to run. Refused before the file is even opened.
    if (settings.options.args.empty()) {
        std::fprintf(stderr, "zolt-sim: --verify needs the program's arguments: --verify FILE POSITION TEXTFILE "
                             "(see zolt-sim --help)\n");
        return 2;
    }
    std::string text;
    int status = 0;
    try {
        if (!readSolution(settings.verify, text))
            throw teaching::NotASolution{"cannot read " + sim::quoted(settings.verify) + ": " + std::strerror(errno)};
        const teaching::Solution solution = teaching::parseSolution(text);
        // The pointer is followed without a test: this relies on parseSolution having thrown for
        // an id that findChallenge does not know.
        const teaching::Challenge& challenge = *teaching::findChallenge(solution.challenge);
        const teaching::Verdict verdict = sim::replay(challenge, solution, settings.options.args);
        say(std::string(verdict.passed ? "pass: " : "fail: ") + challenge.id + "\n" + verdict.why[settings.lang] +
            "\n");
        // A failed verdict is a result and not an error, hence 1; 2 is kept for a file or a run
        // that could not be judged.
        status = verdict.passed ? 0 : 1;
    } catch (const teaching::NotASolution& e) {
        std::fprintf(stderr, "zolt-sim: %s: not a solution: %s\n", platform::visibleText(settings.verify, true).c_str(),
                     e.message.c_str());
        return 2;
    } catch (const sim::NotJudged& e) {
        std::fprintf(stderr, "zolt-sim: %s\n", e.message.c_str());
        return 2;
    }
    // The verdict counts only if it was written: a pass whose line does not reach standard output
    // ends with 2, not 0.
    return closeStdout(status);
}

// --solve: 0 and the solution file on standard output, 1 none within the
// challenge's limits, 2 an unknown challenge or a run that did not start.
int solve(const sim::cli::CommandLine& settings) {
    using teaching::words::en;
    const teaching::Challenge* challenge = teaching::findChallenge(settings.solve);
    if (!challenge) {
        std::fprintf(stderr, "zolt-sim: unknown challenge %s (see zolt-sim --challenges)\n",
                     sim::quoted(settings.solve).c_str());
        return 2;
    }
    if (settings.options.args.empty()) {
        std::fprintf(stderr, "zolt-sim: --solve needs the program's arguments: --solve ID POSITION TEXTFILE "
                             "(see zolt-sim --help)\n");
        return 2;
    }
    // options.seed holds a value even when none was given, so it is compared only if seedsGiven
    // says so. For a challenge fixed to seed 7, no seed or a given 7 goes on, and a given 8 is
    // refused.
    if (challenge->seed && settings.outputs.seedsGiven() > 0 && settings.options.seed != *challenge->seed) {
        std::fprintf(stderr, "zolt-sim: %s is played with seed %llu only\n", challenge->id.c_str(),
                     static_cast<unsigned long long>(*challenge->seed));
        return 2;
    }
    const std::string& student = settings.outputs.student();
    if (challenge->perStudent && student.empty()) {
        std::fprintf(stderr, "zolt-sim: %s is played with each student's seed: --solve it with --student NAME\n",
                     challenge->id.c_str());
        return 2;
    }
    // One wording of the search's extent for the progress, the failure and the success alike.
    const auto searched = [](const sim::solve::Searched& s) {
        return en(static_cast<long long>(s.states), "state", "states") + " to depth " + std::to_string(s.depth) +
               " in " + record::fixed(s.seconds, 1) + " s";
    };
    // The progress in place on a terminal, a line each time elsewhere.
    const bool terminal = ::isatty(STDERR_FILENO) == 1;
    bool shown = false;
    const auto progress = [&](const sim::solve::Searched& s) {
        const std::string line = "zolt-sim: searching " + std::string(challenge->id) + ": " + searched(s);
        // On a terminal \r goes back to the start of the line and \x1b[K clears what is right of
        // the cursor, so a shorter line leaves no tail of a longer one.
        std::fprintf(stderr, terminal ? "\r%s\x1b[K" : "%s\n", line.c_str());
        // Stays false when standard error is not a terminal, so the clearing sequences below never
        // end up in a log.
        shown = terminal;
    };
    sim::solve::Result result;
    try {
        // The student's name is passed on only for a challenge played per student; for others it
        // is left empty even if --student was given.
        result = sim::solve::solve(*challenge, settings.options.seed, settings.options.args, progress,
                                   challenge->perStudent ? student : std::string());
    } catch (const sim::NotJudged& e) {
        if (shown) std::fputs("\r\x1b[K", stderr);
        std::fprintf(stderr, "zolt-sim: %s\n", e.message.c_str());
        return 2;
    }
    // Clears the progress line first, so that the result does not start in the middle of it.
    if (shown) std::fputs("\r\x1b[K", stderr);
    const teaching::Limits& limits = challenge->limits;
    const auto size = [](std::size_t choices, std::size_t keys) {
        return en(static_cast<long long>(choices), "choice", "choices") + ", " +
               en(static_cast<long long>(keys), "key", "keys");
    };
    if (!result.solution) {
        // Names the limits as well as the extent of the search, so the reader can tell which of
        // them ended it. This goes to standard output because it is the answer, with status 1.
        say("none within the limits of " + std::string(challenge->id) + ": " +
            size(limits.maxChoices, limits.maxKeys) + ", " + record::fixed(limits.seconds, 0) + " s (searched " +
            searched(result.searched) + ")\n");
        return closeStdout(1);
    }
    // Only the solution goes to standard output, so it can be redirected into a file for --verify.
    // The summary for the reader goes to standard error.
    say(teaching::solutionJson(*result.solution));
    std::fprintf(stderr, "zolt-sim: %s: shortest solution %s (searched %s)\n", challenge->id.c_str(),
                 size(result.solution->draws.size(), result.solution->keys.size()).c_str(),
                 searched(result.searched).c_str());
    return closeStdout(0);
}

// --grade: one row a file, 0 once the class is graded (passes, fails and
// files that are neither alike); 2 for a wrong command line, program
// arguments the program does not start with, or a file of grades that
// cannot be written, none of them written then.
int grade(const sim::cli::CommandLine& settings) {
    // Prints the line and gives back 2, so each check below can report and leave in one statement.
    const auto refuse = [](const std::string& message) {
        std::fprintf(stderr, "zolt-sim: %s\n", message.c_str());
        return 2;
    };
    const std::vector<std::string>& args = settings.options.args;
    if (args.empty())
        return refuse("--grade needs the program's arguments after --: --grade FILE... -- POSITION TEXTFILE "
                      "(see zolt-sim --help)");
    teaching::QuestionSet set;
    const std::string& setPath = settings.outputs.questionsPath();
    if (!setPath.empty()) {
        std::string text, why;
        if (!sim::readSmallFile(setPath, text, why)) return refuse("--questions: " + why);
        if (!teaching::readQuestionSet(text, set, why)) return refuse("--questions: " + sim::quoted(setPath) + ": " + why);
    }
    const std::vector<sim::grade::Entry> files = sim::grade::listFiles(settings.gradeFiles);

    // The files of grades: each whole or none, never over what is graded.
    struct Grades {
        const char* option;
        std::string path;
        std::string (*text)(const std::vector<sim::grade::Row>&);
        file::Output out;
    };
    // Held by pointer, so each file::Output stays at its address while the list grows.
    std::vector<std::unique_ptr<Grades>> outs;
    // An option that was not given has an empty path and gets no entry, so the loops below see
    // only the files really asked for.
    const auto wanted = [&outs](const char* option, const std::string& path,
                                std::string (*text)(const std::vector<sim::grade::Row>&)) {
        if (path.empty()) return;
        outs.push_back(std::make_unique<Grades>());
        outs.back()->option = option;
        outs.back()->path = path;
        outs.back()->text = text;
    };
    wanted("--grade-json", settings.gradeJson, sim::grade::json);
    wanted("--gradescope", settings.gradescope, sim::grade::gradescope);
    bool toStdout = false;
    // All the paths are checked before the next loop creates anything, so a refused command line
    // leaves no file begun.
    for (std::size_t i = 0; i < outs.size(); ++i) {
        const Grades& g = *outs[i];
        // Once one of the files is standard output, the CSV table is not said at the end, as the
        // two would run into each other.
        toStdout = toStdout || file::isStandardOutput(g.path);
        if (args.size() == 2 && file::samePlace(g.path, args[1], true))
            return refuse(std::string(g.option) + ": " + sim::quoted(g.path) + " is the text file");
        if (!setPath.empty() && file::samePlace(g.path, setPath, true))
            return refuse(std::string(g.option) + ": " + sim::quoted(g.path) + " is the set of --questions");
        // Compared with the earlier entries only, which meets each pair once.
        for (std::size_t j = 0; j < i; ++j)
            if (file::samePlace(g.path, outs[j]->path, false))
                return refuse(std::string(g.option) + ": " + sim::quoted(g.path) + " is also the file of " + outs[j]->option);
        for (const sim::grade::Entry& f : files)
            if (file::samePlace(g.path, f.path, true))
                return refuse(std::string(g.option) + ": " + sim::quoted(g.path) + " is a file to grade");
    }
    // Opened before the grading, so a path that cannot be created is reported at once and not
    // after the whole class has been run.
    for (auto& g : outs) {
        file::Failure why;
        if (g->out.create(g->path, {.fifo = false, .keepOld = true, .standardOutput = true}, why)) continue;
        using Kind = file::Failure::Kind;
        return refuse(std::string(g->option) + ": " + sim::quoted(g->path) +
                      (why.kind == Kind::folder       ? " is a folder"
                       : why.kind == Kind::notRegular ? " is not a regular file"
                                                      : std::string(": cannot create it: ") + why.text()));
    }

    // The progress in place, on a terminal only: elsewhere standard error is
    // a log, which a class of a few seconds needs no lines in.
    const bool terminal = ::isatty(STDERR_FILENO) == 1;
    const auto started = std::chrono::steady_clock::now();
    // Not looked at until `shown` is true, so its first value does not matter.
    auto shownAt = started;
    bool shown = false;
    const auto progress = [&](std::size_t done) {
        const auto now = std::chrono::steady_clock::now();
        // Silent for the first second, then at most one update in 100 ms. Calls at 0.40, 1.02,
        // 1.06 and 1.15 s print at 1.02 and 1.15: the first comes too early, the third only 40 ms
        // after the last one shown.
        if (!terminal || now - started < std::chrono::seconds(1) || (shown && now - shownAt < std::chrono::milliseconds(100)))
            return;
        std::fprintf(stderr, "\rzolt-sim: grading: %zu of %zu files\x1b[K", done, files.size());
        shown = true;
        shownAt = now;
    };
    std::vector<sim::grade::Row> rows;
    try {
        // Tried once before any file, so that arguments the program does not start with give one
        // refusal instead of spoiling every row.
        sim::checkStarts(args);
        // A null set tells the grader that no --questions was given; `set` itself is merely empty
        // then.
        rows = sim::grade::gradeAll(files, {setPath.empty() ? nullptr : &set, args, settings.lang}, progress);
    } catch (const sim::NotJudged& e) {
        if (shown) std::fputs("\r\x1b[K", stderr);
        return refuse(e.message);
    }
    if (shown) std::fputs("\r\x1b[K", stderr);

    // Every file is written and closed before the first is committed, so a full disk found at the
    // second still leaves the first out of place.
    std::vector<file::Output*> all;
    for (auto& g : outs) {
        const std::string text = g->text(rows);
        if (!g->out.write(text.data(), text.size()) || !g->out.close())
            return refuse(std::string(g->option) + ": cannot write " + sim::quoted(g->path) + ": " + std::strerror(errno));
        all.push_back(&g->out);
    }
    if (!toStdout) say(sim::grade::csv(rows));
    // Flushed and not yet closed: a table that cannot be written refuses the run while no file of
    // grades is in place.
    if (!stdoutWritten(false)) return refuse(stdoutError());
    std::size_t failed = 0;
    // `all` was filled in the order of `outs`, so the index in `failed` names the right option and
    // path.
    if (!file::commitAll(all, failed))
        return refuse(std::string(outs[failed]->option) + ": cannot write " + sim::quoted(outs[failed]->path) + ": " +
                      std::strerror(errno));
    file::settle(all);
    return closeStdout(0);
}

// --versus: both runs' figures side by side and their first difference; 0
// once both have run, whatever their programs did; 2 when one did not start.
int versus(sim::cli::CommandLine& settings) {
    sim::versus::Comparison c;
    try {
        c = sim::versus::compare(settings, *settings.versus, settings.versusText);
    } catch (const sim::NotJudged& e) {
        std::fprintf(stderr, "zolt-sim: --versus: %s\n", e.message.c_str());
        return 2;
    }
    say(c.table);
    // The test is on the optional and not on the time, so a difference at t=0 is still reported.
    if (c.firstDifference) {
        char line[64];
        std::snprintf(line, sizeof line, "first difference: t=%.4f\n", sim::toSeconds(*c.firstDifference));
        say(line);
    } else {
        say("first difference: none\n");
    }
    return closeStdout(0);
}

}  // namespace

int main(int argc, char** argv) {
    // Static, so that an exit from a failed output still removes every
    // temporary file.
    static sim::cli::CommandLine settings;
    // Comes first, since parsing and all that follows may lead to temporary files.
    removeTemporariesOnSignals();
    try {
        sim::cli::parse(std::vector<std::string>(argv + 1, argv + argc), settings);
    } catch (const sim::cli::UsageError& e) {
        std::fprintf(stderr, "zolt-sim: %s (see zolt-sim --help)\n", e.message.c_str());
        return 2;
    }
    // Answered before the challenge files are read, so --help works even beside a file that would
    // be refused.
    if (settings.help || settings.version) {
        say(settings.help ? sim::cli::helpText() : sim::cli::versionText());
        return closeStdout(0);
    }
    if (!addChallenges(settings)) return 2;
    if (settings.versus) return versus(settings);
    if (!settings.solve.empty()) return solve(settings);
    if (settings.grading) return grade(settings);
    // With --verify as well, the listing is said first and stays in the buffer; verify then closes
    // standard output for both.
    if (settings.listChallenges) say(teaching::listing());
    if (settings.listChallenges || !settings.verify.empty()) {
        if (!settings.verify.empty()) return verify(settings);
        return closeStdout(0);
    }
    try {
        return run(settings);
    } catch (const std::bad_alloc&) {
        settings.outputs.fail("out of memory");
    }
}

namespace {

// Sets up the probes and hooks, runs the program, and then puts the results out in a fixed order:
// screens, sound, the outputs' text, the files into place, the closing line. Failures go through
// outputs.fail, and the code after such a call counts on its not returning.
int run(sim::cli::CommandLine& settings) {
    sim::Options& options = settings.options;
    sim::Outputs& outputs = settings.outputs;
    const bool attrs = settings.attrs;
    // Which screens with a time were printed: one beyond the end is refused
    // after the run, as a picture's is.
    std::vector<char> printed(settings.screens.size());
    for (std::size_t i = 0; i < settings.screens.size(); ++i) {
        const sim::cli::CommandLine::Screen& screen = settings.screens[i];
        // A screen for the end has no moment to probe; it is printed from outcome.page after the
        // run.
        if (screen.atEnd) continue;
        // Catches only times beyond the limit. With a limit of 10 s, 12 is refused here; 7 passes,
        // and if the program exits at 4 it is refused after the run by its missing mark in
        // `printed`.
        if (sim::fromSeconds(screen.seconds) > options.until)
            outputs.fail(sim::afterTheEnd("--at", screen.label, options.until));
        const std::string label = screen.label;
        // The label is captured by value because it dies with this turn of the loop. `printed` is
        // captured by reference and outlives the run.
        options.probes.push_back({sim::fromSeconds(screen.seconds), [label, attrs, i, &printed] {
                                      printScreen(label, attrs, platform::machine::snapshotPage());
                                      printed[i] = 1;
                                  }});
    }
    // Said as it comes, so the program's own output stands in the right order among the screens
    // the probes print.
    options.onStdout = [](const std::string& bytes) { say(sim::shownOutput(bytes)); };

    if (settings.draws.used()) {
        // An entry its draw cannot take ends the run there.
        options.choose = [&settings](const platform::machine::Draw& draw) {
            try {
                return settings.draws.choose(draw);
            } catch (const sim::cli::UsageError& e) {
                settings.outputs.fail(e.message);
            }
        };
    }
    outputs.prepare(options);
    // Set after prepare, so that it holds whatever prepare put there for the outputs' own needs.
    if (settings.sound) options.keepSoundUntil = sim::kNever;  // every change is printed
    platform::events::recorder = outputs.recorder();
    const sim::Outcome outcome = sim::run(options, [&] { zolt::runProgram(options.constants); });
    // The recorder is a global pointer; cleared here so nothing after the run reaches it.
    platform::events::recorder = nullptr;
    for (std::size_t i = 0; i < settings.screens.size(); ++i)
        if (!settings.screens[i].atEnd && !printed[i])
            outputs.fail(sim::afterTheEnd("--at", settings.screens[i].label, outcome.endTime));
    for (const sim::cli::CommandLine::Screen& screen : settings.screens)
        if (screen.atEnd) printScreen(screen.label, attrs, outcome.page);
    char line[64];
    if (settings.sound) {
        for (const sim::SpeakerEvent& e : outcome.sound) {
            if (e.sounding)
                std::snprintf(line, sizeof line, "%.4f on %.2f Hz\n", sim::toSeconds(e.time), e.hz());
            else
                std::snprintf(line, sizeof line, "%.4f off\n", sim::toSeconds(e.time));
            say(line);
        }
    }
    std::string text, error;
    // The result is held back in `written`, so the text and the program's own standard error still
    // come out before a failure ends the run.
    const bool written = outputs.write(outcome, text, error);
    say(text);
    if (!settings.draws.printed(say)) outputs.fail("--print-draws: the draws kept during the run cannot be read back");
    if (!outcome.stderrText.empty()) std::fputs(outcome.stderrText.c_str(), stderr);
    if (!written) outputs.fail(error);
    // A flush only, as the closing line is still to come. Failing here leaves the files
    // uncommitted.
    if (!stdoutWritten(false)) outputs.fail(stdoutError());
    // The files go into place before the last line, and come back out if
    // that line cannot be written.
    if (!outputs.commit(error)) outputs.fail(error);
    if (outcome.exited)
        std::snprintf(line, sizeof line, "exit %d\n", outcome.exitCode);
    else
        std::snprintf(line, sizeof line, "running at t=%.4f\n", sim::toSeconds(outcome.endTime));
    say(line);
    // Closing can be the first to show a failed write. The files are already in place by now, so
    // takeBack undoes the commit before the run fails.
    if (!stdoutWritten(true)) {
        outputs.takeBack();
        outputs.fail(stdoutError());
    }
    // The last step, once nothing is left that could call for takeBack.
    outputs.settle();
    // 3 means the program was still running when the time was up. A program may itself exit with
    // 3; the closing line tells the two apart, "exit 3" against "running at t=".
    return outcome.exited ? outcome.exitCode : 3;
}

}  // namespace
