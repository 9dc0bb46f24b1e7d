// The sound's costs: the share of a core that the audio path takes while the
// music plays, and the time from a speaker change to the output.
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <mutex>
#include <random>
#include <thread>
#include <vector>

#include "outputs/sound/engine.h"
#include "outputs/sound/synth.h"
#include "platform/timer_clock.h"

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// User plus system time of the whole process with all its threads, so callers take the difference
// of two readings around the work they measure.
double cpuSeconds() {
    rusage u{};
    ::getrusage(RUSAGE_SELF, &u);
    return u.ru_utime.tv_sec + u.ru_stime.tv_sec + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// The music's pace at the defaults: a random tone every 5 ticks.
constexpr double kChangeSeconds = 5.0 * platform::timer::kTickDivisor / platform::timer::kInputHz;

// Divides the dividend by a pitch from 19 to 1499, both included. The quotient has to fit 16 bits,
// because the cast would silently wrap a larger one; a lower bound under 19 needs that checked
// again.
std::uint16_t randomDivisor(std::mt19937& r) {
    return static_cast<std::uint16_t>(platform::timer::kToneDividend / std::uniform_int_distribution<int>(19, 1499)(r));
}

// Renders 600 s of music in one call. The list of changes is built before the first CPU reading,
// so only the rendering is measured, and the fixed seed gives the same list on every run.
void synthesizerAlone() {
    std::mt19937 r(1);
    std::vector<sound::ToneChange> changes;
    const double seconds = 600;
    // Each time in seconds becomes a count at kTimerHz, the unit that renderChanges() also gets
    // for the end of the stretch.
    for (double t = 0; t < seconds; t += kChangeSeconds)
        changes.push_back({static_cast<std::int64_t>(t * sound::kTimerHz), true, randomDivisor(r)});
    const double before = cpuSeconds();
    const auto wave = sound::renderChanges(changes, 0, static_cast<std::int64_t>(seconds * sound::kTimerHz));
    const double used = cpuSeconds() - before;
    std::printf("synthesizer: %.0f s of music in %.3f s of CPU: %.4f %% of a core (%zu frames)\n", seconds, used,
                100 * used / seconds, wave.size());
}

// Passes everything on; notes the writer thread's own CPU time at the end.
class ThreadClock final : public sound::Sink {
public:
    // Keeps a reference to the caller's variable, which must therefore outlive this sink.
    ThreadClock(std::unique_ptr<sound::Sink> inner, double& seconds) : inner_(std::move(inner)), seconds_(seconds) {}
    std::size_t periodFrames() const override { return inner_->periodFrames(); }
    Wait waitForRoom() override { return inner_->waitForRoom(); }
    bool write(const std::int16_t* f, std::size_t n) override { return inner_->write(f, n); }
    // The clock read here belongs to the calling thread, so the figure is the writer's only if
    // finish() runs on the writer thread. The inner sink finishes first, which puts the cost of
    // closing the output into the figure.
    void finish() override {
        inner_->finish();
        timespec t{};
        ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
        seconds_ = t.tv_sec + t.tv_nsec / 1e9;
    }

private:
    std::unique_ptr<sound::Sink> inner_;
    double& seconds_;
};

// What bare timed wake-ups at the same rate cost on this machine.
double wakeupShare(std::size_t periodFrames, double seconds) {
    const double before = cpuSeconds();
    const auto began = Clock::now();
    const auto period = std::chrono::duration<double>(periodFrames / 48000.0);
    // Every deadline is counted from `began`, not from the last wake-up, so late wake-ups do not
    // add up. With 1920-frame periods the third deadline is 3 * 40 = 120 ms after the start.
    for (int i = 1; Clock::now() - began < std::chrono::duration<double>(seconds); ++i)
        std::this_thread::sleep_until(began + std::chrono::duration_cast<Clock::duration>(i * period));
    return 100 * (cpuSeconds() - before) / seconds;
}

void wavInRealTime() {
    const auto path = std::filesystem::temp_directory_path() / ("zolt-audio-bench-" + std::to_string(::getpid()) + ".wav");
    std::string error;
    auto out = sound::createWav(path.string(), error);
    if (!out) {
        std::printf("wav: cannot create %s: %s\n", path.c_str(), error.c_str());
        return;
    }
    std::mt19937 r(2);
    sound::Engine engine;
    const double seconds = 10;
    // Read now, because `out` is moved into the ThreadClock below and is null afterwards.
    const std::size_t period = out->periodFrames();
    double threadCpu = 0;
    const double before = cpuSeconds();
    const auto began = Clock::now();
    engine.start(std::make_unique<ThreadClock>(std::move(out), threadCpu), 25);
    // The deadlines lie on a fixed grid from `began`, so the time spent in speakerChanged() does
    // not slow the music's pace.
    for (int i = 0; Clock::now() - began < std::chrono::duration<double>(seconds); ++i) {
        engine.speakerChanged(true, randomDivisor(r));
        std::this_thread::sleep_until(began + std::chrono::duration<double>((i + 1) * kChangeSeconds));
    }
    engine.stop();
    // Taken after stop(), as is the CPU reading that follows, so both shares include the work of
    // finishing the file.
    const double wall = std::chrono::duration<double>(Clock::now() - began).count();
    const double used = cpuSeconds() - before;
    std::printf("music to a WAV file in real time, %zu-frame periods, %.2f s:\n", period, wall);
    std::printf("  writer thread %.4f s of CPU: %.3f %% of a core (goal < 0.3 %%); whole process %.3f %%\n", threadCpu,
                100 * threadCpu / wall, 100 * used / wall);
    // wakeupShare() runs only now, with the engine stopped: it reads the CPU time of the whole
    // process, and sound work going on beside it would be counted as wake-ups.
    std::printf("  bare timed wake-ups at that rate cost %.3f %% on this machine\n", wakeupShare(period, 5));
    std::filesystem::remove(path);
}

// A device that plays frames at a steady 48 kHz from its first write and
// holds `buffer` frames ahead; with buffer = period it paces like the file
// output. Notes when each frame will be heard.
class PlayingSink final : public sound::Sink {
public:
    PlayingSink(std::size_t period, std::size_t buffer, std::vector<std::int16_t>& frames, std::mutex& m,
                Clock::time_point& start)
        : period_(period), buffer_(buffer), frames_(frames), m_(m), start_(start) {}
    std::size_t periodFrames() const override { return period_; }
    Wait waitForRoom() override {
        // The wait below unlocks m_ by hand and locks it again, since the guard's destructor
        // expects to find it locked.
        std::lock_guard l(m_);
        const auto now = Clock::now();
        if (start_ == Clock::time_point{}) start_ = now;
        // Room once the frames ahead of the playing one fit the buffer.
        const auto roomAt = start_ + std::chrono::microseconds(
                                         (static_cast<std::int64_t>(frames_.size() + period_) - static_cast<std::int64_t>(buffer_)) *
                                         1'000'000 / 48000);
        // With period 480 and buffer 1920, an empty sink gives a time 30 ms before the start, so
        // it is ready at once. With 1920 frames held, room comes (1920 + 480 - 1920) / 48000 s =
        // 10 ms after the start.
        if (now >= roomAt) return Wait::ready;
        m_.unlock();
        std::this_thread::sleep_until(roomAt);
        m_.lock();
        return Wait::ready;
    }
    bool write(const std::int16_t* f, std::size_t n) override {
        std::lock_guard l(m_);
        frames_.insert(frames_.end(), f, f + n);
        return true;
    }
    void finish() override {}

private:
    std::size_t period_, buffer_;
    std::vector<std::int16_t>& frames_;
    std::mutex& m_;
    Clock::time_point& start_;
};

// `frames`, `m` and `start` are declared before the engine and so are destroyed after it; the sink
// inside the engine refers to all three.
void latency(const char* what, std::size_t period, std::size_t buffer) {
    std::vector<std::int16_t> frames;
    std::mutex m;
    Clock::time_point start{};
    sound::Engine engine;
    engine.start(std::make_unique<PlayingSink>(period, buffer, frames, m, start), 25);
    std::mt19937 r(3);
    std::vector<Clock::time_point> changes;
    // The silence of at least 60 ms is longer than the 40 ms that both set-ups buffer, which gives
    // the last tone time to play out. Otherwise the search below could take its tail for the new
    // tone.
    for (int i = 0; i < 40; ++i) {
        // Silence, then a tone at a moment unrelated to the periods.
        std::this_thread::sleep_for(std::chrono::microseconds(std::uniform_int_distribution<int>(60'000, 90'000)(r)));
        changes.push_back(Clock::now());
        engine.speakerChanged(true, 2711);
        std::this_thread::sleep_for(50ms);
        engine.speakerChanged(false, 0);
    }
    // Leaves time for the last change to reach `frames`. After stop() they are read without the
    // mutex, so nothing may write to them any more.
    std::this_thread::sleep_for(100ms);
    engine.stop();

    // The first sounding frame after each change, and when it is heard.
    std::vector<double> ms;
    for (const auto& t : changes) {
        // The search starts at the frame playing at the moment of the change: 500 ms after the
        // start is frame 24000. If frame 24480 is the first that is not zero, it is heard at 510
        // ms and the delay is 10 ms.
        auto f = static_cast<std::size_t>(std::max<std::int64_t>(
            0, std::chrono::duration_cast<std::chrono::microseconds>(t - start).count() * 48000 / 1'000'000));
        while (f < frames.size() && frames[f] == 0) ++f;
        // A change with no sound after it gives no sample, so the printed count can be below 40.
        if (f == frames.size()) continue;
        const auto heard = start + std::chrono::microseconds(static_cast<std::int64_t>(f) * 1'000'000 / 48000);
        ms.push_back(std::chrono::duration<double, std::milli>(heard - t).count());
    }
    std::sort(ms.begin(), ms.end());
    double sum = 0;
    for (double v : ms) sum += v;
    std::printf("change to sound, %s: mean %.1f ms, max %.1f ms over %zu changes (goal < 50 ms)\n", what,
                sum / ms.size(), ms.back(), ms.size());
}

}  // namespace

int main() {
    synthesizerAlone();
    wavInRealTime();
    latency("file pace (40 ms periods)", 1920, 1920);
    latency("a device as ALSA is opened (10 ms periods, 40 ms buffer)", 480, 1920);
}
