// The writer thread and its outputs, and the choice of output.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <thread>

#include "outputs/sound/audio.h"
#include "outputs/sound/engine.h"
#include "outputs/sound/settings.h"
#include "wave.h"

namespace sound::test {
namespace {

using namespace std::chrono_literals;

// The process id in the folder's name keeps test processes running at the same time out of each
// other's files. Calling it again for an existing folder is harmless.
std::string tempPath(const std::string& name) {
    const auto dir = std::filesystem::temp_directory_path() / ("zolt-audio-test-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    return (dir / name).string();
}

TEST(Settings, ValuesOfTheTwoVariables) {
    struct Case {
        const char* audio;
        const char* volume;
        Settings::Kind kind;
        const char* target;
        int level;
    };
    // Only the first prefix is taken off, so "wav:wav:x" names the file "wav:x", and colons,
    // commas and blanks after it belong to the target. The volume is decimal even with a leading
    // zero: "050" is 50.
    const Case good[] = {
        {nullptr, nullptr, Settings::Kind::automatic, "", 25},
        {"auto", "0", Settings::Kind::automatic, "", 0},
        {"none", "100", Settings::Kind::none, "", 100},
        {"alsa:hw:1,0", "7", Settings::Kind::alsa, "hw:1,0", 7},
        {"wav:/tmp/a b.wav", "050", Settings::Kind::wav, "/tmp/a b.wav", 50},
        {"wav:wav:x", nullptr, Settings::Kind::wav, "wav:x", 25},
        // An empty variable is an unset one, as for every variable.
        {"", "", Settings::Kind::automatic, "", 25},
    };
    for (const Case& c : good) {
        SCOPED_TRACE(std::string(c.audio ? c.audio : "(unset)") + " / " + (c.volume ? c.volume : "(unset)"));
        Settings s;
        std::string error;
        ASSERT_TRUE(parseSettings(c.audio, c.volume, s, error)) << error;
        EXPECT_EQ(s.kind, c.kind);
        EXPECT_EQ(s.target, c.target);
        EXPECT_EQ(s.volume, c.level);
    }

    // A typo must not silently lose a recording: every other value is an
    // error, named in one printable line.
    struct Bad {
        const char* audio;
        const char* volume;
        const char* named;
    };
    // Near misses: wrong case, a blank before or after, a prefix without a target, a number out of
    // range or in another notation. The value with an escape sequence checks that the message does
    // not pass raw control bytes on to a terminal.
    const Bad bad[] = {
        {" ", nullptr, "ZOLT_AUDIO"},       {"wave:x.wav", nullptr, "ZOLT_AUDIO"}, {"wav:", nullptr, "ZOLT_AUDIO"},
        {"alsa:", nullptr, "ZOLT_AUDIO"},   {"AUTO", nullptr, "ZOLT_AUDIO"},       {"none ", nullptr, "ZOLT_AUDIO"},
        {"x\x1b[2J\n", nullptr, "ZOLT_AUDIO"}, {nullptr, " ", "ZOLT_VOLUME"},      {nullptr, "101", "ZOLT_VOLUME"},
        {nullptr, "-1", "ZOLT_VOLUME"},     {nullptr, "25%", "ZOLT_VOLUME"},       {nullptr, " 25", "ZOLT_VOLUME"},
        {nullptr, "1e2", "ZOLT_VOLUME"},    {nullptr, "0x10", "ZOLT_VOLUME"},      {nullptr, "1000", "ZOLT_VOLUME"},
    };
    for (const Bad& c : bad) {
        SCOPED_TRACE(std::string(c.audio ? c.audio : "(unset)") + " / " + (c.volume ? c.volume : "(unset)"));
        Settings s;
        std::string error;
        EXPECT_FALSE(parseSettings(c.audio, c.volume, s, error));
        EXPECT_NE(error.find(c.named), std::string::npos) << error;
        // The cast keeps the bytes of UTF-8 text from counting as negative and failing here.
        for (const char ch : error) EXPECT_GE(static_cast<unsigned char>(ch), 0x20) << "a control byte in: " << error;
    }
}

TEST(Configure, ReportsWhatCannotBeOpenedAndRecordsWhatCan) {
    struct Case {
        std::string audio;
        bool ok;
        const char* says;
    };
    const std::string good = tempPath("configure.wav");
    // The good file is named once more after the loop, where its recording is read back.
    const Case cases[] = {
        {"wav:" + tempPath("no-such-folder/x.wav"), false, "cannot create the WAV file"},
        {"alsa:zolt-no-such-device", false, "cannot open the ALSA device 'zolt-no-such-device'"},
        {"none", true, ""},
        {"auto", true, ""},
        {"wav:" + good, true, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.audio);
        ::setenv("ZOLT_AUDIO", c.audio.c_str(), 1);
        ::unsetenv("ZOLT_VOLUME");
        std::string error;
        ::testing::internal::CaptureStderr();
        const bool ok = configure(error);
        if (ok) {
            start();
            // A tone only into the file: "auto" may reach real speakers.
            const bool file = c.audio.rfind("wav:", 0) == 0;
            // For the other outputs the speaker stays off in both calls, so the thread runs there
            // but plays silence.
            speakerChanged({file, 2711});
            std::this_thread::sleep_for(60ms);
            speakerChanged({false, 2711});
            stop();
            stop();  // idempotent
        }
        // The capture has to be closed in every round, failed ones included, before the next round
        // can open its own.
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), "") << "nothing of the device's own on stderr";
        EXPECT_EQ(ok, c.ok) << error;
        EXPECT_NE(error.find(c.says), std::string::npos) << error;
        EXPECT_EQ(error.find('\n'), std::string::npos);
    }
    ::unsetenv("ZOLT_AUDIO");
    const Wav w = readWav(good);
    expectWholeWav(w);
    // 40 ms are 1920 frames. The tone lasted 60 ms, which leaves room for a thread that starts
    // late.
    EXPECT_GT(w.frames.size(), 48000u * 40 / 1000);
    EXPECT_GT(peak(w.frames, 0, w.frames.size()), 0);
}

TEST(WavOutput, KeepsPaceWithTheClockAndEndsSilent) {
    const std::string path = tempPath("pace.wav");
    std::string error;
    auto out = createWav(path, error);
    ASSERT_TRUE(out) << error;
    // Must be asked before the output is moved into the engine.
    const std::size_t periodFrames = out->periodFrames();
    Engine engine;
    const auto began = std::chrono::steady_clock::now();
    // Set before the start, so the recording begins with the tone and the measurement below does
    // not depend on when the thread first runs.
    engine.speakerChanged(true, 2711);
    engine.start(std::move(out), 25);
    std::this_thread::sleep_for(300ms);
    engine.speakerChanged(false, 2711);
    std::this_thread::sleep_for(50ms);
    engine.stop();
    // Taken after stop has returned, so the time includes whatever stopping still writes and is a
    // fair upper bound for the length.
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();

    const Wav w = readWav(path);
    expectWholeWav(w);
    const double length = w.frames.size() / 48000.0;
    EXPECT_GT(length, 0.30);
    // A period goes out once the clock reaches its start; the last one carries
    // the fade.
    EXPECT_LT(length, seconds + 2.0 * periodFrames / 48000 + 0.005);
    // Frames 480 to 12000 are 10 to 250 ms: past the onset and well before the tone ends at about
    // 300 ms.
    const auto hz = frequency(w.frames, 480, 48000 * 250 / 1000, 48000);
    ASSERT_TRUE(hz.has_value());
    // The second argument of speakerChanged divides the clock of 1193182 Hz: 1193182 / 2711 is
    // about 440.1 Hz. Half a percent either way is allowed.
    EXPECT_NEAR(*hz, 1193182.0 / 2711, 1193182.0 / 2711 * 0.005);
    // The speaker went off about 50 ms before the stop, so the last 30 ms lie behind the fade.
    EXPECT_EQ(peak(w.frames, w.frames.size() - 48000 * 30 / 1000, w.frames.size()), 0);
}

// A child process records and is ended by a signal.
Wav recordAndEnd(const std::string& path, int signal, bool freeze) {
    const pid_t child = ::fork();
    if (child == 0) {
        std::string error;
        auto out = createWav(path, error);
        // _exit leaves without running the test program's cleanup in the child. The parent sees a
        // normal exit where it expects a signal, and its check fails.
        if (!out) ::_exit(3);
        // On the heap and never deleted, so no destructor finishes the file: the process has to
        // die in the middle of recording.
        static Engine* engine = new Engine;
        engine->speakerChanged(true, 2711);
        engine->start(std::move(out), 25);
        if (freeze) {
            struct sigaction sa {};
            // As the program's handlers do: put things right, die of it.
            sa.sa_handler = [](int sig) {
                // The file is put right first, while the process still lives. Then the default
                // action is restored and the signal raised again; it is blocked inside its own
                // handler, so it strikes when the handler returns, and the parent sees a death by
                // that signal.
                freezeWavFromSignal();
                ::signal(sig, SIG_DFL);
                ::raise(sig);
            };
            ::sigaction(signal, &sa, nullptr);
        }
        std::this_thread::sleep_for(200ms);
        ::raise(signal);
        // Keeps the child from ever returning into the test program, where it would run the
        // remaining tests a second time.
        for (;;) ::pause();
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    // Shows that the child died of the intended signal and not of a failed setup or a crash.
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal) << status;
    return readWav(path);
}

TEST(WavOutput, HeaderIsRightHoweverTheProcessEnds) {
    std::string error;
    // One frame is one 16-bit sample, so twice the frames is the size of a period in bytes.
    const std::size_t period = createWav(tempPath("period.wav"), error)->periodFrames() * 2;
    {
        SCOPED_TRACE("a handled signal");
        const Wav w = recordAndEnd(tempPath("term.wav"), SIGTERM, true);
        expectWholeWav(w, period);
        // A tenth of a second, half of what the child had time to record, rules out a file with a
        // correct header and next to no sound.
        EXPECT_GT(w.frames.size(), 48000u / 10);
    }
    {
        SCOPED_TRACE("killed outright: sizes as of the last whole period");
        // SIGKILL cannot be caught, so no handler is installed, and the header must already be
        // right from the ordinary writes.
        const Wav w = recordAndEnd(tempPath("kill.wav"), SIGKILL, false);
        expectWholeWav(w, period);
        EXPECT_GT(w.frames.size(), 48000u / 10);
    }
}

// An output driven step by step by the test.
class SteppedOutput final : public Sink {
public:
    // Lives in the test and not in the output, because the engine owns the output. The mutex
    // guards all the fields: the writer thread changes them while the test reads.
    struct Shared {
        std::mutex m;
        std::condition_variable cv;
        int allowed = 0;
        int writes = 0;
        // High enough that no write fails unless a test lowers it.
        int failAfter = 1 << 30;
        std::vector<Frames> periods;
    };
    explicit SteppedOutput(Shared& s) : s_(s) {}
    std::size_t periodFrames() const override { return 480; }
    Wait waitForRoom() override {
        // Each permit lets one period through. With none left it answers "later" after 20 ms
        // instead of blocking, so the engine's thread gets control back and cannot be held here
        // for good.
        std::unique_lock l(s_.m);
        if (!s_.cv.wait_for(l, 20ms, [&] { return s_.allowed > 0; })) return Wait::later;
        --s_.allowed;
        return Wait::ready;
    }
    bool write(const std::int16_t* f, std::size_t n) override {
        std::lock_guard l(s_.m);
        // The period is kept even when the write then reports failure, so `writes` and the size of
        // `periods` stay equal.
        s_.periods.emplace_back(f, f + n);
        ++s_.writes;
        s_.cv.notify_all();
        // With failAfter at 3 the first two writes succeed and the third is the first to return
        // false.
        return s_.writes < s_.failAfter;
    }
    void finish() override {}

private:
    Shared& s_;
};

void allowAndWait(SteppedOutput::Shared& s, int periods) {
    std::unique_lock l(s.m);
    // The target is fixed under the same lock that hands out the permits, so no write can slip in
    // between. It relies on earlier permits being used up. The wait ends after two seconds at the
    // latest, and too few periods then show in the caller's checks.
    const int target = s.writes + periods;
    s.allowed += periods;
    s.cv.notify_all();
    s.cv.wait_for(l, 2s, [&] { return s.writes >= target; });
}

TEST(Engine, AChangeIsInTheNextPeriod) {
    SteppedOutput::Shared s;
    Engine engine;
    engine.start(std::make_unique<SteppedOutput>(s), 25);
    // The permits step the thread through four periods: two silent, one with the tone, one with
    // the fade. Each change is made while no permit is left, so an engine that rendered ahead
    // would show it one period late.
    allowAndWait(s, 2);
    engine.speakerChanged(true, 795);
    allowAndWait(s, 1);
    engine.speakerChanged(false, 795);
    allowAndWait(s, 1);
    {
        std::lock_guard l(s.m);
        ASSERT_EQ(s.periods.size(), 4u);
        EXPECT_EQ(peak(s.periods[1], 0, 480), 0);
        EXPECT_NE(s.periods[2][1], 0) << "the tone from the first frames of the next period";
        EXPECT_NE(s.periods[3][1], 0) << "fading";
        EXPECT_EQ(peak(s.periods[3], kFadeFrames, 480), 0) << "silent after the fade";
    }
    {
        std::lock_guard l(s.m);
        // Permits for whatever the engine still writes while stopping.
        s.allowed = 100;
    }
    engine.stop();
}

TEST(Engine, ALostOutputEndsTheThreadQuietly) {
    SteppedOutput::Shared s;
    // The third write reports the output as lost. The many permits below make sure the thread ends
    // for that reason and not for want of room.
    s.failAfter = 3;
    s.allowed = 1000;
    Engine engine;
    engine.speakerChanged(true, 795);
    engine.start(std::make_unique<SteppedOutput>(s), 25);
    // Polls for up to a second and leaves as soon as the loss is noticed.
    for (int i = 0; i < 200 && !engine.lost(); ++i) std::this_thread::sleep_for(5ms);
    EXPECT_TRUE(engine.lost());
    // Time for a surplus write to show itself, if the thread were still running.
    std::this_thread::sleep_for(30ms);
    {
        std::lock_guard l(s.m);
        EXPECT_EQ(s.writes, 3) << "no more writes once lost";
    }
    engine.speakerChanged(false, 0);  // the program goes on
    engine.stop();
}

// A WAV output into a FIFO: refused while nothing reads it; a reader that
// stops reading is given up at the stop, which is no failure of the
// recording; a reader that goes away is one.
TEST(WavOutput, FifoReadersThatAreMissingStallOrLeave) {
    ::signal(SIGPIPE, SIG_IGN);  // as the program has it
    // Ignoring SIGPIPE makes a write without a reader return EPIPE instead of killing the test.
    const std::string path = tempPath("out.fifo");
    ::unlink(path.c_str());
    ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
    std::string error;
    EXPECT_EQ(createWav(path, error), nullptr);
    EXPECT_NE(error.find("FIFO"), std::string::npos) << error;

    for (const bool leaves : {false, true}) {
        SCOPED_TRACE(leaves ? "reader leaves" : "reader stalls");
        // Without O_NONBLOCK this open would wait for a writer, which comes only afterwards. The
        // reader must exist first, because createWav refuses a FIFO that has none.
        int reader = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        ASSERT_GE(reader, 0);
        ::fcntl(reader, F_SETPIPE_SZ, 4096);  // full after a few periods
        auto out = createWav(path, error);
        ASSERT_NE(out, nullptr) << error;
        Engine engine;
        engine.speakerChanged(true, 2711);
        engine.start(std::move(out), 25);
        if (leaves) {
            ::close(reader);
            // Marks the descriptor as closed, so the end of the round does not close it twice.
            reader = -1;
            for (int i = 0; i < 400 && !engine.lost(); ++i) std::this_thread::sleep_for(5ms);
            EXPECT_TRUE(engine.lost());
        } else {
            // FIONREAD gives the bytes waiting unread. Nothing is ever read here, so the number
            // only grows, and stop is not tried before the pipe is nearly full.
            int queued = 0;
            for (int i = 0; i < 400 && queued < 3000; ++i) {
                std::this_thread::sleep_for(5ms);
                ::ioctl(reader, FIONREAD, &queued);
            }
            EXPECT_GE(queued, 3000) << "the pipe never filled";
        }
        engine.stop(20ms);  // returns: a stalled reader cannot hold it
        // The stalled reader must leave no error code, while the one that left must be reported as
        // EPIPE.
        EXPECT_EQ(engine.failure(), leaves ? EPIPE : 0);
        if (reader >= 0) ::close(reader);
    }
    ::unlink(path.c_str());
}

double cpuSeconds() {
    // The clock of the process adds up all its threads, so it includes the writer thread and
    // leaves out time spent asleep.
    timespec t{};
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return t.tv_sec + t.tv_nsec / 1e9;
}

TEST(AlsaOutput, ADeviceWithoutAClockDoesNotMakeTheThreadSpin) {
    // ALSA's null device takes every frame at once.
    std::string error;
    auto out = openAlsa("null", error);
    if (!out) GTEST_SKIP() << "no ALSA null device here: " << error;
    Engine engine;
    engine.speakerChanged(true, 2711);
    // Read just before the start, so the difference covers little more than the engine's run.
    const double before = cpuSeconds();
    engine.start(std::move(out), 25);
    std::this_thread::sleep_for(500ms);
    engine.stop();
    EXPECT_FALSE(engine.lost());
    EXPECT_LT(cpuSeconds() - before, 0.25) << "a spinning thread would take the whole half second";
}

}  // namespace
}  // namespace sound::test
