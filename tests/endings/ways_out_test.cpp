// Every way out of zolt, in a pseudo-terminal of the test's own, with and
// without the kitty keyboard protocol: the terminal's modes afterwards are
// exactly those before, the bytes sent leave the cursor visible, the colours
// reset, autowrap on and the protocol popped, and the exit status says how
// the program ended.
#include <gtest/gtest.h>

#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <functional>
#include <string>
#include <thread>

#include "pty_session.h"

namespace {

using ptytest::PtyOptions;
using ptytest::PtySession;
using ptytest::Status;
using ptytest::exited;
using ptytest::expectEnd;
using ptytest::expectTerminalBack;
using ptytest::killedBy;

// The keys as the terminal sends them, with and without the protocol.
std::string escKey(bool kitty) { return kitty ? "\x1b[27u\x1b[27;1:3u" : "\x1b"; }
std::string ctrlKey(char letter, bool kitty) {
    if (kitty) return "\x1b[" + std::to_string(static_cast<int>(letter)) + ";5u";
    return std::string(1, letter == '\\' ? '\x1c' : static_cast<char>(letter - 'a' + 1));
}

struct WayOut {
    using Action = std::function<void(PtySession&, bool kitty)>;
    WayOut(const char* n, Action a, Status s) : name(n), act(std::move(a)), status(s) {}
    WayOut& reporting(const char* r) { report = r; return *this; }
    WayOut& on(std::vector<std::string> a) { args = std::move(a); waitForPicture = false; return *this; }
    WayOut& preloading(std::string p) { preload = std::move(p); return *this; }
    WayOut& reading(std::function<std::string()> file) { makeFile = std::move(file); return *this; }

