// The synthesizer alone: pitch, level, silence, edges and clicks.
#include "outputs/sound/synth.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "wave.h"

namespace sound::test {
namespace {

constexpr double kRate = kSampleRate;

std::int64_t clocks(double seconds) { return std::llround(seconds * kTimerHz); }
std::size_t frameAt(double seconds) { return static_cast<std::size_t>(frameAtOrAfter(clocks(seconds))); }
std::uint16_t divisorFor(int hz) { return static_cast<std::uint16_t>(1193181 / hz); }

struct Step {
    double seconds;
    int hz;  // 0: gate off
};

std::vector<ToneChange> changesOf(const std::vector<Step>& steps) {
    std::vector<ToneChange> out;
    for (const Step& s : steps)
        out.push_back({clocks(s.seconds), s.hz != 0, s.hz != 0 ? divisorFor(s.hz) : std::uint16_t{0}});
    return out;
}

TEST(Synth, EachSegmentSoundsAtItsDivisorOrIsSilent) {
    // Tone changes as the music makes them: straight from one tone to the
    // next, and through silence.
    const std::vector<Step> steps = {{0.2, 19}, {1.4, 41}, {2.4, 440}, {3.0, 1499}, {3.6, 0},
                                     {4.0, 1499}, {4.6, 19}, {5.8, 0}, {6.2, 440}, {6.8, 0}};
    const Frames w = renderChanges(changesOf(steps), 0, clocks(7.2));
    const double amplitude = 32767.0 * kDefaultVolume / 100;

    EXPECT_EQ(peak(w, 0, frameAt(0.2)), 0) << "silent before the first tone";
    for (std::size_t i = 0; i < steps.size(); ++i) {
        const double end = i + 1 < steps.size() ? steps[i + 1].seconds : 7.2;
        const std::size_t from = frameAt(steps[i].seconds + 0.030), to = frameAt(end);
        SCOPED_TRACE("segment from " + std::to_string(steps[i].seconds) + " s, " + std::to_string(steps[i].hz) + " Hz");
        if (steps[i].hz == 0) {
            EXPECT_EQ(peak(w, from, to), 0);
            continue;
        }
        const double expected = 1193182.0 / divisorFor(steps[i].hz);
        const auto measured = frequency(w, from, to, kRate);
        ASSERT_TRUE(measured.has_value());
        EXPECT_NEAR(*measured, expected, expected * 0.005);
        EXPECT_NEAR(peak(w, from, to), amplitude, amplitude * 0.01);
    }
}

TEST(Synth, LevelFollowsTheVolumeAndIsSymmetric) {
    for (const int volume : {0, 1, 25, 100}) {
        SCOPED_TRACE("volume " + std::to_string(volume));
        const auto d = divisorFor(440);
        const Frames w = renderChanges({{0, true, d}}, 0, clocks(1.0), volume);
        const double amplitude = 32767.0 * volume / 100;
        EXPECT_LE(peak(w, 0, w.size()), std::lround(amplitude));
        EXPECT_GE(peak(w, 0, w.size()), std::lround(amplitude * 0.99));
        // Whole periods from one rising crossing on: no offset from zero.
        const auto c = zeroCrossings(w, 0, w.size());
        if (volume == 0) {
            EXPECT_TRUE(c.empty());
            continue;
        }
        ASSERT_GT(c.size(), 100u);
        double sum = 0;
        const auto from = static_cast<std::size_t>(std::ceil(c[1])), to = static_cast<std::size_t>(std::ceil(c[c.size() - 2]));
        for (std::size_t i = from; i < to; ++i) sum += w[i];
        EXPECT_LT(std::abs(sum / (to - from)), amplitude * 0.005);
    }
}

// A band-limited edge from -A to +A moves at most 1.5 A between two frames;
// a gate change, with its fade, moves far less.
constexpr double kAmplitude = 32767.0 * kDefaultVolume / 100;
const int kEdgeJump = static_cast<int>(1.5 * kAmplitude) + 2;
const int kFadeJump = static_cast<int>(1.5 / kFadeFrames * kAmplitude) + 2;

TEST(Synth, NoChangeClicks) {
    // A long busy history of every kind of change at awkward moments.
    std::mt19937 random(7);
    std::vector<ToneChange> changes;
    std::int64_t t = 0;
    for (int i = 0; i < 400; ++i) {
        t += std::uniform_int_distribution<std::int64_t>(clocks(0.001), clocks(0.3))(random);
        const int hz = std::uniform_int_distribution<int>(0, 1600)(random);
        changes.push_back({t, hz >= 19, hz >= 19 ? divisorFor(hz) : std::uint16_t{0}});
    }
    const Frames w = renderChanges(changes, 0, t + clocks(0.1));
    EXPECT_LE(largestJump(w, 0, w.size()), kEdgeJump);

    // Changes far from any edge of a slow tone (its half-period is 27 ms):
    // the gate fades, a waiting divisor changes nothing yet.
    const std::uint16_t slow = 65535;
    struct Case {
        const char* what;
        std::vector<ToneChange> changes;
        double around;  // seconds: no more than a fade's step near here
    };
    const std::vector<Case> cases = {
        {"start", {{clocks(0.1), true, slow}}, 0.1},
        {"stop mid half-period", {{0, true, slow}, {clocks(0.010), false, 0}}, 0.010},
        {"stop and start again while fading", {{0, true, slow}, {clocks(0.010), false, 0}, {clocks(0.012), true, slow}}, 0.011},
        {"new divisor waits for the edge", {{0, true, slow}, {clocks(0.010), true, 2711}}, 0.010},
        {"tone off and start at one moment", {{0, true, slow}, {clocks(0.010), false, 0}, {clocks(0.010), true, 2711}}, 0.010},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Frames cw = renderChanges(c.changes, 0, clocks(0.2));
        EXPECT_LE(largestJump(cw, frameAt(c.around - 0.008), frameAt(c.around + 0.008)), kFadeJump);
        EXPECT_LE(largestJump(cw, 0, cw.size()), kEdgeJump);
    }
}

TEST(Synth, ToneOffAndStartAtOneMomentKeepThePhase) {
    const auto a = divisorFor(440), b = divisorFor(1000);
    const Frames straight = renderChanges({{0, true, a}, {clocks(0.1), true, b}}, 0, clocks(0.3));
    const Frames through = renderChanges({{0, true, a}, {clocks(0.1), false, 0}, {clocks(0.1), true, b}}, 0, clocks(0.3));
    EXPECT_EQ(straight, through);
    // A real gap fades out and in.
    const Frames gap = renderChanges({{0, true, a}, {clocks(0.1), false, 0}, {clocks(0.15), true, b}}, 0, clocks(0.3));
    EXPECT_EQ(peak(gap, frameAt(0.11), frameAt(0.15)), 0);
}

TEST(Synth, EdgesFallWhereTheTimerPutsThem) {
    // 440 Hz from clock 0: high for 1356 clocks, low for 1355. A new divisor
    // at 0.1 s takes effect at the end of the half-period then running.
    const std::uint16_t d1 = 2711, d2 = 795;
    const Frames w = renderChanges({{0, true, d1}, {clocks(0.1), true, d2}}, 0, clocks(0.2));
    const double framePerClock = kRate / kTimerHz;
    ASSERT_GT(w[1], 0) << "a tone starts high";
    const auto c = zeroCrossings(w, 0, w.size());
    ASSERT_GT(c.size(), 2u);
    EXPECT_NEAR(c[0], 1356 * framePerClock, 1.0);
    EXPECT_NEAR(c[1], 2711 * framePerClock, 1.0);

    std::int64_t edge = 0;
    bool high = true;
    while (edge <= clocks(0.1)) {
        edge += high ? 1356 : 1355;
        high = !high;
    }
    const auto after = zeroCrossings(w, frameAt(0.1), w.size());
    ASSERT_GT(after.size(), 3u);
    EXPECT_NEAR(after[0], edge * framePerClock, 1.0) << "the running half-period ends at the old divisor";
    EXPECT_NEAR(after[1] - after[0], (high ? 398 : 397) * framePerClock, 1.0);
    EXPECT_NEAR(after[2] - after[1], (high ? 397 : 398) * framePerClock, 1.0);
}

TEST(Synth, PeriodsOfAnySizeMakeTheSameWave) {
    // The writer thread renders period by period; the cut must not show.
    const std::vector<ToneChange> changes = {{0, true, 2711}, {clocks(0.05), true, 795}, {clocks(0.13), false, 0},
                                             {clocks(0.21), true, 62799}};
    const Frames whole = renderChanges(changes, 0, clocks(0.5));
    Synth synth;
    Frames pieces(whole.size());
    std::mt19937 random(3);
    std::size_t at = 0, next = 0;
    while (at < pieces.size()) {
        while (next < changes.size() && static_cast<std::size_t>(frameAtOrAfter(changes[next].time)) == at) {
            synth.set(changes[next].sounding, changes[next].divisor);
            ++next;
        }
        std::size_t n = std::uniform_int_distribution<std::size_t>(1, 700)(random);
        if (next < changes.size()) n = std::min<std::size_t>(n, frameAtOrAfter(changes[next].time) - at);
        n = std::min(n, pieces.size() - at);
        synth.render(pieces.data() + at, n);
        at += n;
    }
    EXPECT_EQ(pieces, whole);
    // And a window of the history is that part of the whole.
    const Frames part = renderChanges(changes, clocks(0.1), clocks(0.3));
    ASSERT_EQ(part.size(), frameAt(0.3) - frameAt(0.1));
    EXPECT_TRUE(std::equal(part.begin(), part.end(), whole.begin() + frameAt(0.1)));
}

}  // namespace
}  // namespace sound::test
