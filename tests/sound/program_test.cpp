// The real program on a terminal (a pseudo-terminal of 80x25), recording
// its music to a WAV file for a few seconds.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <csignal>
#include <filesystem>
#include <thread>

#include "pty_session.h"
#include "wave.h"

namespace sound::test {
namespace {

struct Tone {
    double start, end;  // seconds
    double hz;          // 0: silence
};

// Cuts the wave into tones and silences by the length of its half-periods.
std::vector<Tone> tonesOf(const Frames& w) {
    constexpr double rate = 48000;
    std::vector<Tone> out;
    const auto c = zeroCrossings(w, 0, w.size());
    std::size_t runStart = 0;
    const double level = peak(w, 0, w.size());
    auto close = [&](std::size_t first, std::size_t last) {  // crossings first..last
        if (last <= first + 1) return;
        // A stretch that is mostly silence or fade is no tone, whatever its
        // few crossings would make of it; a sounding square wave stays near
        // its full level throughout.
        double sum = 0;
        const auto from = static_cast<std::size_t>(c[first]), to = static_cast<std::size_t>(c[last]);
        for (std::size_t i = from; i < to; ++i) sum += std::abs(static_cast<double>(w[i]));
        if (to <= from || sum / static_cast<double>(to - from) < 0.5 * level) return;
        const double mean = (c[last] - c[first]) / (last - first);
        out.push_back({c[first] / rate, c[last] / rate, rate / (2 * mean)});
    };
    for (std::size_t i = 1; i + 1 < c.size(); ++i) {
        const double h = c[i + 1] - c[i];
        const double mean = i > runStart ? (c[i] - c[runStart]) / (i - runStart) : h;
        if (std::abs(h - mean) > std::max(0.3, 0.01 * mean)) {
            // The half-period in progress at a change ends at the old length.
            close(runStart, i);
            runStart = i;
        }
    }
    if (!c.empty()) close(runStart, c.size() - 1);
    return out;
}

TEST(Program, RecordsTheMusicToAWavFile) {
    const auto dir = std::filesystem::temp_directory_path() / ("zolt-audio-program-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const std::string wav = (dir / "music.wav").string();

    // The music at its own pace: the program's clock is not sped up here.
    ptytest::PtyOptions options;
    options.env = {"ZOLT_AUDIO=wav:" + wav, "ZOLT_TIME_SCALE="};
    ptytest::PtySession t(options);
    // The harness reads what the program draws (a terminal that nobody reads
    // would stall it); a few seconds of music, then a signal ends it, as a
    // user's kill would.
    const auto began = std::chrono::steady_clock::now();
    std::this_thread::sleep_for(std::chrono::seconds(4));
    ::kill(t.pid(), SIGTERM);
    const auto status = t.waitExit(26);
    ASSERT_TRUE(status) << "the program did not end after SIGTERM";
    const double ran = std::chrono::duration<double>(status->reaped - began).count();

    const Wav w = readWav(wav);
    std::filesystem::remove_all(dir);
    expectWholeWav(w);  // sizes right after the signal
    const double length = w.frames.size() / 48000.0;
    EXPECT_GT(length, 3.5);
    EXPECT_LT(length, ran + 0.1);

    // Tones (and silences) change every 5 ticks: 18.2065 / 5 a second.
    std::vector<Tone> tones = tonesOf(w.frames);
    ASSERT_GE(tones.size(), 5u);
    std::vector<double> gaps;
    for (std::size_t i = 1; i < tones.size(); ++i) gaps.push_back(tones[i].start - tones[i - 1].start);
    std::sort(gaps.begin(), gaps.end());
    const double median = gaps[gaps.size() / 2];
    EXPECT_NEAR(median, 5 * 65536.0 / 1193182, 0.03);
    const double span = tones.back().start - tones.front().start;
    const double perSecond = gaps.size() / span;
    EXPECT_GT(perSecond, 3.64 * 0.75);
    EXPECT_LT(perSecond, 3.64 * 1.1);
    for (const Tone& t : tones) {
        EXPECT_GE(t.hz, 19 * 0.995) << "at " << t.start << " s";
        EXPECT_LE(t.hz, 1500 * 1.005) << "at " << t.start << " s";
    }
    // The tone playing at the end fades out within the last period.
    EXPECT_EQ(peak(w.frames, w.frames.size() - 48000 / 500, w.frames.size()), 0) << "the end fades out";
}

}  // namespace
}  // namespace sound::test
