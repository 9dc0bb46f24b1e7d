/*
 * Turns the command line of zolt-sim into a CommandLine. parse looks each option up in one table
 * and calls its row's function, which stores the value or stops with a UsageError; once the words
 * are used up, it checks which options may stand together. The help text is built from the same
 * table. A DrawList holds the workers chosen by hand, answers the scheduler's draws from them
 * while they last, and can keep the draws made, partly in a temporary file, for printing at the
 * end.
 */
#include "machines/sim/cli.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "outputs/record/variant.h"
#include "platform/key_names.h"
#include "platform/user_values.h"
#include "state/controls.h"

#ifndef ZOLT_VERSION
#error "ZOLT_VERSION comes from the project's version in CMake"
#endif

namespace sim::cli {

namespace {

// Does not return, so callers may use a parsed value right after testing it.
[[noreturn]] void fail(std::string message) { throw UsageError{std::move(message)}; }

// The packed bytes kept in memory before they move to the spool; at four draws a byte, about four
// million draws.
constexpr std::size_t kSpillBytes = 1 << 20;

double parseSeconds(const std::string& text, const char* option) {
    const auto v = platform::values::seconds(text, sim::kLatestSeconds);
    if (!v) fail(std::string("bad time for ") + option + ": " + sim::quoted(text));
    return *v;
}

// An int, not a byte, because a negative result marks text that is no hex byte.
int parseByte(const std::string& text, const char* option) {
    const int v = platform::keys::hexByte(text);
    if (v < 0) fail(std::string("bad byte for ") + option + ": " + sim::quoted(text));
    return v;
}

int makeCode(const std::string& name) {
    const platform::keys::NameLookup key = platform::keys::lookUpName(name);
    if (key.code < 0) fail((key.raw ? "bad byte for --key: " : "unknown key name ") + sim::quoted(name));
    return key.code;
}

// --NAME VALUE for one of the program's constants (a variant of the program).
void setConstant(CommandLine& s, const char* name, const std::string& value) {
    if (!record::setConstant(s.options.constants, name, value))
        fail(std::string("bad value for --") + name + ": " + sim::quoted(value) + ": --" + name + " takes " +
             record::takes(name));
}

// Splits at the first colon only, so "5:a:b" gives "5" and "a:b". Either half may be empty;
// judging them is left to the caller.
std::pair<std::string, std::string> splitAt(const std::string& value, const char* option) {
    const auto colon = value.find(':');
    if (colon == std::string::npos) fail(std::string(option) + " takes T:VALUE");
    return {value.substr(0, colon), value.substr(colon + 1)};
}

}  // namespace

void addKey(sim::Options& options, const std::string& value) {
    const auto [t, name] = splitAt(value, "--key");
    sim::pressKey(options, parseSeconds(t, "--key"), static_cast<std::uint8_t>(makeCode(name)));
}

namespace {

// Adding an option is one row here and its handling where the settings are
// used.
// --lang's words, from the teaching texts' languages.
const std::string kLangValue = teaching::languageCodes("|", "|");
// This string and kLangValue must stand above kOptions: the table keeps pointers into them, and
// objects in one file are initialised in the order they are written.
const std::string kLangHelp = "--verify's reason and a worksheet in " + teaching::languageCodes() + " (default " +
                              std::string(teaching::kLanguages[teaching::kDefaultLang]) + ")";

// A row holds the name, the value's placeholder (nullptr when it takes none), the help, the
// function, and true if the option belongs to the run itself. A row without that flag is barred
// from --versus, on either side, except for --versus itself.
const Option kOptions[] = {
    {"--seed", "N", "seed of the random generator (default 1)",
     [](CommandLine& s, const std::string& v) {
         const auto seed = platform::values::whole(v, 0, std::numeric_limits<std::uint64_t>::max());
         if (!seed) fail("bad seed " + sim::quoted(v) + ": --seed takes a whole number from 0 to 18446744073709551615");
         s.options.seed = *seed;
         s.outputs.noteSeed();
     }, true},
    {"--key", "T:NAME", "press key NAME (Esc, 0-9, A-Z, 0xNN) at virtual second T",
     [](CommandLine& s, const std::string& v) { addKey(s.options, v); }, true},
    {"--scan", "T:0xNN", "one raw byte at port 60h at virtual second T",
     [](CommandLine& s, const std::string& v) {
         const auto [t, byte] = splitAt(v, "--scan");
         s.options.scanBytes.push_back(
             {sim::fromSeconds(parseSeconds(t, "--scan")), static_cast<std::uint8_t>(parseByte(byte, "--scan"))});
     }, true},
    {"--input", "TEXT", "what the user types at a start-up wait",
     [](CommandLine& s, const std::string& v) { s.options.input = v; }, true},
    {"--at", "T", "print the screen at virtual second T or at end (repeatable)",
     [](CommandLine& s, const std::string& v) {
         // The word end is no time, so it gets a flag and 0 seconds in place of a parsed number.
         if (v == "end")
             s.screens.push_back({v, 0, true});
         else
             s.screens.push_back({v, parseSeconds(v, "--at")});
     }},
    {"--until", "T", "stop at virtual second T if still running (default 86400)",
     [](CommandLine& s, const std::string& v) { s.options.until = sim::fromSeconds(parseSeconds(v, "--until")); }, true},
    {"--attrs", nullptr, "with each screen, also print its attributes",
     [](CommandLine& s, const std::string&) { s.attrs = true; }},
    {"--sound", nullptr, "at the end, print every tone change: time, on/off, Hz",
     [](CommandLine& s, const std::string&) { s.sound = true; }},
    {"--png", "T:FILE", "the screen at second T or end as a 720x400 PNG (repeatable)",
     [](CommandLine& s, const std::string& v) { s.outputs.addPicture(v); }},
    {"--png-aspect", nullptr, "the PNGs at 720x540, as a 4:3 monitor shows them",
     [](CommandLine& s, const std::string&) { s.outputs.setAspect(); }},
    {"--cast", "FILE", "the whole run as an asciicast v2 terminal recording",
     [](CommandLine& s, const std::string& v) { s.outputs.setCast(v); }},
    {"--wav", "FILE", "the run's music as a WAV file",
     [](CommandLine& s, const std::string& v) { s.outputs.setWav(v); }},
    {"--trace", "FILE", "the run as a trace for a trace viewer (JSON)",
     [](CommandLine& s, const std::string& v) {
         if (v.empty()) fail("--trace needs a file name");
         s.outputs.setTrace(v);
     }},
    {"--worksheet", "FILE", "the questions and answers: .json, .xml, .gift or .html",
     [](CommandLine& s, const std::string& v) { s.outputs.setWorksheet(v); }},
    {"--questions", "FILE", "a teacher's question set (JSON) for --worksheet",
     [](CommandLine& s, const std::string& v) { s.outputs.setQuestions(v); }},
    {"--student", "NAME", "the run's seed is the student's, made from NAME",
     [](CommandLine& s, const std::string& v) { s.outputs.setStudent(v); }},
    {"--explain", "T", "why each worker is where it is at second T or end (JSON)",
     [](CommandLine& s, const std::string& v) { s.outputs.addExplanation(v); }},
    {"--draws", "LIST", "the scheduler's draws by hand: worker indexes 0-3, as 0,3,1",
     [](CommandLine& s, const std::string& v) { s.draws.set(v); }, true},
    {"--print-draws", nullptr, "at the end, print the run's draws as a list for --draws",
     [](CommandLine& s, const std::string&) { s.draws.print(); }},
    {"--pause", "MS", "the pause after each item in ms (default the program's)",
     [](CommandLine& s, const std::string& v) { setConstant(s, "pause", v); }, true},
    {"--quanta", "A,B,C,D", "the workers' start quanta in ticks (default the program's)",
     [](CommandLine& s, const std::string& v) { setConstant(s, "quanta", v); }, true},
    {"--paces", "H,M", "start paces of the header and music (default the program's)",
     [](CommandLine& s, const std::string& v) { setConstant(s, "paces", v); }, true},
    {"--policy", "RULE", "the scheduler's rule: random (default) or round-robin",
     [](CommandLine& s, const std::string& v) { setConstant(s, "policy", v); }, true},
    {"--chart", nullptr, "at the end, a chart of the run: who ran when, the buffers",
     [](CommandLine& s, const std::string&) { s.outputs.setChart(); }},
    {"--stats", nullptr, "at the end, the run's figures per worker and per buffer",
     [](CommandLine& s, const std::string&) { s.outputs.setStats(); }},
    {"--challenges", nullptr, "list the challenges: id, goal in Russian, goal in English",
     [](CommandLine& s, const std::string&) { s.listChallenges = true; }},
    {"--challenge", "FILE", "add a teacher's challenge file to the list (repeatable)",
     [](CommandLine& s, const std::string& v) {
         if (v.empty()) fail("--challenge needs a file name");
         s.challengeFiles.push_back(v);
     }},
    {"--verify", "FILE", "replay and judge a challenge's solution: 0 passes, 1 fails",
     [](CommandLine& s, const std::string& v) {
         // An empty verify means the option was not given, so an empty name has to be refused here
         // or the request would go unnoticed. The same holds for solve, gradeJson and gradescope.
         if (v.empty()) fail("--verify needs a file name");
         s.verify = v;
     }},
    {"--solve", "ID", "search challenge ID's shortest solution: 0 found, 1 none",
     [](CommandLine& s, const std::string& v) {
         if (v.empty()) fail("--solve needs a challenge's id");
         s.solve = v;
     }},
    {"--grade", "FILE...", "grade solutions and answer files (a folder: its *.json)",
     [](CommandLine& s, const std::string& v) {
         if (v.empty()) fail("--grade needs a file name");
         s.grading = true;
         // Counts the uses of the option, not the files: parse adds further file names without
         // touching it, and its final check subtracts this count.
         ++s.gradeGiven;
         s.gradeFiles.push_back(v);
     }},
    {"--grade-json", "FILE", "with --grade, the grades as JSON too",
     [](CommandLine& s, const std::string& v) {
         if (v.empty()) fail("--grade-json needs a file name");
         // A repeat would replace the first name, and the count in parse allows for one use only.
         if (!s.gradeJson.empty()) fail("--grade-json is given twice");
         s.gradeJson = v;
     }},
    {"--gradescope", "FILE", "with --grade, the grades as Gradescope's results.json",
     [](CommandLine& s, const std::string& v) {
         if (v.empty()) fail("--gradescope needs a file name");
         if (!s.gradescope.empty()) fail("--gradescope is given twice");
         s.gradescope = v;
     }},
    {"--lang", kLangValue.c_str(), kLangHelp.c_str(),
     [](CommandLine& s, const std::string& v) {
         const std::optional<teaching::Lang> lang = teaching::langOf(v);
         if (!lang) fail("bad language for --lang: " + sim::quoted(v) + ": --lang takes " + teaching::languageCodes());
         s.lang = *lang;
         // A count rather than a flag, because optionsGiven also grows with each repeat and parse
         // subtracts one from the other.
         ++s.langGiven;
     }},
    {"--versus", "OPTIONS", "compare with a run of OPTIONS: figures, first difference",
     [](CommandLine& s, const std::string& v) {
         if (s.versus) fail("--versus is given once");
         auto other = std::make_shared<CommandLine>();
         // The value is one word of the outer command line and is split by quoting rules of its
         // own, so a quoted value inside it may hold blanks.
         const std::vector<std::string> words = splitWords(v);
         // The second run's words are options of the run alone; the
         // program's arguments are the first run's.
         parse(words, *other);
         // outsideRun leaves --versus out, so a nested one needs this test of its own.
         if (other->versus) fail("--versus does not go inside --versus");
         if (!other->options.args.empty())
             fail("--versus takes options alone: the program's arguments are the first run's, not " +
                  sim::quoted(other->options.args.front()));
         if (other->outsideRun) fail(std::string("--versus takes only options of the run: not ") + other->outsideRun);
         // Handed over only after the checks above, so a stored second run holds nothing but
         // options of the run.
         s.versus = std::move(other);
         s.versusText = v;
     }},
    {"--help", nullptr, "print this help and exit", [](CommandLine& s, const std::string&) { s.help = true; }},
    {"--version", nullptr, "print the version and exit", [](CommandLine& s, const std::string&) { s.version = true; }},
};

}  // namespace

std::span<const Option> options() { return kOptions; }

// Checks the form only: digits between commas, so "0,3,1" gives three entries, while "0," fails on
// its empty last entry. Whether a worker may be taken depends on the draw and is judged in choose.
// An empty list is accepted and has no entries.
void DrawList::set(const std::string& list) {
    std::vector<std::string> entries;
    for (std::size_t start = 0; !list.empty();) {
        const std::size_t comma = std::min(list.find(',', start), list.size());
        const std::string entry = list.substr(start, comma - start);
        if (entry.empty() || entry.find_first_not_of("0123456789") != std::string::npos)
            fail("bad list for --draws: " + sim::quoted(list) + ": --draws takes worker indexes separated by commas");
        entries.push_back(entry);
        if (comma == list.size()) break;
        start = comma + 1;
    }
    // Replaced only once the whole list has passed; a later --draws takes the place of an earlier
    // one.
    entries_ = std::move(entries);
    given_ = true;
}

// Gives the listed worker for this draw, or nothing once the list has run out, and then the seeded
// draw stands. Places count from 1: with "0,3,1" the second draw gets 3 and the fourth gets
// nothing.
std::optional<std::uint8_t> DrawList::choose(const platform::machine::Draw& draw) {
    namespace controls = zolt::controls;
    // The run's draw takes every worker, the drain's one of the two consumers.
    constexpr int kFirst = controls::kRunDraw[0], kLast = std::end(controls::kRunDraw)[-1];
    // The messages below name the run's workers as a range and the drain's as one or the other,
    // which holds only if the first have no gaps and the second are two.
    static_assert(kLast - kFirst + 1 == std::size(controls::kRunDraw) && std::size(controls::kDrainDraw) == 2);
    std::optional<std::uint8_t> chosen;
    if (draw.place <= entries_.size()) {
        const std::string& entry = entries_[draw.place - 1];
        const auto worker = platform::values::whole(entry, kFirst, kLast);
        // Being a worker's index is not enough: the entry must also be among the workers this draw
        // can take, which may be a single one.
        if (!worker || std::find(draw.workers.begin(), draw.workers.end(), *worker) == draw.workers.end())
            fail("--draws: entry " + std::to_string(draw.place) + " (" + sim::quoted(entry) + ") cannot be taken " +
                 (draw.workers.size() == 1
                      ? std::string(draw.kind == platform::DrawKind::drain ? "in the drain" : "in the run") +
                            ", whose draw takes only " + std::to_string(draw.workers[0]) + ", the worker in turn"
                  : draw.kind == platform::DrawKind::drain
                      ? "in the drain, which takes " + std::to_string(controls::kDrainDraw[0]) + " or " +
                            std::to_string(controls::kDrainDraw[1])
                      : "in the run, which takes " + std::to_string(kFirst) + " to " + std::to_string(kLast)));
        chosen = static_cast<std::uint8_t>(*worker);
    }
    if (print_) {
        // printed reads four draws from each byte, so a partly filled byte may stand only at the
        // very end. The bytes therefore move out only when the last one is full.
        if (made_.whole() && made_.bytes().size() >= kSpillBytes) spill();
        // Records the worker really taken, listed or seeded, so the printed list covers the draws
        // past the end of --draws too.
        made_.add(chosen.value_or(draw.seeded));
    }
    return chosen;
}

// Moves the packed draws from memory to the temporary file, opened at the first call, so a long
// run does not grow in memory with its draws.
void DrawList::spill() {
    if (!spool_) {
        // A file without a name, in the user's temporary folder: nothing of
        // it stays once zolt-sim ends, however it ends.
        const char* tmp = std::getenv("TMPDIR");
        // An empty TMPDIR counts as unset. O_TMPFILE takes a folder, not a file name.
        const int fd = ::open(tmp && *tmp ? tmp : "/tmp", O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
        std::FILE* f = fd >= 0 ? ::fdopen(fd, "w+b") : nullptr;
        // Until fdopen succeeds no stream owns the descriptor, so it is closed here.
        if (!f && fd >= 0) ::close(fd);
        spool_.reset(f, [](std::FILE* file) { std::fclose(file); });
        if (!spool_) fail(std::string("--print-draws: cannot keep the draws: ") + std::strerror(errno));
    }
    const std::vector<std::uint8_t> bytes = made_.take();
    if (std::fwrite(bytes.data(), 1, bytes.size(), spool_.get()) != bytes.size())
        fail(std::string("--print-draws: cannot keep the draws: ") + std::strerror(errno));
    // Counted only after a complete write; printed reads back exactly this many bytes.
    spooled_ += bytes.size();
}

// Writes the list in pieces of about 64 KiB instead of building it whole. False means the spool
// could not be read back, and some pieces may already have gone out by then.
bool DrawList::printed(const std::function<void(std::string_view)>& out) const {
    if (!print_) return true;
    constexpr std::size_t kPiece = 1 << 16;
    std::string piece = "draws: ";
    std::size_t i = 0;
    const auto expand = [&](const std::uint8_t* bytes, std::size_t n) {
        for (std::size_t b = 0; b < n; ++b) {
            // i runs on over the spooled and the kept bytes, and made_.size() bounds both
            // together. With five draws the second byte yields one digit and its other three
            // places are skipped.
            for (int k = 0; k < 4 && i < made_.size(); ++k, ++i) {
                // Tests the running number, not the piece, so the comma is kept where a new piece
                // begins.
                if (i) piece += ',';
                piece += static_cast<char>('0' + PackedDraws::worker(bytes[b], k));
            }
            if (piece.size() >= kPiece) {
                out(piece);
                piece.clear();
            }
        }
    };
    if (spool_) {
        // Besides going back to the start, this is the repositioning that C requires between
        // writing a stream and reading it.
        std::rewind(spool_.get());
        std::uint8_t chunk[1 << 14];
        for (std::size_t left = spooled_; left > 0;) {
            const std::size_t n = std::fread(chunk, 1, std::min(left, sizeof chunk), spool_.get());
            // The number of bytes is known, so an early end is a failure just as a read error is.
            if (n == 0) return false;
            expand(chunk, n);
            left -= n;
        }
    }
    // The bytes still in memory are the newest draws, so they follow the spooled ones.
    expand(made_.bytes().data(), made_.bytes().size());
    out(piece + "\n");
    return true;
}

// Adds to the settings it is given and does not clear them first. The checks on combinations wait
// until the words are used up, so the order of the options does not matter to them.
void parse(const std::vector<std::string>& args, CommandLine& settings) {
    std::size_t i = 0;
    for (; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (arg == "--") {
            ++i;
            break;
        }
        // The program's own arguments may follow the options directly; after
        // --grade, its files come first, up to "--".
        if (arg.size() < 2 || arg[0] != '-') {
            // In "--grade a.json b.json" the option takes a.json as its value and b.json arrives
            // here. A lone "-" also counts as a plain word.
            if (!settings.grading) break;
            settings.gradeFiles.push_back(arg);
            continue;
        }
        // Names must match in full: "--seed=5" is an unknown option.
        const auto row = std::find_if(std::begin(kOptions), std::end(kOptions),
                                      [&](const Option& o) { return arg == o.name; });
        if (row == std::end(kOptions)) fail("unknown option " + sim::quoted(arg));
        std::string value;
        if (row->value) {
            if (i + 1 >= args.size()) fail(arg + " needs a value: " + row->name + " " + row->value);
            // The next word is taken whatever it looks like, so "--input --png" types "--png".
            value = args[++i];
        }
        row->apply(settings, value);
        ++settings.optionsGiven;
        // Keeps the first such option for the messages. It is set before the return for --help and
        // --version, so those two are refused inside --versus as well.
        if (!row->ofRun && !settings.outsideRun && std::string_view(row->name) != "--versus")
            settings.outsideRun = row->name;
        // Returns without the checks below and without storing the program's arguments.
        if (settings.help || settings.version) return;
    }
    settings.options.args.assign(args.begin() + static_cast<std::ptrdiff_t>(i), args.end());
    if (settings.versus) {
        // Two runs compared by their figures: outputs and other tasks have
        // no place beside them.
        if (settings.outsideRun) fail(std::string("--versus goes only with options of the run: not ") + settings.outsideRun);
        // Both runs get the same arguments, so they differ only by their options.
        settings.versus->options.args = settings.options.args;
    }
    // A solution brings its own seed, keys and draws; its reason is given in
    // one language, as a worksheet for print or import is, and a class's grades.
    if (settings.langGiven > 0 && settings.verify.empty() && !settings.outputs.hasWorksheet() && !settings.grading)
        fail("--lang goes with --verify, --worksheet or --grade");
    // Passed on only here, so --lang may stand before or after --worksheet.
    if (settings.langGiven > 0 && settings.outputs.hasWorksheet()) settings.outputs.setSheetLanguage(settings.lang);
    if (!settings.grading && (!settings.gradeJson.empty() || !settings.gradescope.empty()))
        fail(std::string(settings.gradeJson.empty() ? "--gradescope" : "--grade-json") + " goes with --grade");
    // A class is graded by its files alone: only where the grades go, the
    // reasons' language and the teacher's challenges and set go with it.
    if (settings.grading) {
        // Counts all uses of --grade as one and takes off the options allowed beside it, so 1 must
        // remain. Two --grade, one --lang and one --challenge give 4 - 2 + 1 - 1 - 1 = 1; a --seed
        // more gives 2 and fails.
        const std::size_t given = settings.optionsGiven - settings.gradeGiven + 1 - settings.langGiven - settings.challengeFiles.size() -
                                  (settings.gradeJson.empty() ? 0 : 1) - (settings.gradescope.empty() ? 0 : 1) -
                                  (settings.outputs.questionsPath().empty() ? 0 : 1);
        if (given > 1)
            fail("--grade takes no other option but --grade-json, --gradescope, --lang, --challenge and --questions");
    }
    // The one option left over is --challenges or --verify itself, so giving it twice fails too.
    if ((settings.listChallenges || !settings.verify.empty()) &&
        settings.optionsGiven - settings.langGiven - settings.challengeFiles.size() > 1)
        fail(std::string(settings.listChallenges ? "--challenges" : "--verify") + " takes no other option but " +
             (settings.listChallenges ? "--challenge" : "--lang and --challenge"));
    if (settings.listChallenges && !settings.options.args.empty()) fail("--challenges takes no arguments");
    if (!settings.solve.empty() && settings.optionsGiven - settings.outputs.seedsGiven() - settings.challengeFiles.size() -
                                           (settings.outputs.student().empty() ? 0 : 1) >
                                       1)
        fail("--solve takes no other option but --seed, --challenge and --student");
}

// Splits on blanks, tabs and newlines with quoting much like a shell's, but expands nothing.
// Quoted and plain parts that touch form one word: a'b c'd gives "ab cd".
std::vector<std::string> splitWords(const std::string& text) {
    std::vector<std::string> words;
    std::string word;
    bool inWord = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == ' ' || c == '\t' || c == '\n') {
            if (inWord) words.push_back(std::move(word));
            // A moved-from string has no specified content, so it is cleared before the next word.
            word.clear();
            inWord = false;
            continue;
        }
        // Kept apart from the word's length so that '' still yields an empty word, as --input ''
        // needs.
        inWord = true;
        if (c == '\'') {
            const std::size_t end = text.find('\'', i + 1);
            if (end == std::string::npos) fail("--versus: a single quote is not closed in " + sim::quoted(text));
            word += text.substr(i + 1, end - i - 1);
            // Stops on the closing quote; the loop's own step then passes it.
            i = end;
        } else if (c == '"') {
            for (++i;; ++i) {
                if (i >= text.size()) fail("--versus: a double quote is not closed in " + sim::quoted(text));
                if (text[i] == '"') break;
                // A backslash in double quotes takes the next character as it is, so \" does not
                // end the quote.
                if (text[i] == '\\' && i + 1 < text.size()) ++i;
                word += text[i];
            }
        } else if (c == '\\' && i + 1 < text.size()) {
            // Outside quotes a backslash does the same; as the last character of the text it
            // stands for itself.
            word += text[++i];
        } else {
            word += c;
        }
    }
    // The last word has no blank after it to end it.
    if (inWord) words.push_back(std::move(word));
    return words;
}

std::string helpText() {
    std::string out =
        "usage: zolt-sim [OPTION]... [--] ARG...\n"
        "Runs zolt (ARG...: its own arguments, POSITION TEXTFILE) on a virtual-time PC.\n";
    std::size_t width = 0;
    // The extra 1 is the blank between an option's name and its value. The widest row sets the
    // column, so the padding below is at least two blanks and its subtraction cannot wrap.
    for (const Option& o : kOptions) width = std::max(width, std::strlen(o.name) + (o.value ? std::strlen(o.value) + 1 : 0));
    for (const Option& o : kOptions) {
        std::string left = o.name;
        if (o.value) left += std::string(" ") + o.value;
        out += "  " + left + std::string(width + 2 - left.size(), ' ') + o.help + "\n";
    }
    return out;
}

// The parts are joined at compile time, so ZOLT_VERSION must be a string literal.
std::string versionText() { return "zolt-sim (zolt) " ZOLT_VERSION "\n"; }

}  // namespace sim::cli
