// The program's music on the virtual-time machine, heard through the
// synthesizer: a whole run with the music keys, checked on the wave.
#include <gtest/gtest.h>

#include <cmath>

#include "control/program.h"
#include "outputs/sound/synth.h"
#include "machines/sim/sim.h"
#include "wave.h"

namespace sound::test {
namespace {

constexpr sim::Clock kTick = sim::kTickClocks;
constexpr std::uint8_t kEsc = 0x01, kE = 0x12, kR = 0x13, kO = 0x18;

std::size_t frameOf(sim::Clock t) { return static_cast<std::size_t>(frameAtOrAfter(t)); }

struct Phase {
    double from, to;  // seconds
    int period;       // ticks per change
};

class MusicRun : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        sim::Options o;
        o.args = {"a", ZOLT_SAMPLES_DIR "/threads.txt"};
        o.until = sim::fromSeconds(3600);
        sim::pressKey(o, kStop, kO);
        sim::pressKey(o, kRestart, kO);
        sim::pressKey(o, 35.013, kE);
        sim::pressKey(o, 35.513, kE);
        for (int i = 0; i < 4; ++i) sim::pressKey(o, 45.013 + 0.5 * i, kR);
        sim::pressKey(o, kEscAt, kEsc);
        outcome = new sim::Outcome(sim::run(o, [] { zolt::runProgram(); }));
        wave = new Frames(renderHistory(outcome->sound, 0, outcome->endTime + sim::fromSeconds(1)));
    }
    static void TearDownTestSuite() {
        delete outcome;
        delete wave;
    }

    // Times of the changes in (from, to).
    static std::vector<sim::Clock> changesWithin(double from, double to) {
        std::vector<sim::Clock> out;
        for (const auto& e : outcome->sound)
            if (e.time > sim::fromSeconds(from) && e.time < sim::fromSeconds(to)) out.push_back(e.time);
        return out;
    }

    static constexpr double kStop = 20.013, kRestart = 25.013, kEscAt = 60.013;
    static inline sim::Outcome* outcome = nullptr;
    static inline Frames* wave = nullptr;
};

TEST_F(MusicRun, TheWaveSoundsEachToneOfTheHistory) {
    ASSERT_TRUE(outcome->exited);
    ASSERT_EQ(outcome->exitCode, 0);
    const auto& h = outcome->sound;
    ASSERT_GT(h.size(), 100u);
    EXPECT_EQ(peak(*wave, 0, frameOf(h.front().time)), 0) << "silent before the first tone";
    for (std::size_t i = 0; i + 1 < h.size(); ++i) {
        const std::size_t from = frameOf(h[i].time + sim::fromSeconds(0.030)), to = frameOf(h[i + 1].time);
        SCOPED_TRACE("change at " + std::to_string(sim::toSeconds(h[i].time)) + " s");
        if (!h[i].sounding) {
            EXPECT_EQ(peak(*wave, from, to), 0);
            continue;
        }
        EXPECT_GE(h[i].hz(), 19.0);
        EXPECT_LT(h[i].hz(), 1500.0);
        const auto hz = frequency(*wave, from, to, kSampleRate);
        ASSERT_TRUE(hz.has_value());
        EXPECT_NEAR(*hz, h[i].hz(), h[i].hz() * 0.005);
    }
}

TEST_F(MusicRun, ChangesComeEveryMusicPeriodTicks) {
    // E twice: 5 to 3; R four times: 3 to 7, on into the drain until the
    // shutdown's tone off. Each phase starts with the first change after its
    // key.
    const double shutdown = sim::toSeconds(outcome->sound.back().time);
    const std::vector<Phase> phases = {{0, kStop, 5}, {kRestart, 35.013, 5}, {35.513, 45.013, 3}, {46.513, shutdown, 7}};
    for (const Phase& p : phases) {
        SCOPED_TRACE("period " + std::to_string(p.period) + " from " + std::to_string(p.from) + " s");
        const auto t = changesWithin(p.from, p.to);
        ASSERT_GT(t.size(), 10u);
        int exact = 0;
        for (std::size_t i = 1; i + 1 < t.size(); ++i) {
            EXPECT_EQ(t[i] % kTick, 0) << "a change on a tick";
            const sim::Clock gap = t[i + 1] - t[i];
            // Two draws in a row may sound the same and make one change.
            EXPECT_EQ(gap % (p.period * kTick), 0);
            if (gap == p.period * kTick) ++exact;
        }
        EXPECT_GE(exact, static_cast<int>(0.9 * (t.size() - 2)));
    }
}

TEST_F(MusicRun, StopSilencesAtOnceAndRestartWaitsForTheNextChange) {
    const auto& h = outcome->sound;
    const sim::Clock stop = sim::fromSeconds(kStop), restart = sim::fromSeconds(kRestart);
    EXPECT_TRUE(changesWithin(kStop + 1e-6, kRestart + 1e-6).empty()) << "nothing from the stop to the restart";
    // The last change before the stop, and the first after the restart.
    sim::Clock last = 0, next = 0;
    for (const auto& e : h) {
        if (e.time < stop) last = e.time;
        if (e.time > restart && next == 0) next = e.time;
    }
    ASSERT_GT(next, 0);
    EXPECT_EQ(peak(*wave, frameOf(stop + sim::fromSeconds(0.005)), frameOf(next)), 0)
        << "silent from the stop until the first change after the restart";
    // The counter keeps its ticks over the stop: the change comes when it
    // reaches the period, counting on from the restart.
    const sim::Clock counted = stop / kTick - last / kTick;
    const sim::Clock firstAfterRestart = restart / kTick + 1;
    EXPECT_EQ(next, (firstAfterRestart + 5 - counted - 1) * kTick);
    EXPECT_GT(peak(*wave, frameOf(next), frameOf(next + 5 * kTick)), 0);
}

TEST_F(MusicRun, SilentAfterTheEnd) {
    const auto& h = outcome->sound;
    ASSERT_FALSE(h.empty());
    EXPECT_FALSE(h.back().sounding);
    EXPECT_GT(h.back().time, sim::fromSeconds(kEscAt)) << "the music plays on while the buffers drain";
    EXPECT_LE(h.back().time, outcome->endTime);
    EXPECT_EQ(peak(*wave, frameOf(h.back().time + sim::fromSeconds(0.005)), wave->size()), 0);
    EXPECT_EQ(wave->size(), frameOf(outcome->endTime + sim::fromSeconds(1)));
}

}  // namespace
}  // namespace sound::test