    const char* name;
    Action act;
    Status status;
    const char* report = "";  // on standard error
    std::vector<std::string> args = {"a", "threads.txt"};
    bool waitForPicture = true;
    std::string preload;
    std::function<std::string()> makeFile;  // the text file, made afresh for each run
};

// Per test process: the cases may run side by side.
const std::string& failWriteFlag() {
    static const std::string path = "/tmp/zolt-endings-fail-write-" + std::to_string(::getpid());
    return path;
}
const std::string& goneFile() {
    static const std::string path = "/tmp/zolt-endings-gone-" + std::to_string(::getpid()) + ".txt";
    return path;
}
const std::string kGoneReport = "ошибка ввода-вывода при чтении файла " + goneFile() + ": ";

const WayOut kWaysOut[] = {
    WayOut("Esc", [](PtySession& t, bool kitty) { t.send(escKey(kitty)); }, exited(0)),
    WayOut("CtrlC", [](PtySession& t, bool kitty) { t.send(ctrlKey('c', kitty)); }, killedBy(SIGINT)),
    WayOut("CtrlBackslash", [](PtySession& t, bool kitty) { t.send(ctrlKey('\\', kitty)); },
     exited(128 + SIGQUIT)),
    WayOut("SIGINT", [](PtySession& t, bool) { ::kill(t.pid(), SIGINT); }, killedBy(SIGINT)),
    WayOut("SIGTERM", [](PtySession& t, bool) { ::kill(t.pid(), SIGTERM); }, killedBy(SIGTERM)),
    WayOut("SIGHUP", [](PtySession& t, bool) { ::kill(t.pid(), SIGHUP); }, killedBy(SIGHUP)),
    WayOut("SIGQUIT", [](PtySession& t, bool) { ::kill(t.pid(), SIGQUIT); }, exited(128 + SIGQUIT)),
    // Ignored, so that a write to a closed pipe is an error to handle, not an
    // end: the run goes on, and Esc ends it as usual.
    WayOut("SIGPIPE", [](PtySession& t, bool kitty) {
             ::kill(t.pid(), SIGPIPE);
             std::this_thread::sleep_for(std::chrono::milliseconds(200));
             EXPECT_TRUE(t.running());
             t.send(escKey(kitty));
         },
     exited(0)),
    WayOut("SIGSEGV", [](PtySession& t, bool) { ::kill(t.pid(), SIGSEGV); }, killedBy(SIGSEGV)),
    WayOut("SIGABRT", [](PtySession& t, bool) { ::kill(t.pid(), SIGABRT); }, killedBy(SIGABRT)),
    // Opens as a file; its first read fails with EIO.
    WayOut("FileError", [](PtySession&, bool) {},
     exited(EIO))
        .reporting("ошибка ввода-вывода при чтении файла /proc/self/mem")
        .on({"a", "/proc/self/mem"}),
    // Deleted while running: the end of its first cycle cannot open it again.
    WayOut("FileGone", [](PtySession&, bool) { std::remove(goneFile().c_str()); }, exited(ENOENT))
        .reporting(kGoneReport.c_str())
        .reading([] {
            std::FILE* f = std::fopen(goneFile().c_str(), "w");
            if (f) {
                std::fputs("gone\r\n", f);
                std::fclose(f);
            }
            return goneFile();
        }),
    // One write to the terminal fails with EIO (a helper preloaded into
    // zolt fails it once the flag file appears).
    WayOut("FailedWrite", [](PtySession& t, bool) {
             std::FILE* f = std::fopen(failWriteFlag().c_str(), "w");
             if (f) std::fclose(f);
             t.send("1");  // something new to draw, so that a frame is written
         },
     exited(EIO))
        .reporting("запись на терминал не удалась")
        .preloading(ZOLT_FAILING_WRITE),
};

void PrintTo(const WayOut& w, std::ostream* os) { *os << w.name; }

PtyOptions optionsFor(const WayOut& way) {
    std::remove(failWriteFlag().c_str());
    PtyOptions o;
    o.args = way.args;
    o.preload = way.preload;
    if (way.makeFile) o.args = {"a", way.makeFile()};
    if (!way.preload.empty()) o.env.push_back("ZOLT_TEST_FAIL_WRITE=" + failWriteFlag());
    return o;
}

class WaysOut : public ::testing::TestWithParam<std::tuple<WayOut, bool>> {};

TEST_P(WaysOut, RestoreTheTerminalAndSayHowItEnded) {
    const auto& [way, kitty] = GetParam();
    PtyOptions o = optionsFor(way);
    o.kitty = kitty;
    PtySession t(o);
    if (way.waitForPicture) {
        ASSERT_TRUE(t.waitForPicture()) << t.stderrText();
        if (kitty) {
            ASSERT_TRUE(t.waitForOutput("\x1b[>15u")) << "the protocol was not pushed";
        }
    }
    way.act(t, kitty);
    expectEnd(t, way.status);
    EXPECT_NE(t.stderrText().find(way.report), std::string::npos) << t.stderrText();
    if (way.report[0] == '\0') {
        EXPECT_EQ(t.stderrText(), "");
    }
    std::remove(failWriteFlag().c_str());
    std::remove(goneFile().c_str());
}

INSTANTIATE_TEST_SUITE_P(All, WaysOut, ::testing::Combine(::testing::ValuesIn(kWaysOut), ::testing::Bool()),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param).name) +
                                    (std::get<1>(info.param) ? "_kitty" : "_legacy");
                         });

// Most terminals open at 80x24. One that takes the window operation that
// sets its size grows to the picture's at the start, and every way out
// gives it back the size it had.
TEST(WaysOutSize, ATerminalThatGrewGetsItsSizeBackAtEveryEnd) {
    for (const WayOut& way : kWaysOut) {
        SCOPED_TRACE(way.name);
        PtyOptions o = optionsFor(way);
        o.rows = 24;
        o.honoursResize = true;
        PtySession t(o);
        if (way.waitForPicture) {
            ASSERT_TRUE(t.waitForPicture()) << t.stderrText();
            EXPECT_EQ(t.size(), std::make_pair(80, 25));
        }
        way.act(t, false);
        expectEnd(t, way.status);  // the size too
        if (way.waitForPicture) {
            EXPECT_NE(t.output().find("\x1b[8;24;80t", t.output().find("\x1b[8;25;80t")), std::string::npos);
        }
    }
    std::remove(failWriteFlag().c_str());
}

// A terminal may grow only after the program has ended; the size is given
// back all the same, and the terminal carries out both in order.
TEST(WaysOutSize, AnEndBeforeTheTerminalGrewStillGivesTheSizeBack) {
    PtyOptions o;
    o.rows = 24;
    o.honoursResize = true;
    o.resizeDelayMs = 300;
    PtySession t(o);
    ASSERT_TRUE(t.waitForOutput("\x1b[8;25;80t")) << t.stderrText();
    ::kill(t.pid(), SIGTERM);
    ASSERT_TRUE(t.waitExit().has_value());
    ASSERT_TRUE(t.waitFor([&] { return t.resizesDone() == 2; })) << t.output();
    expectEnd(t, killedBy(SIGTERM));  // at 80x24 again
}

