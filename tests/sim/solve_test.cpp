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
    const teaching::Verdict v = teaching::verify(c, s, kArgs);
    EXPECT_TRUE(v.passed) << v.whyEn;
    // The file it is printed as reads back as itself.
    const teaching::Solution back = teaching::parseSolution(teaching::solutionJson(s));
    EXPECT_EQ(back.challenge, s.challenge);
    EXPECT_EQ(back.seed, s.seed);
    EXPECT_EQ(back.keys, s.keys);
    EXPECT_EQ(back.draws, s.draws);
}

// both-full (26 choices) is searched by zolt-sim below.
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
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        const teaching::Challenge& challenge = *teaching::findChallenge(c.id);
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

// ---- Goals of the tests' own, over the record: a condition on the moment
// (buffers, what each worker is doing, the drain) reached, or held on end.
struct Now {
    int buffer[2] = {0, 0};
    Activity activity[record::kWorkers] = {Activity::ready, Activity::ready, Activity::ready, Activity::ready};
    bool draining = false;
    bool waiting(int w) const { return activity[w] == Activity::waiting; }
};

class Goal : public teaching::Judge {
public:
    Goal(bool (*condition)(const Now&), Time hold, bool remembers)
        : condition_(condition), hold_(hold), remembers_(remembers) {}
    void buffer(std::uint8_t b, std::uint16_t count, Time t) override {
        if (b == 1 || b == 2) now_.buffer[b - 1] = count;
        seen(t);
    }
    void activity(std::uint8_t w, Activity a, Time t) override {
        now_.activity[record::workerIndex(w)] = a;
        seen(t);
    }
    void drain(Time t) override {
        now_.draining = true;
        seen(t);
    }
    void finish(Time t) override { held(t); }
    teaching::Verdict verdict() const override { return {passed_, "", passed_ ? "passed" : "failed"}; }
    std::optional<std::string> memory() const override {
        if (!remembers_) return std::nullopt;
        return std::to_string(passed_) + ":" + std::to_string(from_);
    }

private:
    void seen(Time t) {
        const bool on = condition_(now_);
        if (on && from_ < 0) from_ = t;
        if (!on && from_ >= 0) {
            held(t);
            from_ = -1;
        }
        if (on) held(t);
    }
    void held(Time t) {
        if (from_ >= 0 && t - from_ >= hold_) passed_ = true;
    }
    bool (*condition_)(const Now&);
    Time hold_;
    bool remembers_;
    Now now_;
    bool passed_ = false;
    Time from_ = -1;
};

constexpr int kP1 = 0, kC1 = 1, kP2 = 2, kC2 = 3;

// eventually (waiting(consumer1) and buffer1 > 0): a waiting worker learns
// of its buffer only when it is drawn again.
bool lag(const Now& n) { return n.waiting(kC1) && n.buffer[0] > 0; }
// eventually (waiting(producer1) and waiting(producer2) and buffer1 < 13 and
// buffer2 < 13): a worker restarted when it is not the one in turn waits.
bool bothWaiting(const Now& n) {
    return n.waiting(kP1) && n.waiting(kP2) && n.buffer[0] < record::kBufferCapacity &&
           n.buffer[1] < record::kBufferCapacity;
}
// eventually (draining for 60 s): the drain sets the consumers' quanta to 20
// and runs until both buffers are empty; a turn with a quantum of 0 takes its
// pause and moves nothing.
bool draining(const Now& n) { return n.draining; }
// eventually buffer2 == 2
bool twoSquares(const Now& n) { return n.buffer[1] == 2; }

template <bool (*C)(const Now&), int HoldSeconds, bool Remembers = true>
std::unique_ptr<teaching::Judge> goal() {
    return std::make_unique<Goal>(C, HoldSeconds * record::kSecond, Remembers);
}

struct Puzzle {
    teaching::Challenge challenge;
    std::size_t choices, keys;  // of its shortest solution; 0, 0: none within its limits
};

TEST(Solver, SolvesGoalsOfItsOwnWithOrWithoutTheJudgesMemory) {
    const Puzzle puzzles[] = {
        {{"lag", "", "", {2, 0, 60}, std::nullopt, goal<lag, 0>}, 2, 0},
        // Two ways of six: [0,0,1] with Esc at 20 and the producers
        // restarted at 30, which the drain had stopped; or [0,1] with each
        // producer stopped and restarted at 20.
        {{"both-waiting", "", "", {4, 4, 60}, std::nullopt, goal<bothWaiting, 0>}, 3, 3},
        // [0,0,1,1,1,1,1] with Esc at 20 and consumer 1's quantum lowered to
        // 0 at 30 (its turn then pauses again); the obvious plan, six items
        // for six turns of the drain, takes 12 choices.
        {{"long-drain", "", "", {7, 21, 90}, std::nullopt, goal<draining, 60>}, 7, 21},
        // A judge that cannot tell its memory: every record is its own.
        {{"two-squares", "", "", {3, 0, 60}, std::nullopt, goal<twoSquares, 0, false>}, 2, 0},
        {{"two-squares-short", "", "", {1, 0, 60}, std::nullopt, goal<twoSquares, 0, false>}, 0, 0},
    };
    for (const Puzzle& p : puzzles) {
        SCOPED_TRACE(p.challenge.id);
        const sim::solve::Result r = sim::solve::solve(p.challenge, 1, kArgs);
        if (p.choices + p.keys == 0) {
            EXPECT_FALSE(r.solution) << teaching::solutionJson(*r.solution);
            continue;
        }
        ASSERT_TRUE(r.solution);
        EXPECT_EQ(r.solution->draws.size(), p.choices) << teaching::solutionJson(*r.solution);
        EXPECT_EQ(r.solution->keys.size(), p.keys) << teaching::solutionJson(*r.solution);
        const teaching::Verdict v = teaching::verify(p.challenge, *r.solution, kArgs);
        EXPECT_TRUE(v.passed);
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
    // Long enough for the progress: plain lines on a standard error that is
    // not a terminal.
    const simtest::SimRun r = sim({"--solve", "both-full", "--seed", "5", "a", kSample});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "{\"challenge\": \"both-full\", \"seed\": 5, \"keys\": [], \"draws\": "
                     "[0,0,0,0,0,0,0,0,0,0,0,0,0,2,2,2,2,2,2,2,2,2,2,2,2,2], \"version\": 1}\n");
    EXPECT_EQ(r.err.find('\r'), std::string::npos);
    std::size_t lines = 0;
    for (std::size_t from = 0; from < r.err.size(); ++lines) {
        const std::size_t end = r.err.find('\n', from);
        ASSERT_NE(end, std::string::npos);
        const std::string line = r.err.substr(from, end - from);
        from = end + 1;
        if (from < r.err.size())
            EXPECT_EQ(line.rfind("zolt-sim: searching both-full: ", 0), 0u) << line;
        else
            EXPECT_EQ(line.rfind("zolt-sim: both-full: shortest solution 26 choices, 0 keys (searched ", 0), 0u)
                << line;
    }
    EXPECT_GE(lines, 1u);
    const std::string file = (dir / "solution.json").string();
    std::ofstream(file) << r.out;
    const simtest::SimRun v = sim({"--verify", file, "a", kSample});
    EXPECT_EQ(v.status, 0) << v.out << v.err;
    EXPECT_EQ(v.out.rfind("pass: both-full\n", 0), 0u);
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
        {{"--solve", "fill-buffer-1", "--until", "5", "a", kSample}, "--solve takes no other option but --seed"},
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
