// Every end of zolt in bounded time with its usual status, whatever the
// terminal and the outputs do: a terminal that stops reading, a WAV FIFO
// whose reader stalls or is missing, a text file that never delivers, limits
// on descriptors, threads and file sizes, signals zolt has no use for, stops
// without a shell to resume them, hang-ups during the start-up waits.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <thread>

#include "pty_session.h"

namespace {

using ptytest::FifoReader;
using ptytest::PtyOptions;
using ptytest::PtySession;
using ptytest::Status;
using ptytest::exited;
using ptytest::killedBy;

// Well under a second beyond the drain, with room for a loaded machine.
// ThreadSanitizer makes every start and exit several times slower, on a
// loaded machine by more than the room left.
#if defined(__SANITIZE_THREAD__)
constexpr double kBoundSeconds = 8;
#else
constexpr double kBoundSeconds = 3;
#endif

struct Ending {
    const char* name;
    std::function<void(PtySession&)> act;
    Status status;
};

const Ending kEndings[] = {
    {"Esc", [](PtySession& t) { t.send("\x1b"); }, exited(0)},
    {"SIGINT", [](PtySession& t) { ::kill(t.pid(), SIGINT); }, killedBy(SIGINT)},
    {"SIGTERM", [](PtySession& t) { ::kill(t.pid(), SIGTERM); }, killedBy(SIGTERM)},
    {"SIGHUP", [](PtySession& t) { ::kill(t.pid(), SIGHUP); }, killedBy(SIGHUP)},
    {"SIGQUIT", [](PtySession& t) { ::kill(t.pid(), SIGQUIT); }, exited(128 + SIGQUIT)},
    {"SIGSEGV", [](PtySession& t) { ::kill(t.pid(), SIGSEGV); }, killedBy(SIGSEGV)},
    {"SIGABRT", [](PtySession& t) { ::kill(t.pid(), SIGABRT); }, killedBy(SIGABRT)},
};

void expectBoundedEnd(PtySession& t, const Status& want) {
    const auto got = t.waitExit(kBoundSeconds);
    ASSERT_TRUE(got.has_value()) << "still running";
    EXPECT_EQ(describe(*got), describe(want)) << t.stderrText();
}

// Full repaints, more of them than the terminal's buffers hold, while the
// terminal reads nothing: the display's write blocks.
void stall(PtySession& t) {
    t.pauseReading(true);
    for (int i = 0; i < 40; ++i) {
        t.resize(80 + i % 2, 25);
        std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
    ASSERT_TRUE(t.waitUntilFull());
}

// The display is blocked in a write the terminal does not take. The modes
// come back (the bytes of the restore are given up: nothing reads them).
TEST(StalledTerminal, EveryEndStillEndsAtOnce) {
    for (const Ending& e : kEndings) {
        SCOPED_TRACE(e.name);
        PtySession t;
        ASSERT_TRUE(t.waitForPicture()) << t.stderrText();
        stall(t);
        e.act(t);
        expectBoundedEnd(t, e.status);
        EXPECT_TRUE(ptytest::sameModes(t.modesNow(), t.modesBefore())) << ptytest::describeModes(t.modesNow());
    }
}

// The terminal reads again soon after the end began: it gets the whole
// restore, as always.
TEST(StalledTerminal, ReadingAgainInTimeGetsTheTerminalBack) {
    PtySession t;
    ASSERT_TRUE(t.waitForPicture()) << t.stderrText();
    stall(t);
    ::kill(t.pid(), SIGTERM);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    t.pauseReading(false);
    ptytest::expectEnd(t, killedBy(SIGTERM), kBoundSeconds);
}

// A WAV output into a FIFO whose reader stops reading but keeps it open.
TEST(StalledWavReader, EveryEndStillEndsAtOnce) {
    for (const Ending& e : kEndings) {
        SCOPED_TRACE(e.name);
        FifoReader reader;
        reader.startReading();
        PtyOptions o;
        o.env = {"ZOLT_AUDIO=wav:" + reader.path()};
        PtySession t(o);
        ASSERT_TRUE(t.waitForPicture()) << t.stderrText();
        ASSERT_TRUE(t.waitFor([&] { return reader.bytesRead() > 20000; }));
        reader.pauseReading(true);
        // More than a pipe holds (64 KB) at 96 KB a second.
        std::this_thread::sleep_for(std::chrono::milliseconds(1200));
        e.act(t);
        expectBoundedEnd(t, e.status);
        EXPECT_TRUE(ptytest::sameModes(t.modesNow(), t.modesBefore()));
    }
}

TEST(StalledWavReader, AFifoNobodyReadsIsRefusedAtStart) {
    FifoReader unread;
    PtyOptions o;
    o.env = {"ZOLT_AUDIO=wav:" + unread.path()};
    PtySession t(o);
    expectBoundedEnd(t, exited(2));
    EXPECT_NE(t.stderrText().find("WAV"), std::string::npos) << t.stderrText();
    EXPECT_EQ(t.output().find('\x1b'), std::string::npos) << "the screen came up";
}

// ulimit -f: the WAV file reaches the limit. The run goes on; the failure
// is reported after the end, and the status says it: 2, as for any output
// file that cannot be written.
TEST(WavWriteErrors, AFileLimitIsReportedAfterTheEnd) {
    const std::string wav = "/tmp/zolt-endings-limited-" + std::to_string(::getpid()) + ".wav";
    constexpr long kLimit = 96000;  // one second of sound
    PtyOptions o;
    o.env = {"ZOLT_AUDIO=wav:" + wav};
    o.fileSizeLimit = kLimit;
    PtySession t(o);
    ASSERT_TRUE(t.waitForPicture()) << t.stderrText();
    ASSERT_TRUE(t.waitFor([&] {
        struct stat st {};
        return ::stat(wav.c_str(), &st) == 0 && st.st_size + 4000 > kLimit;
    }));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    ASSERT_TRUE(t.running()) << describe(*t.waitExit(0));
    EXPECT_EQ(t.stderrText(), "") << "reported before the end";
    t.send("\x1b");
    ptytest::expectEnd(t, exited(2), kBoundSeconds);
    const std::string err = t.stderrText();
    EXPECT_NE(err.find("WAV"), std::string::npos) << err;
    EXPECT_NE(err.find(wav), std::string::npos) << err;
    EXPECT_NE(err.find(std::strerror(EFBIG)), std::string::npos) << err;
    std::remove(wav.c_str());
}

// Signals whose default action ends the process end it as that signal,
// with the terminal back.
TEST(UnhandledSignals, EachEndsAsItselfWithTheTerminalBack) {
    const int signals[] = {SIGUSR1, SIGUSR2, SIGALRM, SIGVTALRM, SIGPROF,  SIGPWR,       SIGSTKFLT,
                           SIGIO,   SIGXCPU, SIGXFSZ, SIGRTMIN, SIGRTMIN + 7, SIGRTMAX};
    for (int sig : signals) {
        SCOPED_TRACE(std::to_string(sig) + " " + strsignal(sig));
        PtySession t;
        ASSERT_TRUE(t.waitForPicture()) << t.stderrText();
        ::kill(t.pid(), sig);
        ptytest::expectEnd(t, killedBy(sig), kBoundSeconds);
    }
}

// What the start needs and cannot have: one line, status 2, the terminal
// untouched.
TEST(MissingResources, OneLineAndStatusTwo) {
    const struct {
        const char* name;
        int fileLimit;
        const char* failThread;
    } cases[] = {
        {"ulimit -n 5", 5, nullptr},
        {"no threads", 0, "main"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PtyOptions o;
        o.fileLimit = c.fileLimit;
        if (c.failThread) {
            o.preload = ZOLT_FAILING_THREAD;
            o.env = {std::string("ZOLT_TEST_FAIL_THREAD=") + c.failThread};
        }
        PtySession t(o);
        expectBoundedEnd(t, exited(2));
        const std::string err = t.stderrText();
        EXPECT_EQ(err.rfind("zolt: ", 0), 0u) << err;
        EXPECT_EQ(err.find('\n'), err.size() - 1) << err;
        EXPECT_EQ(t.output().find('\x1b'), std::string::npos) << "the screen came up";
        EXPECT_TRUE(ptytest::sameModes(t.modesNow(), t.modesBefore()));
    }
}

// The keyboard thread starts with the screen: when it cannot, the screen
// goes again and the terminal is back.
TEST(MissingResources, AThreadMissingOnceTheScreenIsUp) {
    PtyOptions o;
    o.preload = ZOLT_FAILING_THREAD;
    o.env = {"ZOLT_TEST_FAIL_THREAD=other"};
    PtySession t(o);
    ptytest::expectEnd(t, exited(2), kBoundSeconds);
    const std::string err = t.stderrText();
    EXPECT_EQ(err.rfind("zolt: ", 0), 0u) << err;
    EXPECT_EQ(err.find("terminate"), std::string::npos) << err;
}

TEST(TextFiles, TheProgramsOwnTerminalIsRefused) {
    for (const char* name : {"/dev/tty", "/dev/stdin"}) {
        SCOPED_TRACE(name);
        PtyOptions o;
        o.args = {"a", name};
        PtySession t(o);
        expectBoundedEnd(t, exited(2));
        EXPECT_NE(t.stderrText().find(name), std::string::npos) << t.stderrText();
        EXPECT_EQ(t.output().find('\x1b'), std::string::npos) << "the screen came up";
    }
}

// A FIFO whose writer is there but sends nothing: the main flow waits in its
// read, and a signal still ends the program at once.
TEST(TextFiles, AnIdleFifoDoesNotHoldUpASignal) {
    const Ending signals[] = {kEndings[1], kEndings[2], kEndings[3], kEndings[5]};
    for (const Ending& e : signals) {
        SCOPED_TRACE(e.name);
        const std::string fifo = "/tmp/zolt-endings-idle-" + std::to_string(::getpid()) + ".fifo";
        ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
        const int writer = ::open(fifo.c_str(), O_RDWR | O_CLOEXEC);  // held open, never written
        PtyOptions o;
        o.args = {"a", fifo};
        PtySession t(o);
        ASSERT_TRUE(t.waitForPicture()) << t.stderrText();
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        e.act(t);
        ptytest::expectEnd(t, e.status, kBoundSeconds);
        ::close(writer);
        std::remove(fifo.c_str());
    }
}

// Ctrl-Z where no shell does job control (the harness's program leads its
// own session): nothing could resume a stop, so there is none, as the kernel
// does for a stop from the terminal there. The run goes on.
TEST(StopWithoutJobControl, CtrlZDoesNotStop) {
    ptytest::withEachKeyboard([](PtySession& t, bool kitty) {
        if (kitty) {
            ASSERT_TRUE(t.waitForOutput("\x1b[>15u"));
        }
        t.send(kitty ? "\x1b[122;5u" : "\x1a");
        EXPECT_FALSE(t.waitStopped(1)) << "stopped for good";
        ASSERT_TRUE(t.running());
        ASSERT_TRUE(t.waitForPicture(5));
        const termios now = t.modesNow();
        EXPECT_FALSE(now.c_lflag & (ICANON | ECHO)) << "raw mode not back";
        t.send(kitty ? "\x1b[27u" : "\x1b");
        ptytest::expectEnd(t, exited(0));
    });
}

// A crash signal that waits while the program is stopped and takes effect
// with the SIGCONT: the resume must not put raw mode back after the crash
// handler restored the terminal. The order is chance: several rounds.
TEST(StopThenCrash, TheResumeNeverUndoesTheEnd) {
    for (int round = 0; round < 8; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        PtyOptions o;
        o.jobControlShell = true;
        PtySession t(o);
        ASSERT_TRUE(t.waitForPicture()) << t.stderrText();
        ::kill(t.pid(), SIGTSTP);
        ASSERT_TRUE(t.waitStopped());
        ::kill(t.pid(), SIGSEGV);
        ::kill(t.pid(), SIGCONT);
        ptytest::expectEnd(t, killedBy(SIGSEGV), kBoundSeconds);
        if (::testing::Test::HasFailure()) return;
    }
}

// The terminal hangs up while the start-up waits for a key or a line.
TEST(StartUpWaits, AHangUpEndsAsHungUp) {
    const struct {
        const char* name;
        std::vector<std::string> args;
        const char* message;
    } cases[] = {
        {"key wait", {"c", "threads.txt"}, "Неправильное положение"},
        {"line wait after an open failure", {"a", "no-such-file.txt"}, "Ошибка при открытии файла"},
    };
    for (const auto& c : cases) {
        for (int round = 0; round < 4; ++round) {
            SCOPED_TRACE(std::string(c.name) + ", round " + std::to_string(round));
            PtyOptions o;
            o.args = c.args;
            PtySession t(o);
            ASSERT_TRUE(t.waitForOutput(c.message)) << t.output();
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            t.closeMaster();
            const auto s = t.waitExit(kBoundSeconds);
            ASSERT_TRUE(s.has_value()) << "still running";
            EXPECT_EQ(describe(*s), describe(killedBy(SIGHUP)));
            if (::testing::Test::HasFailure()) return;
        }
    }
}

// Ctrl-Z while the keyboard-protocol question is open: the terminal's answer
// comes while the program is stopped, and must neither be echoed nor wait
// for the shell to read.
TEST(StopDuringTheQuestion, TheAnswerIsNotLeftForTheShell) {
    PtyOptions o;
    o.jobControlShell = true;
    o.answerDelayMs = 150;
    PtySession t(o);
    ASSERT_TRUE(t.waitForOutput("\x1b[c"));
    ::kill(t.pid(), SIGTSTP);
    ASSERT_TRUE(t.waitStopped());
    std::this_thread::sleep_for(std::chrono::milliseconds(300));  // the answer is due meanwhile
    EXPECT_EQ(t.output().find("62;22c", t.output().find("\x1b[c") + 3), std::string::npos)
        << "the answer was echoed";
    EXPECT_EQ(t.pendingInput(), 0) << "the answer waits for the shell";
    ::kill(t.pid(), SIGCONT);
    ASSERT_TRUE(t.waitForPicture());
    t.send("\x1b");
    ptytest::expectEnd(t, exited(0));
}

}  // namespace