// Whatever modes the user's terminal had, those come back, not some sane
// default: the ends that restore them in different places.
TEST(WaysOutModes, UnusualModesComeBackExactly) {
    const struct {
        const char* name;
        std::function<void(termios&)> modes;
    } cases[] = {
        {"no echo, as at a password prompt", [](termios& t) { t.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHOE | ECHOK); }},
        {"raw already", [](termios& t) { cfmakeraw(&t); }},
        {"odd control characters and timing",
         [](termios& t) {
             t.c_cc[VERASE] = 0x08;
             t.c_cc[VEOF] = 0x02;
             t.c_cc[VMIN] = 0;
             t.c_cc[VTIME] = 5;
             t.c_iflag |= IXANY | IMAXBEL;
             t.c_iflag &= ~static_cast<tcflag_t>(ICRNL);
         }},
        {"no output processing", [](termios& t) { t.c_oflag &= ~static_cast<tcflag_t>(OPOST); }},
    };
    const struct {
        const char* how;
        std::function<void(PtySession&)> act;
        Status status;
    } ends[] = {
        {"Esc", [](PtySession& t) { t.send("\x1b"); }, exited(0)},
        {"SIGTERM", [](PtySession& t) { ::kill(t.pid(), SIGTERM); }, killedBy(SIGTERM)},
        {"SIGSEGV", [](PtySession& t) { ::kill(t.pid(), SIGSEGV); }, killedBy(SIGSEGV)},
    };
    for (const auto& c : cases) {
        for (const auto& e : ends) {
            SCOPED_TRACE(std::string(c.name) + ", " + e.how);
            PtyOptions o;
            o.modes = c.modes;
            PtySession t(o);
            ASSERT_TRUE(t.waitForPicture()) << t.stderrText();
            e.act(t);
            expectEnd(t, e.status);
        }
    }
}

// A kitty key event cut in two by the reads is still the key: Ctrl+C ends
// the run as SIGINT.
TEST(WaysOutSplit, KittyCtrlCSplitAcrossReadsStillInterrupts) {
    PtyOptions o;
    o.kitty = true;
    PtySession t(o);
    ASSERT_TRUE(t.waitForPicture()) << t.stderrText();
    ASSERT_TRUE(t.waitForOutput("\x1b[>15u"));
    t.send("\x1b[99;");
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    t.send("5u");
    expectEnd(t, killedBy(SIGINT), 5);
}

// Closing the master ends the run from two sides at once: SIGHUP reaches the
// signal thread while the keyboard thread reads the end of its input (and
// the display's next write may fail). Neither end may wait for the other, and
// whichever comes first, the program ends as hung up. Fifty hang-ups, since
// the order is chance.
TEST(WaysOutHangUp, TheTerminalClosedUnderTheProgramEndsItAtOnce) {
    for (int round = 0; round < 50; ++round) {
        const bool kitty = round % 2 == 1;
        SCOPED_TRACE(std::string(kitty ? "kitty" : "legacy") + ", round " + std::to_string(round));
        PtyOptions o;
        o.kitty = kitty;
        PtySession t(o);
        ASSERT_TRUE(t.waitForPicture()) << t.stderrText();
        t.closeMaster();
        // The modes and bytes went with the terminal; what is left to see is
        // that it ends at once, as hung up.
        const auto s = t.waitExit(5);
        ASSERT_TRUE(s.has_value()) << "still running";
        EXPECT_EQ(describe(*s), describe(killedBy(SIGHUP)));
        EXPECT_EQ(t.stderrText(), "");
        if (::testing::Test::HasFailure()) return;
    }
}

