// The solver: each challenge's shortest solution, which --verify passes;
// none within a budget too small for it; judges with and without a memory;
// the keys it leaves out; zolt-sim --solve as its user runs it.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "control/program.h"
#include "machines/sim/replay.h"
#include "machines/sim/sim.h"
#include "machines/sim/solve.h"
#include "platform/key_names.h"
#include "platform/user_values.h"
#include "scratch_files.h"
#include "state/run_state.h"
#include "support/run_sim.h"
#include "teaching/challenges.h"

namespace {

const std::string kSample = ZOLT_SAMPLES_DIR "/threads.txt";
const std::vector<std::string> kArgs = {"a", kSample};

using record::Activity;
using record::Time;

teaching::Challenge withLimits(const char* id, std::size_t choices, std::size_t keys) {
    teaching::Challenge c = *teaching::findChallenge(id);
    c.limits.maxChoices = choices;
    c.limits.maxKeys = keys;
    return c;
}

// A solution the solver found: within the budget, passed by the replay.
void expectPasses(const teaching::Challenge& c, const teaching::Solution& s) {
    EXPECT_LE(s.draws.size(), c.limits.maxChoices);
    EXPECT_LE(s.keys.size(), c.limits.maxKeys);
    const teaching::Verdict v = sim::replay(c, s, kArgs);
    EXPECT_TRUE(v.passed) << v.why[teaching::kEn];
    // The file it is printed as reads back as itself.
    const teaching::Solution back = teaching::parseSolution(teaching::solutionJson(s));
    EXPECT_EQ(back.challenge, s.challenge);
    EXPECT_EQ(back.seed, s.seed);
    EXPECT_EQ(back.keys, s.keys);
    EXPECT_EQ(back.draws, s.draws);
}

// both-full (26 choices, ten seconds of search) is timed in bench/solve_bench.cpp.
TEST(Solver, FindsTheShortestSolutionOfEachChallengeAndNoneWithOneStepLess) {
    const struct {
        const char* id;
        std::size_t choices, keys;  // of the shortest solution
    } cases[] = {
        {"fill-buffer-1", 13, 0},
        {"producer-waits", 16, 0},
        {"starve-consumer-2", 6, 0},
        {"drain-held", 3, 2},
        {"empty-turn", 1, 30},
        {"both-waiting", 3, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        const teaching::Challenge& challenge = *teaching::findChallenge(c.id);
        // The budget is the shortest solution's: nothing to spare.
        EXPECT_EQ(challenge.limits.maxChoices, c.choices);
        EXPECT_EQ(challenge.limits.maxKeys, c.keys);
        const sim::solve::Result r = sim::solve::solve(challenge, 7, kArgs);
        ASSERT_TRUE(r.solution);
        EXPECT_EQ(r.solution->draws.size(), c.choices);
        EXPECT_EQ(r.solution->keys.size(), c.keys);
        EXPECT_EQ(r.solution->challenge, c.id);
        // The challenge's own seed when it fixes one, else the one asked for.
        EXPECT_EQ(r.solution->seed, challenge.seed.value_or(7));
        expectPasses(challenge, *r.solution);
        // One choice or key fewer than the shortest: none, and the search
        // says how far it went.
        const teaching::Challenge tight =
            c.keys > 0 ? withLimits(c.id, c.choices, c.keys - 1) : withLimits(c.id, c.choices - 1, 0);
        const sim::solve::Result none = sim::solve::solve(tight, 1, kArgs);
        EXPECT_FALSE(none.solution);
        EXPECT_GT(none.searched.states, 0u);
        EXPECT_GE(none.searched.runs, none.searched.states);
        EXPECT_GT(none.searched.depth, 0u);
        EXPECT_LE(none.searched.depth, tight.limits.maxChoices + tight.limits.maxKeys);
    }
}

// ---- Goals of the tests' own, written as a teacher writes them: the
// evaluator's memory (the temporal operators' progress, the counts read) is
// what lets the search drop a state it has seen.
teaching::Challenge puzzle(const std::string& id, const std::string& limits, const std::string& when) {
    return *teaching::readChallenge("{\"id\": \"" + id + "\", \"goal\": {\"ru\": \"-\", \"en\": \"-\"}, \"seed\": \"any\", " +
                                    "\"limits\": " + limits + ", \"when\": \"" + when + "\"}")
                .challenge;
}

TEST(Solver, SolvesGoalsOfItsOwn) {
    const struct {
        const char* id;
        const char* limits;
        const char* when;
        std::size_t choices, keys;  // of its shortest solution; 0, 0: none within its limits
    } puzzles[] = {
        // A waiting worker learns of its buffer only when it is drawn again.
        {"lag", R"({"choices": 2, "keys": 0, "seconds": 60})", "eventually (waiting(consumer1) and buffer1 > 0)", 2, 0},
        // A worker restarted when it is not the one in turn waits on.
        {"both-waiting", R"({"choices": 4, "keys": 4, "seconds": 60})",
         "eventually (waiting(producer1) and waiting(producer2) and buffer1 < 13 and buffer2 < 13)", 3, 3},
        // The drain sets the consumers' quanta to 20 and runs until both
        // buffers are empty; a turn with a quantum of 0 takes its pause and
        // moves nothing. The obvious plan takes 12 choices.
        {"long-drain", R"({"choices": 7, "keys": 21, "seconds": 90})", "eventually (draining for 60 s)", 7, 21},
        {"two-squares", R"({"choices": 3, "keys": 0, "seconds": 60})", "eventually buffer2 == 2", 2, 0},
        {"two-squares-short", R"({"choices": 1, "keys": 0, "seconds": 60})", "eventually buffer2 == 2", 0, 0},
        // Counts are history: two runs in one state with other counts differ.
        {"three-turns", R"({"choices": 4, "keys": 0, "seconds": 60})", "eventually turns(producer2) == 3", 3, 0},
    };
    for (const auto& p : puzzles) {
        SCOPED_TRACE(p.id);
        const teaching::Challenge challenge = puzzle(p.id, p.limits, p.when);
        const sim::solve::Result r = sim::solve::solve(challenge, 1, kArgs);
        if (p.choices + p.keys == 0) {
            EXPECT_FALSE(r.solution) << teaching::solutionJson(*r.solution);
            continue;
        }
        ASSERT_TRUE(r.solution);
        EXPECT_EQ(r.solution->draws.size(), p.choices) << teaching::solutionJson(*r.solution);
        EXPECT_EQ(r.solution->keys.size(), p.keys) << teaching::solutionJson(*r.solution);
        const teaching::Verdict v = sim::replay(challenge, *r.solution, kArgs);
        EXPECT_TRUE(v.passed) << v.why[teaching::kEn];
    }
}

// ---- The keys: those left out change nothing a goal can name.
struct Seen {
    std::array<int, record::kWorkers> state{}, quantum{};
    int counts[2] = {0, 0};
    bool quit = false;
    bool operator==(const Seen&) const = default;
};

Seen afterKey(int code) {
    sim::Options options;
    options.args = kArgs;
    options.until = sim::fromSeconds(25);
    if (code >= 0) sim::pressKey(options, 12, static_cast<std::uint8_t>(code));
    // Every draw chosen, as the solver chooses them: the music's draws of
    // the generator change no run.
    options.choose = [](const platform::machine::Draw& d) { return d.workers[d.place % d.workers.size()]; };
    Seen seen;
    options.probes.push_back({sim::fromSeconds(24), [&] {
                                  const zolt::RunState& s = zolt::runState;
                                  for (int w = 0; w < record::kWorkers; ++w) {
                                      seen.state[w] = s.threadState[zolt::workerThread(w)];
                                      seen.quantum[w] = s.quantum[zolt::quantumSlot(zolt::workerThread(w))];
                                  }
                                  seen.counts[0] = s.textCount;
                                  seen.counts[1] = s.squareCount;
                                  seen.quit = s.quitRequested;
                              }});
    sim::run(options, [] { zolt::runProgram(); });
    return seen;
}

TEST(Solver, TheKeysItLeavesOutChangeNothingAGoalCanName) {
    const Seen none = afterKey(-1);
    const auto searched = sim::solve::keys();
    for (const platform::keys::Key& k : platform::keys::kKeys) {
        if (k.name.empty() || k.code >= platform::keys::kExtended) continue;
        SCOPED_TRACE(std::string(k.name));
        const bool kept = std::find(searched.begin(), searched.end(), k.code) != searched.end();
        EXPECT_EQ(afterKey(k.code) == none, !kept);
    }
}

TEST(Solver, AKeysMomentIsWrittenWithTheFewestDecimalsThatReadBack) {
    const struct {
        sim::Clock clock;
        const char* text;
    } cases[] = {
        {0, "0"},
        {sim::fromSeconds(10), "10"},
        {sim::fromSeconds(600), "600"},
        {sim::kTickClocks, "0.054925"},
        {7 * sim::kTickClocks + sim::fromSeconds(20), "20.384478"},
        {sim::fromSeconds(86400) + 1, "86400.000001"},
    };
    for (const auto& c : cases) {
        const std::string text = sim::solve::secondsText(c.clock);
        EXPECT_EQ(text, c.text);
        EXPECT_EQ(sim::fromSeconds(*platform::values::seconds(text, sim::kLatestSeconds)), c.clock) << text;
    }
}

// ---- zolt-sim --solve as its user runs it.
simtest::SimRun sim(const std::vector<std::string>& args) { return simtest::runSim(ZOLT_SIM_BINARY, args); }

TEST(Solver, SolvePrintsAFileThatVerifyPasses) {
    const std::filesystem::path dir = scratch::freshDir("solve-file");
    // About a second and a half here, so that its progress may show: plain
    // lines on a standard error that is not a terminal. (both-full, ten times
    // as long, is timed in bench/solve_bench.cpp.)
    const simtest::SimRun r = sim({"--solve", "producer-waits", "a", kSample});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "{\"challenge\": \"producer-waits\", \"seed\": 1, \"keys\": [], \"draws\": "
                     "[0,0,0,0,0,0,0,0,0,0,0,0,0,0,1,1], \"version\": 1}\n");
    EXPECT_EQ(r.err.find('\r'), std::string::npos);
    std::size_t lines = 0;
    for (std::size_t from = 0; from < r.err.size(); ++lines) {
        const std::size_t end = r.err.find('\n', from);
        ASSERT_NE(end, std::string::npos);
        const std::string line = r.err.substr(from, end - from);
        from = end + 1;
        if (from < r.err.size())
            EXPECT_EQ(line.rfind("zolt-sim: searching producer-waits: ", 0), 0u) << line;
        else
            EXPECT_EQ(line.rfind("zolt-sim: producer-waits: shortest solution 16 choices, 0 keys (searched ", 0), 0u)
                << line;
    }
    EXPECT_GE(lines, 1u);
    const std::string file = (dir / "solution.json").string();
    std::ofstream(file) << r.out;
    const simtest::SimRun v = sim({"--verify", file, "a", kSample});
    EXPECT_EQ(v.status, 0) << v.out << v.err;
    EXPECT_EQ(v.out.rfind("pass: producer-waits\n", 0), 0u);
}

// A teacher's challenge played per student: the search runs on the
// student's seed and the file names the student; another student's name on
// it fails.
TEST(Solver, SolvesATeachersChallengeForOneStudent) {
    const std::filesystem::path dir = scratch::freshDir("solve-student");
    const std::string challenge = (dir / "mine.json").string();
    std::ofstream(challenge) << R"({"id": "fill-mine", "goal": {"ru": "-", "en": "-"}, "seed": "per-student",
        "limits": {"choices": 13, "keys": 0, "seconds": 600}, "when": "eventually buffer1 == 13"})";
    const simtest::SimRun none = sim({"--challenge", challenge, "--solve", "fill-mine", "a", kSample});
    EXPECT_EQ(none.status, 2);
    EXPECT_NE(none.err.find("--solve it with --student NAME"), std::string::npos) << none.err;

    const simtest::SimRun r = sim({"--challenge", challenge, "--student", "Anna", "--solve", "fill-mine", "a", kSample});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("\"student\": \"Anna\""), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("\"seed\": " + std::to_string(teaching::studentSeed("fill-mine", "Anna")) + ","),
              std::string::npos)
        << r.out;
    const std::string file = (dir / "anna.json").string();
    std::ofstream(file) << r.out;
    EXPECT_EQ(sim({"--challenge", challenge, "--verify", file, "a", kSample}).status, 0);
    std::string copied = r.out;
    copied.replace(copied.find("\"Anna\""), 6, "\"Boris\"");
    const std::string other = (dir / "boris.json").string();
    std::ofstream(other) << copied;
    EXPECT_EQ(sim({"--challenge", challenge, "--verify", other, "a", kSample}).status, 1);
}

