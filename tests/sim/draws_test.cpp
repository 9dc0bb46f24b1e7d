// The scheduler's draws by hand: the machine still draws the generator's
// value, so choosing what the seed draws gives the seed's run; zolt-sim's
// --draws and --print-draws; the trace's marks of chosen draws.
#include <gtest/gtest.h>

#include <unistd.h>

#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "machines/sim/cli.h"
#include "outputs/record/chart.h"
#include "outputs/record/stats.h"
#include "outputs/record/trace.h"
#include "platform/platform.h"
#include "platform/record.h"
#include "read_file.h"
#include "state/run_state.h"
#include "sim_fixture.h"
#include "support/run_sim.h"

namespace zolt::test {
namespace {

using platform::DrawKind;
using platform::machine::Draw;

// Runs the program or the zolt-sim binary with the scheduler's draws left to the seed, merely
// watched, or chosen, and compares what comes out. In process, record attaches the trace, chart
// and statistics views to a run and can keep each draw; a first run's draws are then fed back as
// choices and must give the same run. Through the binary the same loop goes by text: the list
// printed by --print-draws is cut from the output and handed back with --draws. Choices may add
// marks to a trace, so traces are compared with those marks taken out.
const std::string kSample = ZOLT_SAMPLES_DIR "/threads.txt";

struct Made {
    DrawKind kind;
    // Counted from 1 over the whole run and not restarted at the drain, so draw number place is
    // found at index place - 1 of a list.
    std::uint64_t place;
    std::uint8_t worker;  // what the draw took
};

// Everything a run shows, and the draws it made when a chooser was asked.
struct Recorded {
    sim::Outcome outcome;
    // The trace is filled in while the run goes on; the chart and the statistics are taken once
    // the model is finished.
    std::string trace, chart, stats;
    std::vector<Made> draws;
};

using Chooser = std::function<std::optional<std::uint8_t>(const Draw&)>;

// Runs the program with the run record's outputs; with a chooser, in
// scheduler mode, keeping every draw.
Recorded record(const std::vector<std::string>& args, sim::Options options, const Chooser& chooser) {
    // The outputs hang on one model that receives the run's events. The order matters: views
    // first, then the recorder, the run, finish, and only then the texts.
    Recorded r;
    record::RunModel model;
    // Given r.trace to write to, which is why the trace, unlike the chart and the statistics, is
    // not fetched at the end.
    record::TraceView trace(r.trace);
    record::ChartView chart;
    record::StatsView stats;
    model.addView(trace);
    model.addView(chart);
    model.addView(stats);
    // Without a chooser options.choose stays empty, so the run is one in which nobody is asked,
    // and r.draws stays empty as well.
    if (chooser) {
        // The wrapper refers to r and chooser without copying them. Both outlive the run, and
        // options is this function's own copy, so the caller's is left as it was.
        options.choose = [&](const Draw& d) {
            const std::optional<std::uint8_t> chosen = chooser(d);
            // Keeps what the draw took: the choice if there is one, else the generator's value.
            // With seeded 2 and no choice the entry is 2; with choice 0 it is 0.
            r.draws.push_back({d.kind, d.place, chosen.value_or(d.seeded)});
            return chosen;
        };
    }
    // A global pointer to a local object. It must be set before the run for events to arrive, and
    // cleared before this function returns, or later runs would report to a dead model.
    platform::events::recorder = &model;
    r.outcome = runProgram(args, options);
    platform::events::recorder = nullptr;
    // Closes the record at the run's last moment. The texts below are read after it, so that they
    // cover the run up to its end.
    model.finish(platform::events::now());
    r.chart = chart.text();
    r.stats = stats.text();
    return r;
}

// The trace's lines, without the marks of chosen draws; and those marks.
std::string withoutChoices(const std::string& trace, std::vector<std::string>* marks = nullptr) {
    // Each kept line is written back with a newline, so a trace whose last line lacks one gains
    // it. Both sides of a comparison must therefore pass through here.
    std::istringstream in(trace);
    std::string out, line;
    while (std::getline(in, line)) {
        if (line.find("\"name\":\"Выбор\"") != std::string::npos) {
            // marks may be null when the caller only wants the trace without them; the lines are
            // dropped either way.
            if (marks) marks->push_back(line);
            continue;
        }
        out += line + "\n";
    }
    return out;
}

// Compares everything but the trace, which callers check themselves because chosen draws leave
// marks in it.
void expectSameRun(const Recorded& a, const Recorded& b) {
    EXPECT_EQ(a.outcome.page, b.outcome.page);
    EXPECT_EQ(a.outcome.exited, b.outcome.exited);
    EXPECT_EQ(a.outcome.exitCode, b.outcome.exitCode);
    EXPECT_EQ(a.outcome.endTime, b.outcome.endTime);
    EXPECT_EQ(a.outcome.stdoutBytes, b.outcome.stdoutBytes);
    // Fatal, since the loop below indexes both lists by the length of the first.
    ASSERT_EQ(a.outcome.sound.size(), b.outcome.sound.size());
    for (std::size_t i = 0; i < a.outcome.sound.size(); ++i) {
        EXPECT_EQ(a.outcome.sound[i].time, b.outcome.sound[i].time) << i;
        EXPECT_EQ(a.outcome.sound[i].sounding, b.outcome.sound[i].sounding) << i;
        EXPECT_EQ(a.outcome.sound[i].divisor, b.outcome.sound[i].divisor) << i;
    }
    EXPECT_EQ(a.chart, b.chart);
    EXPECT_EQ(a.stats, b.stats);
}

// One run to be made three times: plain, watched and replayed from its own draws. Times are in
// seconds; the seed decides the draws.
struct Scenario {
    const char* name;
    std::vector<std::string> args;
    std::uint64_t seed;
    std::vector<std::pair<double, std::uint8_t>> keys;  // seconds, make code
    double until;
    bool drains;  // the run reaches the drain with items left
};

const Scenario kScenarios[] = {
    {"header at the top, Esc with full buffers", {"a", kSample}, 1, {{400, 0x01}}, 3600, true},
    {"another seed, header at the bottom", {"b", kSample}, 7, {{300, 0x01}}, 3600, true},
    // K stops producer 2 and L consumer 2 for a while: stopped turns are drawn.
    {"stopped workers", {"a", kSample}, 3, {{50, 0x25}, {90, 0x26}, {200, 0x25}, {260, 0x26}, {330, 0x01}}, 3600, true},
    {"stopped by the time limit", {"a", kSample}, 11, {}, 500, false},
};

// Builds new options on each call, so a chooser set for one run cannot carry over into the next.
sim::Options optionsOf(const Scenario& s) {
    sim::Options o;
    o.seed = s.seed;
    o.until = sim::fromSeconds(s.until);
    for (const auto& [t, code] : s.keys) sim::pressKey(o, t, code);
    return o;
}

// Adds nothing to the base; TEST_P needs a class that carries the parameter type.
class SeedsOwnDraws : public testing::TestWithParam<Scenario> {};

// Asking a chooser changes nothing while it keeps the generator's values;
// choosing exactly those values gives the seed's run, marked where chosen.
TEST_P(SeedsOwnDraws, GiveTheSeedsRun) {
    const Scenario& s = GetParam();
    const Recorded plain = record(s.args, optionsOf(s), nullptr);
    // The chooser declines each time, which leaves the values to the generator but lets record
    // write them down.
    const Recorded asked = record(s.args, optionsOf(s), [](const Draw&) { return std::nullopt; });
    expectSameRun(plain, asked);
    // (Traces are compared whole; a difference would print pages.)
    EXPECT_TRUE(plain.trace == asked.trace);
    EXPECT_EQ(plain.trace.find("Выбор"), std::string::npos);
    // Keeps the checks below from passing on an almost empty list.
    ASSERT_GT(asked.draws.size(), 20u);
    bool drained = false;
    for (std::size_t i = 0; i < asked.draws.size(); ++i) {
        EXPECT_EQ(asked.draws[i].place, i + 1);
        // In the drain only the consumers, 1 and 3, are drawn. Whether a drain was seen at all is
        // compared with the scenario after the loop.
        if (asked.draws[i].kind == DrawKind::drain) {
            drained = true;
            EXPECT_TRUE(asked.draws[i].worker == 1 || asked.draws[i].worker == 3);
        }
    }
    EXPECT_EQ(drained, s.drains);

    const std::vector<Made> seeds = asked.draws;
    // The return type is spelled out because the lambda returns both nullopt and a plain worker
    // index.
    const Recorded replayed = record(s.args, optionsOf(s), [&](const Draw& d) -> std::optional<std::uint8_t> {
        EXPECT_LE(d.place, seeds.size());
        // The expectation above does not stop the run, so this test is what keeps the index inside
        // the list if the replay asks for more draws.
        if (d.place > seeds.size()) return std::nullopt;
        EXPECT_EQ(d.kind, seeds[d.place - 1].kind);
        // The generator's own value must still be the one of the first run, which shows that
        // choosing does not shift what it draws.
        EXPECT_EQ(d.seeded, seeds[d.place - 1].worker);
        return seeds[d.place - 1].worker;
    });
    expectSameRun(plain, replayed);
    ASSERT_EQ(replayed.draws.size(), seeds.size());
    std::vector<std::string> marks;
    // The plain trace holds no marks, as checked above, but goes through the same filter so that
    // both have the same line ends.
    EXPECT_TRUE(withoutChoices(replayed.trace, &marks) == withoutChoices(plain.trace));
    ASSERT_EQ(marks.size(), seeds.size());
    for (std::size_t i = 0; i < marks.size(); ++i) {
        const Made& d = seeds[i];
        // The closing brace belongs to the pattern: without it place 1 would also match 12.
        const std::string args = "\"args\":{\"индекс\":" + std::to_string(d.worker) +
                                 ",\"место\":" + std::to_string(d.place) + "}";
        // A worker's row in the trace is its index plus 3, so worker 0 is marked on 3 and worker 3
        // on 6. The comma keeps 3 from matching 30.
        EXPECT_NE(marks[i].find("\"tid\":" + std::to_string(d.worker + 3) + ","), std::string::npos) << marks[i];
        EXPECT_NE(marks[i].find(args), std::string::npos) << marks[i];
    }
}

INSTANTIATE_TEST_SUITE_P(Runs, SeedsOwnDraws, testing::ValuesIn(kScenarios),
                         [](const auto& info) {
                             // A test name may hold only letters, digits and underscores. Other
                             // characters are replaced one for one, so "top, Esc" becomes
                             // "top__Esc"; scenario names must still differ after that.
                             std::string n;
                             for (const char c : std::string(info.param.name))
                                 n += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
                             return n;
                         });

// A chosen draw takes the generator's value all the same: what is drawn next
// is what it would have been.
TEST(DrawWorker, ConsumesTheGeneratorsValueWhenChosen) {
    // The spans in the table only point at these arrays. They are the same sets that the scheduler
    // draws from in the run and in the drain.
    static const std::uint8_t kRun[] = {0, 1, 2, 3};
    static const std::uint8_t kDrain[] = {1, 3};
    const struct {
        const char* what;
        std::span<const std::uint8_t> workers;
        DrawKind kind;
        // Has to be one of the row's workers: 2 for the run, 3 for the drain.
        std::uint8_t choice;
    } cases[] = {
        {"the run", kRun, DrawKind::run, 2},
        {"the drain", kDrain, DrawKind::drain, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Returns 50 draws followed by 50 plain random numbers. The second half shows where the
        // generator stands: had chosen draws skipped it, those numbers would start at another
        // point of the sequence.
        const auto drawThenRandom = [&](bool choose) {
            std::vector<int> out;
            sim::Options o;
            o.seed = 99;
            if (choose) o.choose = [&](const Draw&) { return std::optional<std::uint8_t>(c.choice); };
            runPiece(
                [&] {
                    // Both runs start from seed 99, so any difference between them comes from the
                    // choosing.
                    platform::randomize();
                    for (int i = 0; i < 50; ++i) out.push_back(platform::drawWorker(c.workers, c.kind));
                    for (int i = 0; i < 50; ++i) out.push_back(platform::random(1000));
                },
                o);
            return out;
        };
        const std::vector<int> seeded = drawThenRandom(false), chosen = drawThenRandom(true);
        for (int i = 0; i < 50; ++i) EXPECT_EQ(chosen[i], c.choice);
        // Only the tails are compared; the first halves differ by design, one being the constant
        // choice.
        EXPECT_EQ(std::vector<int>(chosen.begin() + 50, chosen.end()), std::vector<int>(seeded.begin() + 50, seeded.end()));
        // And without a chooser the draw is the generator's, within its workers.
        for (int i = 0; i < 50; ++i)
            EXPECT_NE(std::find(c.workers.begin(), c.workers.end(), seeded[i]), c.workers.end()) << seeded[i];
    }
}

// A key due when a draw is made is taken before it, also among draws that
// move no time (a consumer with nothing to take, drawn over and over): the
// draws never leave it waiting for the next tick.
TEST(DrawWorker, TakesADueKeyFirst) {
    // (when the key is pressed, the draw from which on the producer is stopped)
    const struct {
        double seconds;
        std::size_t from;
    } cases[] = {{0, 1}, {1.0 / 1193182, 42}};  // at 0 s; a clock later: after the draws at 0 s
    for (const auto& c : cases) {
        SCOPED_TRACE(c.seconds);
        sim::Options o;
        o.seed = 3;
        o.until = sim::fromSeconds(1);
        sim::pressKey(o, c.seconds, 0x19);  // P: producer 1 stops
        std::vector<bool> stopped;
        std::vector<sim::Clock> at;
        o.choose = [&](const Draw& d) -> std::optional<std::uint8_t> {
            stopped.push_back(runState.threadState[kTextProducer] == kStopped);
            at.push_back(sim::now());
            return d.place <= 40 ? std::optional<std::uint8_t>(1) : std::nullopt;  // consumer 1: nothing to take
        };
        runProgram({"a", kSample}, o);
        ASSERT_GT(stopped.size(), 41u);
        for (std::size_t i = 0; i < 40; ++i) EXPECT_EQ(at[i], 0) << "draw " << i + 1;
        for (std::size_t i = 0; i < 41; ++i) EXPECT_EQ(stopped[i], i + 1 >= c.from) << "draw " << i + 1;
    }
}

// ---- zolt-sim's list.

TEST(DrawList, TakesDigitsAndCommasOnly) {
    // Only the form of the list is judged at parsing. 007 and 7 both pass, since whether a draw
    // can take an entry depends on the kind of draw, which is known only during the run.
    const struct {
        const char* list;
        bool taken;
    } cases[] = {
        {"", true},       {"0", true},     {"0,3,1,2", true}, {"007", true},
        // Digits that no draw takes are refused when their draw comes.
        {"7", true},      {"99999999999999999999999", true},
        {",", false},     {"0,", false},   {",0", false},     {"0,,1", false},
        {"-1", false},    {"+1", false},   {" 1", false},     {"1 ", false},
        {"0x1", false},   {"1.0", false},  {"1;2", false},    {"1,a", false},
        {"1\x1b", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("--draws '") + c.list + "'");
        sim::cli::CommandLine settings;
        // Empty means the list was accepted, which keeps that apart from an error with an empty
        // message.
        std::optional<std::string> error;
        try {
            sim::cli::parse({"--draws", c.list}, settings);
        } catch (const sim::cli::UsageError& e) {
            error = e.message;
        }
        if (c.taken) {
            EXPECT_FALSE(error) << *error;
        } else {
            // Fatal, because the lines below read the message.
            ASSERT_TRUE(error);
            EXPECT_NE(error->find("bad list for --draws"), std::string::npos) << *error;
            EXPECT_EQ(error->find('\n'), std::string::npos) << *error;
            // The list may hold an escape byte, as the last row does, and the message quotes the
            // list; the raw byte must not reach the user's terminal.
            EXPECT_EQ(error->find('\x1b'), std::string::npos) << *error;
        }
    }
}

// Takes the arguments by value, so adding to them leaves the caller's list alone. The double dash
// ends zolt-sim's options; what follows belongs to the program.
simtest::SimRun zoltSim(std::vector<std::string> args) {
    args.push_back("--");
    args.push_back("a");
    args.push_back(kSample);
    return simtest::runSim(ZOLT_SIM_BINARY, args);
}

// The list after "draws: " in the run's output.
std::string drawsPrinted(const std::string& out) {
    // Searches from the end and wants the newline before the word, so only a line that starts with
    // it counts. The pattern is 8 characters long, hence the step below.
    const std::size_t at = out.rfind("\ndraws: ");
    // No valid list looks like this, so a missing line shows up as a failed comparison or as a
    // list that is too short.
    if (at == std::string::npos) return "?";
    const std::size_t from = at + 8;
    return out.substr(from, out.find('\n', from) - from);
}

// Millions of draws (a day with every worker stopped) are kept four to a
// byte and spooled as they come, and come back whole, a list and the
// generator's draws alike.
TEST(DrawList, MillionsOfDrawsComeBackWholeInPieces) {
    sim::cli::DrawList list;
    list.set("3,2,1");
    list.print();
    const std::uint8_t all[] = {0, 1, 2, 3};
    constexpr std::uint64_t kDraws = 9'000'001;  // past two spills of a MiB
    for (std::uint64_t place = 1; place <= kDraws; ++place) {
        const platform::machine::Draw draw{platform::DrawKind::run, place, all, static_cast<std::uint8_t>(place * 7 % 4)};
        list.choose(draw);
    }
    std::string printed;
    std::size_t pieces = 0, largest = 0;
    ASSERT_TRUE(list.printed([&](std::string_view piece) {
        printed += piece;
        ++pieces;
        largest = std::max(largest, piece.size());
    }));
    std::string want = "draws: 3,2,1";
    for (std::uint64_t place = 4; place <= kDraws; ++place) want += "," + std::to_string(place * 7 % 4);
    EXPECT_TRUE(printed == want + "\n") << printed.substr(0, 60) << " ... " << printed.substr(printed.size() - 60);
    EXPECT_GT(pieces, 100u);
    EXPECT_LE(largest, (1u << 16) + 8);
}

TEST(DrawList, AnEntryItsDrawCannotTakeEndsTheRunInOneLine) {
    const std::string trace = "/tmp/zolt-draws-test-" + std::to_string(::getpid()) + ".json";
    const struct {
        const char* what;
        std::vector<std::string> args;
        std::string err;
    } cases[] = {
        {"past 3 in the run", {"--draws", "0,1,4"}, "entry 3 ('4') cannot be taken in the run, which takes 0 to 3"},
        {"too large for any number", {"--draws", "99999999999999999999999"},
         "entry 1 ('99999999999999999999999') cannot be taken in the run, which takes 0 to 3"},
        // Producer 1's turn puts one line into buffer 1; Esc during it: the
        // second draw is the drain's.
        {"a producer in the drain", {"--key", "1:Esc", "--draws", "0,2"},
         "entry 2 ('2') cannot be taken in the drain, which takes 1 or 3"},
        {"producer 1 in the drain", {"--key", "1:Esc", "--draws", "0,0"},
         "entry 2 ('0') cannot be taken in the drain, which takes 1 or 3"},
        {"no file is left behind", {"--trace", trace, "--draws", "3,3,3,3,3,3,3,3,3,3,3,3,9"},
         "entry 13 ('9') cannot be taken in the run, which takes 0 to 3"},
        // However long the entry, the message stays a line.
        {"a hundred thousand digits", {"--draws", std::string(100000, '9')},
         "entry 1 ('" + std::string(200, '9') + "...') cannot be taken in the run, which takes 0 to 3"},
        {"a malformed list, at once", {"--draws", "1,2,"},
         "bad list for --draws: '1,2,': --draws takes worker indexes separated by commas (see zolt-sim --help)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto r = zoltSim(c.args);
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.out, "");
        const std::string prefix = c.err.rfind("bad", 0) == 0 ? "zolt-sim: " : "zolt-sim: --draws: ";
        EXPECT_EQ(r.err, prefix + c.err + "\n");
        EXPECT_NE(::access(trace.c_str(), F_OK), 0);
    }
    // Entries beyond the run's last draw are never asked for.
    const auto r = zoltSim({"--key", "1:Esc", "--draws", "0,1,9,9"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "exit 0\n");
}

// Replays the printed list first in full, then only its beginning with other choices after it, and
// compares the complete output each time.
TEST(DrawList, PrintedDrawsTakeTheRunOverFromAnyDraw) {
    const std::vector<std::string> common = {"--key", "300:Esc", "--at", "end", "--stats", "--print-draws"};
    const auto seed = zoltSim(common);
    ASSERT_EQ(seed.status, 0) << seed.err;
    const std::string list = drawsPrinted(seed.out);
    ASSERT_GT(list.size(), 20u) << seed.out;
    // The draws' line comes after the figures, right before the last line.
    EXPECT_NE(seed.out.find("\ndraws: " + list + "\nexit 0\n"), std::string::npos);
    // A missing word would give the largest position and fail this too, so the statistics have to
    // be there and come first.
    EXPECT_LT(seed.out.find("Буфер"), seed.out.find("\ndraws: "));

    auto with = [&](const std::string& draws) {
        std::vector<std::string> args = common;
        args.insert(args.end(), {"--draws", draws});
        return zoltSim(args);
    };
    const auto replayed = with(list);
    EXPECT_EQ(replayed.status, 0) << replayed.err;
    EXPECT_EQ(replayed.out, seed.out);

    // Taken over at draw 6: the first five as the seed drew them, then by
    // hand, then the generator again.
    std::string kept;
    // Copies up to the fifth comma but not the comma itself: for 0,3,1,2,0,1 it keeps 0,3,1,2,0.
    for (int i = 0, commas = 0; commas < 5; ++i) {
        if (list[i] == ',') ++commas;
        if (commas < 5) kept += list[i];
    }
    // Entries are single digits, so the sixth stands at index 10. If the seed drew 2 there, 0 is
    // chosen, else 2, which makes the sixth draw differ for certain.
    const std::string takenOver = kept + (list[10] == '2' ? ",0,0,0" : ",2,2,2");
    const auto chosen = with(takenOver);
    EXPECT_EQ(chosen.status, 0) << chosen.err;
    EXPECT_NE(chosen.out, seed.out);
    // The comma after the prefix proves that more draws followed the eight given, and these came
    // from the generator.
    EXPECT_EQ(drawsPrinted(chosen.out).rfind(takenOver + ",", 0), 0u) << chosen.out;
    EXPECT_EQ(with(takenOver).out, chosen.out);
    // And its own printed draws give it again.
    EXPECT_EQ(with(drawsPrinted(chosen.out)).out, chosen.out);
}

// Asking for the draws to be printed, or giving an empty list, must leave the trace as in a plain
// run, byte for byte.
TEST(DrawList, TheTraceIsUnchangedWithoutChoices) {
    const std::string dir = "/tmp/zolt-draws-trace-" + std::to_string(::getpid());
    ASSERT_EQ(::system(("mkdir -p " + dir).c_str()), 0);
    const std::vector<std::string> common = {"--key", "200:Esc"};
    const struct {
        const char* name;
        std::vector<std::string> args;
    } cases[] = {
        {"plain", {}},
        {"printed", {"--print-draws"}},
        {"empty", {"--draws", ""}},
    };
    std::string first;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> args = common;
        args.insert(args.end(), c.args.begin(), c.args.end());
        const std::string path = dir + "/" + c.name + ".json";
        args.insert(args.end(), {"--trace", path});
        const auto r = zoltSim(args);
        EXPECT_EQ(r.status, 0) << r.err;
        const std::string trace = testsupport::readFile(path);
        // An empty trace would contain no marks and would equal another empty one, so the checks
        // below would pass without showing anything.
        ASSERT_FALSE(trace.empty());
        EXPECT_EQ(trace.find("Выбор"), std::string::npos);
        // The plain row comes first and becomes the standard for the other two.
        if (first.empty()) first = trace;
        EXPECT_TRUE(trace == first);
    }
    // Chosen draws are marked, and only they.
    std::vector<std::string> args = common;
    args.insert(args.end(), {"--draws", "3,2,1", "--trace", dir + "/chosen.json"});
    ASSERT_EQ(zoltSim(args).status, 0);
    std::vector<std::string> marks;
    withoutChoices(testsupport::readFile(dir + "/chosen.json"), &marks);
    // Three entries give three marks although the run goes on: draws left to the generator are not
    // marked.
    ASSERT_EQ(marks.size(), 3u);
    // The first choice is worker 3, marked on row 3 + 3 = 6. The third is worker 1 at place 3,
    // which the next check looks for.
    EXPECT_NE(marks[0].find("\"tid\":6,\"name\":\"Выбор\""), std::string::npos) << marks[0];
    EXPECT_NE(marks[2].find("\"args\":{\"индекс\":1,\"место\":3}"), std::string::npos) << marks[2];
    ASSERT_EQ(::system(("rm -rf " + dir).c_str()), 0);
}

}  // namespace
}  // namespace zolt::test