TEST(WaysOutStartUp, FailuresLeaveTheTerminalUntouched) {
    const struct {
        const char* name;
        std::vector<std::string> args;
        std::vector<std::string> env;
        std::string key;  // ends the wait, if there is one
        Status status;
        const char* message;  // on standard output or error
    } cases[] = {
        {"no arguments", {}, {}, "x", exited(1), "Ошибка! Правильный формат командной строки"},
        {"bad header position", {"c", "threads.txt"}, {}, "\x1b[A", exited(1), "Неправильное положение заголовка!"},
        {"missing file", {"a", "no-such-file.txt"}, {}, "typed\r", exited(1), "Ошибка при открытии файла no-such-file.txt"},
        {"a folder", {"b", "."}, {}, "\r", exited(1), "Ошибка при открытии файла ."},
        {"Ctrl-C at the key wait", {"c", "threads.txt"}, {}, "\x03", killedBy(SIGINT), "Неправильное положение"},
        {"bad time scale", {"a", "threads.txt"}, {"ZOLT_TIME_SCALE=0"}, "", exited(2), "ZOLT_TIME_SCALE"},
        {"bad sound setting", {"a", "threads.txt"}, {"ZOLT_AUDIO=bogus"}, "", exited(2), "ZOLT_AUDIO"},
        {"trace file cannot be created", {"a", "threads.txt"}, {"ZOLT_TRACE=/nonexistent/trace.json"}, "", exited(2),
         "ZOLT_TRACE: cannot create the trace file '/nonexistent/trace.json'"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PtyOptions o;
        o.args = c.args;
        o.env = c.env;
        PtySession t(o);
        if (!c.key.empty()) {
            ASSERT_TRUE(t.waitForOutput(c.message)) << t.output();
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            EXPECT_TRUE(t.running()) << "ended without waiting";
            t.send(c.key);
        }
        expectEnd(t, c.status, 10);
        const std::string all = t.output() + t.stderrText();
        EXPECT_NE(all.find(c.message), std::string::npos) << all;
        // Only the message: the screen never came up.
        EXPECT_EQ(t.output().find('\x1b'), std::string::npos) << t.output();
    }
}

// A job of a shell that does job control, so that a stop stops it.
PtyOptions asJob() {
    PtyOptions o;
    o.jobControlShell = true;
    return o;
}

// The stop is asked for with kill, as a shell's job control or a user's
// `kill -TSTP` does.
TEST(WaysOutStop, StoppedTheTerminalIsBackAsItWas) {
    ptytest::withEachKeyboard([](PtySession& t, bool kitty) {
        ::kill(t.pid(), SIGTSTP);
        ASSERT_TRUE(t.waitStopped()) << "did not stop";
        // Meanwhile the terminal is the shell's again, exactly as it was.
        expectTerminalBack(t);
        EXPECT_EQ(t.output().rfind("\x1b[>15u"), t.output().find("\x1b[>15u")) << "pushed again while stopped";
        const std::size_t mark = t.outputSize();
        ::kill(t.pid(), SIGCONT);
        ASSERT_TRUE(t.waitFor([&] { return t.output().find("\x1b[2J", mark) != std::string::npos; }));
        // The protocol is pushed again only now.
        if (kitty) {
            EXPECT_NE(t.output().find("\x1b[>15u", mark), std::string::npos);
        }
        t.send(escKey(kitty));
        expectEnd(t, exited(0));
    }, asJob());
}

TEST(WaysOutStop, ContinuedItRedrawsAllAndTheRunGoesOn) {
    ptytest::withEachKeyboard([](PtySession& t, bool kitty) {
        const termios raw = t.modesNow();
        EXPECT_FALSE(raw.c_lflag & (ICANON | ECHO));
        ::kill(t.pid(), SIGTSTP);
        ASSERT_TRUE(t.waitStopped()) << "did not stop";
        // What a shell does while the job is stopped: its own modes, a clear
        // screen.
        t.actAsShell("\x1b[0m\x1b[2J\x1b[H$ fg\n");

        const std::size_t mark = t.outputSize();
        ::kill(t.pid(), SIGCONT);
        // A full repaint from a cleared terminal, raw modes again.
        ASSERT_TRUE(t.waitForPicture());
        ASSERT_TRUE(t.waitFor([&] { return t.outputSize() > mark + 2000; }));
        const std::string after = t.output().substr(mark);
        EXPECT_NE(after.find("\x1b[2J"), std::string::npos);
        EXPECT_TRUE(ptytest::sameModes(t.modesNow(), raw)) << ptytest::describeModes(t.modesNow());

        // The run goes on where it was: the header keeps moving.
        const std::string header = t.screenRow(0);
        EXPECT_TRUE(t.waitFor([&] { return t.screenRow(0) != header; }, 5)) << "the header stands still";

        t.send(escKey(kitty));
        expectEnd(t, exited(0));
    }, asJob());
}

}  // namespace