TEST(Solver, SolveRefusesWhatItCannotSearch) {
    const std::string missing = (scratch::freshDir("solve-refused") / "missing.txt").string();
    const struct {
        std::vector<std::string> line;
        const char* said;  // on standard error
    } cases[] = {
        {{"--solve", "nope", "a", kSample}, "zolt-sim: unknown challenge 'nope' (see zolt-sim --challenges)\n"},
        {{"--solve", "fill-buffer-1"}, "zolt-sim: --solve needs the program's arguments"},
        {{"--solve", "fill-buffer-1", "a", missing},
         "zolt-sim: the program did not start with 'a' '"},
        {{"--solve", "producer-waits", "--seed", "2", "a", kSample}, "zolt-sim: producer-waits is played with seed 1 only\n"},
        {{"--solve", "fill-buffer-1", "--until", "5", "a", kSample}, "--solve takes no other option but --seed, --challenge and --student"},
        {{"--solve", "fill-buffer-1", "--verify", "x.json", "a", kSample}, "takes no other option"},
        {{"--solve", "", "a", kSample}, "--solve needs a challenge's id"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.line));
        const simtest::SimRun r = sim(c.line);
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.out, "");
        EXPECT_NE(r.err.find(c.said), std::string::npos) << r.err;
        EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << r.err;
    }
}

}  // namespace
