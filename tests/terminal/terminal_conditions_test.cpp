// zolt on awkward terminals: standard streams elsewhere, no controlling
// terminal, very small and very large sizes, a storm of resizes, unknown or
// dumb TERM, no UTF-8 locale. It runs or says why not; it never crashes,
// spins, or lets a byte of the page reach the terminal as a control.
#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <string_view>
#include <thread>

#include "pty_session.h"

namespace {

using ptytest::PtyOptions;
using ptytest::PtySession;
using ptytest::Status;

// A text file of every byte value, so that each one reaches the page; Ctrl-Z
// (the end of a text file) comes last.
const std::string& everyByteFile() {
    static const std::string path = [] {
        const std::string p = "/tmp/zolt-terminal-every-byte-" + std::to_string(::getpid()) + ".txt";
        std::ofstream f(p, std::ios::binary);
        for (int round = 0; round < 3; ++round)
            for (int b = 0; b < 256; ++b)
                if (b != 0x1A) f.put(static_cast<char>(b));
        f.put('\x1a');
        return p;
    }();
    return path;
}

struct RemoveFile : ::testing::Environment {
    void TearDown() override { std::remove(everyByteFile().c_str()); }
};
const auto* const kCleanUp = ::testing::AddGlobalTestEnvironment(new RemoveFile);

void expectCleanEnd(PtySession& t, int code = 0) { ptytest::expectEnd(t, ptytest::exited(code)); }

#if defined(__SANITIZE_THREAD__)
constexpr bool kThreadSanitizer = true;
#elif defined(__has_feature)
constexpr bool kThreadSanitizer = __has_feature(thread_sanitizer);
#else
constexpr bool kThreadSanitizer = false;
#endif

// Running, and not spinning: over half a second it uses well under a core.
// Under ThreadSanitizer the fast clock alone takes most of a core, so the
// figure says nothing there; the other builds check it.
void expectCalm(PtySession& t) {
    const double before = t.cpuSeconds();
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    EXPECT_TRUE(t.running());
    if (!kThreadSanitizer) {
        EXPECT_LT(t.cpuSeconds() - before, 0.35) << "busy while it should wait";
    }
}

TEST(TerminalConditions, StandardStreamsElsewhereStillRunOnTheTerminal) {
    const struct {
        const char* name;
        bool stdinNull, stdoutFile;
    } cases[] = {{"stdout to a file", false, true}, {"stdin from /dev/null", true, false}, {"both", true, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PtyOptions o;
        o.stdinNull = c.stdinNull;
        o.stdoutFile = c.stdoutFile;
        o.args = {"a", everyByteFile()};
        PtySession t(o);
        ASSERT_TRUE(t.waitForPicture()) << t.stderrText();
        expectCalm(t);
        t.send("\x1b");
        expectCleanEnd(t);
        if (c.stdoutFile) {
            EXPECT_EQ(t.stdoutText(), "");
        }
    }
}

// Started with standard streams closed (`2>&-`, or by a tool that closes
// them): the terminal the program opens for itself must not take their place.
void runWithClosed(const std::vector<int>& closed) {
    PtyOptions o;
    o.closed = closed;
    PtySession t(o);
    ASSERT_TRUE(t.waitForPicture());
    expectCalm(t);
    t.send("\x1b");
    expectCleanEnd(t);
}

TEST(TerminalConditions, ClosedStandardStreamsStillRun) {
    for (const auto& closed : std::vector<std::vector<int>>{{0}, {1}, {0, 1}, {0, 2}, {1, 2}, {0, 1, 2}}) {
        SCOPED_TRACE("closed: " + ::testing::PrintToString(closed));
        runWithClosed(closed);
    }
}

TEST(TerminalConditions, ClosedStandardErrorStillRuns) {
    runWithClosed({2});
}

TEST(TerminalConditions, AMissingFileWithStdinAtItsEndDoesNotWait) {
    PtyOptions o;
    o.stdinNull = true;
    o.args = {"a", "no-such-file.txt"};
    PtySession t(o);
    expectCleanEnd(t, 1);
    EXPECT_NE(t.output().find("Ошибка при открытии файла no-such-file.txt"), std::string::npos) << t.output();
}

TEST(TerminalConditions, WithoutAControllingTerminalItSaysSoAndEnds) {
    for (bool stderrOnTheTerminal : {false, true}) {
        SCOPED_TRACE(stderrOnTheTerminal ? "standard streams on a terminal that is not its own" : "stderr to a file");
        PtyOptions o;
        o.controllingTerminal = false;
        o.stderrToTerminal = stderrOnTheTerminal;
        PtySession t(o);
        const auto s = t.waitExit(10);
        ASSERT_TRUE(s.has_value()) << "still running";
        EXPECT_EQ(describe(*s), "exit 2");
        const std::string said = stderrOnTheTerminal ? t.output() : t.stderrText();
        EXPECT_NE(said.find("zolt: "), std::string::npos) << said;
        EXPECT_NE(said.find("/dev/tty"), std::string::npos) << said;
        EXPECT_TRUE(ptytest::sameModes(t.modesNow(), t.modesBefore()));
        EXPECT_EQ(t.output().find('\x1b'), std::string::npos) << "drew on a terminal that is not its own";
    }
}

TEST(TerminalConditions, TinyTerminalShowsTheNoticeInsideIt) {
    PtyOptions o;
    o.cols = 20;
    o.rows = 5;
    o.emulatorCols = 100;  // to see anything drawn beyond the 20x5 cells
    o.emulatorRows = 30;
    o.args = {"a", everyByteFile()};
    PtySession t(o);
    ASSERT_TRUE(t.waitFor([&] { return t.screenHas("20×5"); })) << t.stderrText();
    expectCalm(t);
    t.withEmulator([](const ptytest::Emulator& e) {
        for (int r = 0; r < e.rows(); ++r)
            for (int c = 0; c < e.cols(); ++c)
                if (r >= 5 || c >= 20) {
                    const VTermScreenCell cell = e.cell(r, c);
                    ASSERT_TRUE(cell.chars[0] == 0 || cell.chars[0] == ' ')
                        << "drawn outside the terminal at row " << r + 1 << " column " << c + 1;
                }
    });
    t.send("\x1b");
    expectCleanEnd(t);
}

TEST(TerminalConditions, HugeTerminalHasThePictureTopLeftAndNothingElse) {
    PtyOptions o;
    o.cols = 300;
    o.rows = 100;
    o.args = {"a", everyByteFile()};
    PtySession t(o);
    ASSERT_TRUE(t.waitForPicture()) << t.stderrText();
    expectCalm(t);
    t.withEmulator([](const ptytest::Emulator& e) {
        for (int r = 0; r < e.rows(); ++r) {
            const std::string row = e.row(r);
            if (r >= 25) {
                ASSERT_EQ(row.find_first_not_of(' '), std::string::npos) << "row " << r + 1;
            } else {
                for (int c = 80; c < e.cols(); ++c) {
                    const VTermScreenCell cell = e.cell(r, c);
                    ASSERT_TRUE(cell.chars[0] == 0 || cell.chars[0] == ' ') << "row " << r + 1 << " column " << c + 1;
                }
            }
        }
    });
    t.send("\x1b");
    expectCleanEnd(t);
}

// A terminal smaller than the picture at the start is asked to grow to it.
// One that does not keeps the notice, without a cursor, and has nothing to
// give back; one that does shows the picture and gets its size back at the
// end.
TEST(TerminalConditions, ATooSmallTerminalIsAskedToGrow) {
    const struct {
        int cols, rows;
        bool grows;
        const char* asked;
        const char* givenBack;
        const char* notice;
    } cases[] = {
        {80, 24, false, "\x1b[8;25;80t", nullptr, "80×24"},
        {71, 22, false, "\x1b[8;25;80t", nullptr, "71×22"},
        {100, 20, true, "\x1b[8;25;100t", "\x1b[8;20;100t", nullptr},
        {60, 30, true, "\x1b[8;30;80t", "\x1b[8;30;60t", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.cols) + "x" + std::to_string(c.rows) + (c.grows ? ", grows" : ""));
        PtyOptions o;
        o.cols = c.cols;
        o.rows = c.rows;
        o.honoursResize = c.grows;
        PtySession t(o);
        if (c.grows) {
            ASSERT_TRUE(t.waitForPicture()) << t.stderrText();
            EXPECT_FALSE(t.screenHas("80×25"));
        } else {
            ASSERT_TRUE(t.waitFor([&] { return t.screenHas(c.notice); })) << t.stderrText();
            t.withEmulator([](const ptytest::Emulator& e) { EXPECT_FALSE(e.cursorVisible); });
        }
        EXPECT_NE(t.output().find(c.asked), std::string::npos);
        t.send("\x1b");
        expectCleanEnd(t);  // with the size the terminal had
        if (c.givenBack) {
            EXPECT_NE(t.output().find(c.givenBack), std::string::npos);
        } else {
            EXPECT_EQ(t.output().find(c.asked), t.output().rfind("\x1b[8;")) << "asked once, nothing given back";
        }
    }
}

// Colours from what the terminal has, never bold for the bright ones where it
// has more than 8; and the header row holds only the header's letters,
// whatever the cells behind its cyan bar hold.
TEST(TerminalConditions, ColoursTheTerminalHasAndNothingHiddenSent) {
    const struct {
        const char* name;
        std::vector<std::string> env;
        const char* header;
        bool palette256;  // else the first 16
    } cases[] = {
        {"screen with an inherited COLORTERM", {"TERM=screen", "COLORTERM=truecolor", "STY=4242.pts-1.host"}, "a", false},
        {"xterm without COLORTERM", {"TERM=xterm"}, "b", true},
        {"xterm-256color with truecolour", {"COLORTERM=truecolor"}, "a", true},
    };
    constexpr std::string_view kHeader = "Варнибулок.Операционныесистемы";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PtyOptions o;
        o.env = c.env;
        o.args = {c.header, everyByteFile()};
        PtySession t(o);
        ASSERT_TRUE(t.waitForPicture()) << t.stderrText();
        const int row = c.header[0] == 'a' ? 0 : 24;
        // A few steps of the header: the characters it leaves behind are in
        // the cells now.
        for (int step = 0; step < 5; ++step) {
            const std::string before = t.screenRow(row);
            ASSERT_TRUE(t.waitFor([&] { return t.screenRow(row) != before; }, 5));
        }
        t.send("\x1b");
        expectCleanEnd(t);
        std::string letters = t.screenRow(row);
        std::erase(letters, ' ');
        EXPECT_EQ(letters.size(), kHeader.size());
        EXPECT_NE((std::string(kHeader) + std::string(kHeader)).find(letters), std::string::npos) << t.screenRow(row);
        const bool trueColour = c.env.size() == 1 && c.env[0] == "COLORTERM=truecolor";
        t.withEmulator([&](const ptytest::Emulator& e) {
            for (int r = 0; r < 25; ++r)
                for (int col = 0; col < 80; ++col) {
                    const VTermScreenCell cell = e.cell(r, col);
                    ASSERT_FALSE(cell.attrs.bold) << "row " << r + 1 << " column " << col + 1;
                    if (trueColour) {
                        ASSERT_TRUE(VTERM_COLOR_IS_RGB(&cell.fg) && VTERM_COLOR_IS_RGB(&cell.bg));
                        continue;
                    }
                    ASSERT_TRUE(VTERM_COLOR_IS_INDEXED(&cell.fg) && VTERM_COLOR_IS_INDEXED(&cell.bg))
                        << "row " << r + 1 << " column " << col + 1;
                    ASSERT_EQ(cell.fg.indexed.idx >= 16, c.palette256) << "row " << r + 1 << " column " << col + 1;
                    ASSERT_EQ(cell.bg.indexed.idx >= 16, c.palette256) << "row " << r + 1 << " column " << col + 1;
                }
        });
    }
}

TEST(TerminalConditions, FiftyResizesASecondThenThePictureAgain) {
    PtyOptions o;
    o.args = {"a", everyByteFile()};
    PtySession t(o);
    ASSERT_TRUE(t.waitForPicture()) << t.stderrText();
    const int sizes[][2] = {{120, 40}, {60, 20}, {300, 100}, {20, 5}, {81, 26}, {80, 25}, {1, 1}, {79, 25}};
    for (int i = 0; i < 100; ++i) {  // two seconds of it
        const auto& s = sizes[i % (sizeof sizes / sizeof *sizes)];
        t.resize(s[0], s[1]);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ASSERT_TRUE(t.running()) << describe(*t.waitExit(0)) << t.stderrText();
    t.resize(90, 30);
    ASSERT_TRUE(t.waitForPicture()) << t.screenRow(0);
    expectCalm(t);
    // The last repaint started from a cleared terminal.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    for (int r = 25; r < 30; ++r) EXPECT_EQ(t.screenRow(r).find_first_not_of(' '), std::string::npos) << "row " << r + 1;
    t.send("\x1b");
    expectCleanEnd(t);
}

// The program asks the terminal about its keyboard protocol at the start.
// Slow, late or missing answers change nothing but whether the protocol is
// used; a late answer is never taken for keys, and keys typed ahead of the
// answer are kept.
TEST(TerminalConditions, SlowLateOrMissingAnswersAreNeitherKeysNorLost) {
    const struct {
        const char* name;
        bool kitty, answers;
        int delayMs;
        bool pushed;  // the protocol is taken into use
    } cases[] = {
        {"no answer", false, false, 0, false},
        {"no answer from a kitty terminal", true, false, 0, false},
        {"slow answer", false, true, 150, false},
        {"slow kitty answer", true, true, 150, true},
        {"late answer", false, true, 700, false},
        {"late kitty answer", true, true, 700, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PtyOptions o;
        o.kitty = c.kitty;
        o.answers = c.answers;
        o.answerDelayMs = c.delayMs;
        PtySession t(o);
        // Typed ahead: stops producer 1.
        ASSERT_TRUE(t.waitForOutput("\x1b[c"));
        t.send("p");
        ASSERT_TRUE(t.waitForPicture()) << t.stderrText();
        // The key acts once the question is settled, by the answer or by the
        // time the program waits for one.
        EXPECT_TRUE(t.waitFor([&] { return t.screenRow(4).find("Остановлен") != std::string::npos; }, 5))
            << t.screenRow(4);
        std::this_thread::sleep_for(std::chrono::milliseconds(c.delayMs + 100));
        // The answers' digits did not reach the program as keys 1-0: every
        // quantum still at its first value.
        for (int row = 11; row <= 14; ++row) EXPECT_NE(t.screenRow(row).find(" 30 "), std::string::npos) << t.screenRow(row);
        EXPECT_EQ(t.output().find("\x1b[>15u") != std::string::npos, c.pushed);
        t.send(c.pushed ? "\x1b[27u" : "\x1b");
        expectCleanEnd(t);
    }
}

// What the terminal sends back to another program's questions (a setting,
// a colour, a graphics answer) and a kitty key without modifiers: no key
// acts, and no Ctrl-C ends the run.
TEST(TerminalConditions, ControlStringsFromTheTerminalAreNoKeys) {
    ptytest::withEachKeyboard([](PtySession& t, bool kitty) {
        t.send("\x1bP1$r0m\x1b\\");                  // DECRQSS: 1, 4, R, 0, M
        t.send("\x1b_Gi=31;OK\x1b\\");                // APC: I, 3, 1, O, K
        t.send("\x1b]11;rgb:0000/0000/0000\x07");      // OSC: 1, R, 0
        t.send("\x1bP" "2$r");                         // cut by a silence
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        t.send("5;6;7;8p\x1b\\");
        if (kitty) t.send("\x1b[99;0u\x1b[99;0:3u\x1b[27;0;99~");  // c with a modifier field of 0
        // Then one key that acts, to know that all before it has been read.
        t.send(kitty ? "\x1b[57u\x1b[57;1:3u" : "9");
        ASSERT_TRUE(t.waitFor([&] { return t.screenRow(15).find(" 5 ") != std::string::npos; }, 5)) << t.screenRow(15);
        for (int row = 11; row <= 14; ++row) EXPECT_NE(t.screenRow(row).find(" 30 "), std::string::npos) << t.screenRow(row);
        EXPECT_NE(t.screenRow(16).find(" 5 "), std::string::npos) << t.screenRow(16);
        for (int row = 2; row <= 7; ++row) EXPECT_EQ(t.screenRow(row).find("Остановлен"), std::string::npos) << t.screenRow(row);
        EXPECT_TRUE(t.running());
        t.send(kitty ? "\x1b[27u" : "\x1b");
        expectCleanEnd(t);
    });
}

TEST(TerminalConditions, AnyTermAndLocaleRunsOrSaysWhyNot) {
    const struct {
        const char* name;
        std::vector<std::string> env;
    } cases[] = {
        {"TERM unset", {"TERM="}},
        {"TERM=dumb", {"TERM=dumb"}},
        {"TERM unknown", {"TERM=no-such-terminal"}},
        {"TERM=linux", {"TERM=linux"}},
        {"TERM=vt100", {"TERM=vt100"}},
        {"truecolour", {"COLORTERM=truecolor"}},
        {"LANG=C", {"LANG=C"}},
        {"LC_ALL=C", {"LC_ALL=C"}},
        {"no locale at all", {"LANG="}},
        {"a locale that is not there", {"LANG=xx_YY.KOI8-R"}},
        {"dumb and no UTF-8", {"TERM=dumb", "LANG=C"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PtyOptions o;
        o.env = c.env;
        o.args = {"a", everyByteFile()};
        PtySession t(o);
        const bool ran = t.waitFor([&] { return t.pictureShown() || !t.running(); }) && t.running();
        if (ran) {
            expectCalm(t);
            t.send("\x1b");
            expectCleanEnd(t);
        } else {
            // It ended at once: then with a reason and a failure status.
            const auto s = t.waitExit(0);
            ASSERT_TRUE(s.has_value());
            EXPECT_TRUE(s->exited && s->code != 0) << describe(*s);
            EXPECT_NE(t.stderrText(), "");
            ptytest::expectTerminalBack(t);
        }
        // A start-up message in that locale: readable text, no control bytes.
        o.args = {"x", everyByteFile()};
        PtySession m(o);
        ASSERT_TRUE(m.waitFor([&] { return m.outputSize() > 0 || !m.running(); }));
        m.send("q");
        expectCleanEnd(m, 1);
    }
}

// The first byte of `text` that a terminal could take for a control, or
// empty: C0 but the line end, DEL, C1 encoded as UTF-8, and outside a UTF-8
// locale any byte 80h-9Fh.
std::string controlIn(const std::string& text, bool utf8) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        const auto next = i + 1 < text.size() ? static_cast<unsigned char>(text[i + 1]) : 0;
        if ((c < 0x20 && c != '\n') || c == 0x7F || (c == 0xC2 && next >= 0x80 && next < 0xA0) ||
            (!utf8 && c >= 0x80 && c < 0xA0))
            return "byte " + std::to_string(c) + " at " + std::to_string(i) + " of: " + text;
    }
    return "";
}

TEST(TerminalConditions, ValuesFromOutsideReachTheTerminalAsTextOnly) {
    const std::string dir = "/tmp/zolt-terminal-" + std::to_string(::getpid());
    const struct {
        const char* what;
        std::vector<std::string> env;
        std::string name;   // of the text file, made when `exists`
        bool exists;
        bool stderrSays;    // else standard output
        int status;
        std::string shown;  // part of what is said
    } cases[] = {
        {"a name with UTF-8 CSI, C locale", {"LANG=C"}, dir + "x\xc2\x9b" "2J", false, false, 1, "x\\xC2\\x9B2J"},
        {"a name with 8-bit CSI, C locale", {"LANG=C"}, dir + "x\x9b" "2J", false, false, 1, "x\\x9B2J"},
        {"a name with ESC, C locale", {"LANG=C"}, dir + "x\x1b[2J\x07", false, false, 1, "x^[[2J^G"},
        {"a name with UTF-8 CSI", {}, dir + "x\xc2\x9b" "2J", false, false, 1, "x\\xC2\\x9B2J"},
        {"a name with 8-bit CSI", {}, dir + "x\x9b" "2J\xe2\x84\x96", false, false, 1, "x\\x9B2J№"},
        // The report of a file gone while running names it.
        {"a gone file's report, C locale", {"LANG=C"}, dir + "y\xc2\x9d" "0;t\x07", true, true, ENOENT,
         "y\\xC2\\x9D0;t^G"},
        {"a gone file's report", {}, dir + "y\x9b" "2J", true, true, ENOENT, "y\\x9B2J"},
        {"ZOLT_AUDIO, C locale", {"LANG=C", "ZOLT_AUDIO=x\xc2\x9b" "2J"}, "threads.txt", true, true, 2,
         "x\\xC2\\x9B2J"},
        {"ZOLT_AUDIO", {"ZOLT_AUDIO=wav\x9b" "2J\x1b"}, "threads.txt", true, true, 2, "wav\\x9B2J^["},
        {"ZOLT_VOLUME", {"ZOLT_VOLUME=1\xc2\x85" "2"}, "threads.txt", true, true, 2, "1\\xC2\\x852"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.exists && c.name.front() == '/') std::ofstream(c.name) << "text\r\n";
        PtyOptions o;
        o.env = c.env;
        o.args = {"a", c.name};
        o.stdinNull = true;
        o.stdoutFile = true;
        PtySession t(o);
        if (c.exists && c.name.front() == '/') {
            ASSERT_TRUE(t.waitForPicture()) << t.stderrText();
            std::remove(c.name.c_str());
        }
        ptytest::expectEnd(t, ptytest::exited(c.status));
        const std::string said = c.stderrSays ? t.stderrText() : t.stdoutText();
        const bool utf8 = c.env.empty() || c.env[0] != "LANG=C";
        EXPECT_EQ(controlIn(said, utf8), "");
        EXPECT_NE(said.find(c.shown), std::string::npos) << said;
        EXPECT_EQ(controlIn(c.stderrSays ? t.stdoutText() : t.stderrText(), utf8), "");
        std::remove(c.name.c_str());
    }
}

}  // namespace
