// zolt in a real terminal (tmux): the picture, the keys, the header, every
// way out and the terminal modes afterwards.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <cerrno>
#include <fstream>
#include <sys/wait.h>

#include "tmux_session.h"

namespace {

using e2e::runZolt;
using e2e::TmuxSession;

// Parts of the picture that do not change while the program runs: whole
// rows, and rows that hold a fixed part beside a panel's changing content.
const std::vector<std::pair<int, std::string>> kFixedRows = {
    {2, " ┌──────────────Процесс 1────────────────┐ ┌────────Состояния потоков─────────┐"},
    {24, " └───────────────────────────────────────┘  Esc - выход"},
};
// Row numbers count from 1, as on the screen; pictureShown subtracts 1 to index the rows.
const std::vector<std::pair<int, std::string>> kFixedParts = {
    {3, "│I Заголовок :"},
    {9, "│ └──────────────────────────────────┘"},
    {11, "│ ┌───Время (уменьшить/увеличить)────┐"},
    {14, " ┌──────────────Процесс 2────────────────┐ │5/6 Производитель 2:"},
    {20, "│ ┌──────Заполненность буферов───────┐"},
    {22, "│ │Буфер 2:"},
};

// Strips spaces but not newlines, so a captured text that holds just a line end still differs from
// an empty one.
std::string rtrim(std::string s) {
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}

// Takes one snapshot and compares the fixed rows whole and the fixed parts as substrings. A
// half-drawn picture gives false, so it can be polled through waitFor.
bool pictureShown(TmuxSession& t) {
    const auto rows = t.rows();
    // Row 24 is the last one looked up below, so fewer rows would be read out of range.
    if (rows.size() < 24) return false;
    for (const auto& [n, text] : kFixedRows)
        if (rtrim(rows[n - 1]) != text) return false;
    for (const auto& [n, text] : kFixedParts)
        if (rows[n - 1].find(text) == std::string::npos) return false;
    return true;
}

// Gives the place of the header word in the row as a byte offset, not a screen column, or -1 if it
// is not there. That is enough to tell whether the word is present and whether it moved.
int headerColumn(TmuxSession& t, int row) {
    const std::string r = t.row(row);
    const auto at = r.find("Варнибулок");
    return at == std::string::npos ? -1 : static_cast<int>(at);
}

// Compares the terminal settings noted before and after the run, so call it once the program has
// ended.
void expectTerminalRestored(TmuxSession& t) {
    // This comes first because two notes that are both absent would compare equal below.
    ASSERT_TRUE(t.note("stty-after").has_value());
    EXPECT_EQ(t.note("stty-before"), t.note("stty-after"));
    const auto c = t.cursor();
    EXPECT_TRUE(c.visible);
}

// Tells a note that does not exist, "(none)", from standard error that was captured and stayed
// empty.
std::string stderrOf(TmuxSession& t) { return t.note("stderr").value_or("(none)"); }

const std::string kSample = "threads.txt";
const std::string kFast = "ZOLT_TIME_SCALE=50";

TEST(TerminalRun, PictureAtTopLeftKeysActAndEscLeavesIt) {
    // The second size is larger than the picture, which shows that it stays in the top left corner
    // and is not centred or stretched.
    for (const auto& [w, h] : {std::pair{80, 25}, std::pair{120, 40}}) {
        SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h));
        TmuxSession t(w, h, runZolt({"a", kSample}, kFast));
        ASSERT_TRUE(t.waitFor([&] { return pictureShown(t); })) << stderrOf(t);
        // Runs for the taller terminal alone, over rows 26 to 40; at height 25 the loop has no
        // turn.
        for (int r = 26; r <= h; ++r) EXPECT_EQ(rtrim(t.row(r)), "") << "row " << r;

        // The header moves along row 1.
        int first = -1;
        // The condition also stores the offset it found, which gives the next wait a starting
        // point to compare with.
        ASSERT_TRUE(t.waitFor([&] { return (first = headerColumn(t, 1)) >= 0; }));
        EXPECT_TRUE(t.waitFor([&] { const int c = headerColumn(t, 1); return c >= 0 && c != first; }));

        // Keys by position, on either layout, shifted or not; each waits for
        // its effect before the next goes.
        const struct {
            const char* key;
            int row;
            const char* shows;
        } steps[] = {
            {"1", 12, "1/2 Производитель 1: 29"},
            {"2", 12, "1/2 Производитель 1: 30"},
            {"@", 12, "1/2 Производитель 1: 31"},
            {"!", 12, "1/2 Производитель 1: 30"},
            {"8", 15, "7/8 Потребитель 2:   31"},
            {"0", 16, "9/0 Скор. заголовка: 7"},
            {"r", 17, "E/R Скор. изм. муз.: 6"},
            {"У", 17, "E/R Скор. изм. муз.: 5"},
            {"ш", 3, "I Заголовок :        Остановлен"},
            {"I", 3, "I Заголовок :        Активен"},
            {"щ", 4, "O Музыка :           Остановлен"},
            {"o", 4, "O Музыка :           Активен"},
        };
        // The order matters, because the values build on each other: producer 1 goes from 30 to
        // 29, 30, 31 and back to 30, and the E/R speed rises to 6 before У lowers it to 5.
        for (const auto& s : steps) {
            SCOPED_TRACE(s.key);
            // With true the text is typed as characters; without it tmux reads names such as Up or
            // Escape as keys.
            t.keys({s.key}, true);
            EXPECT_TRUE(t.waitFor([&] { return t.row(s.row).find(s.shows) != std::string::npos; }))
                << t.row(s.row);
        }
        // A key without a function, an arrow, changes nothing and ends nothing.
        t.keys({"Up"});
        const auto before = t.rows();
        ASSERT_TRUE(pictureShown(t));

        t.keys({"Escape"});
        ASSERT_TRUE(t.waitFor([&] { return t.exitStatus().has_value(); })) << stderrOf(t);
        EXPECT_EQ(t.exitStatus(), 0) << stderrOf(t);
        // The last picture stays on the screen after the program has gone.
        EXPECT_TRUE(pictureShown(t));
        const auto c = t.cursor();
        EXPECT_EQ(c.x, 0);
        // The same place at both sizes: the cursor goes below the picture, not to the bottom of
        // the taller terminal.
        EXPECT_EQ(c.y, 24);
        expectTerminalRestored(t);
        EXPECT_EQ(rtrim(stderrOf(t)), "");
    }
}

// The capital letter is accepted as well as b, and the header must then be absent from the top
// row.
TEST(TerminalRun, HeaderOnTheBottomRowForB) {
    TmuxSession t(80, 25, runZolt({"B", kSample}, kFast));
    ASSERT_TRUE(t.waitFor([&] { return headerColumn(t, 25) >= 0; })) << stderrOf(t);
    EXPECT_EQ(headerColumn(t, 1), -1);
    t.keys({"C-c"});
    ASSERT_TRUE(t.waitFor([&] { return t.exitStatus().has_value(); }));
}

// Two of the cases carry more than one fault and so fix the order of the checks. An extra argument
// gives the usage message, and "c" with a file that does not exist gives the position message, so
// the position is judged before the file is opened.
TEST(TerminalRun, StartUpFailuresWaitThenEndWithTheirCodes) {
    const std::filesystem::path missing = std::filesystem::temp_directory_path() / "zolt-no-such-file.txt";
    const struct {
        std::vector<std::string> args;
        std::string line;                 // the message line, as the terminal shows it
        // One key ends the wait after a usage or position message. After a failure to open the
        // file the answer ends with Enter, in one case after some typed text.
        std::vector<std::string> answer;  // what the user types to end the wait
        // True types the answer as text, false sends it by tmux key name, as Up, F1 and Enter
        // need.
        bool literal;
        int status;
    } cases[] = {
        {{}, "Ошибка! Правильный формат командной строки: ZOLT.exe Положение заголовка(a - вверху, b - внизу) "
             "Имя файла с текстом",
         {"x"}, true, 1},
        {{"a", kSample, "extra"}, "Ошибка! Правильный формат командной строки:", {"Up"}, false, 1},
        {{"c", missing.string()}, "Неправильное положение заголовка!", {"F1"}, false, 1},
        {{"ab", kSample}, "Неправильное положение заголовка!", {"q"}, true, 1},
        {{"а", kSample}, "Неправильное положение заголовка!", {"q"}, true, 1},  // Cyrillic а
        {{"a", missing.string()}, "Ошибка при открытии файла " + missing.string(), {"typed", "Enter"}, false, 1},
        {{"b", "/tmp"}, "Ошибка при открытии файла /tmp", {"Enter"}, false, 1},
        {{"A", "имя\x1b]0;title\x07.txt"}, "Ошибка при открытии файла имя^[]0;title^G.txt", {"Enter"}, false, 1},
        {{"a", "\xff\xfe.txt"}, "Ошибка при открытии файла \\xFF\\xFE.txt", {"Enter"}, false, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        // At 140 columns the full usage message, longer than 80 characters, still fits on one row.
        // The echo puts a line above it, so the message must start on row 2.
        TmuxSession t(140, 25, "echo before\n" + runZolt(c.args));
        // The line comes below what was there; nothing is cleared.
        ASSERT_TRUE(t.waitFor([&] { return t.row(2).find(c.line) == 0; })) << t.row(2);
        EXPECT_EQ(t.row(1), "before");
        EXPECT_FALSE(t.exitStatus().has_value()) << "ended without waiting";
        t.keys(c.answer, c.literal);
        ASSERT_TRUE(t.waitFor([&] { return t.exitStatus().has_value(); }));
        EXPECT_EQ(t.exitStatus(), c.status);
        expectTerminalRestored(t);
        // One file name holds an escape sequence that sets the window title. It must be shown as
        // ^[ and ^G, and not acted on.
        EXPECT_NE(t.paneTitle(), "title");
    }
}

TEST(TerminalRun, RedirectedOutputTakesOnlyTheMessage) {
    // Standard output alone is redirected, into a note.
    TmuxSession t(80, 25, "echo before\n" + runZolt({"x", kSample}, "", "> \"$NOTES/out\""));
    // The comparison is exact, so an escape sequence written beside the message would fail it.
    ASSERT_TRUE(t.waitFor([&] { return t.note("out").value_or("") == "Неправильное положение заголовка!\n"; }));
    // The message went to the file, so the row below "before" stays blank.
    EXPECT_EQ(rtrim(t.row(2)), "");
    EXPECT_FALSE(t.exitStatus().has_value()) << "the key wait is still on the terminal";
    t.keys({"Escape"});
    ASSERT_TRUE(t.waitFor([&] { return t.exitStatus().has_value(); }));
    EXPECT_EQ(t.exitStatus(), 1);
    expectTerminalRestored(t);
}

TEST(TerminalRun, SignalsEndAtOnceAndRestoreTheTerminal) {
    const struct {
        std::string how;  // a key or a signal sent with kill
        // Death by a signal is reported the way a shell does it, as 128 plus its number: 130 for
        // SIGINT.
        int status;
    } cases[] = {
        {"C-c", 128 + SIGINT},
        {"C-\\", 128 + SIGQUIT},
        {"TERM", 128 + SIGTERM},
        {"HUP", 128 + SIGHUP},
        // A crash still puts the terminal back before the process dies of it.
        {"SEGV", 128 + SIGSEGV},
        {"ABRT", 128 + SIGABRT},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.how);
        TmuxSession t(80, 25, runZolt({"a", kSample}));
        ASSERT_TRUE(t.waitFor([&] { return pictureShown(t); })) << stderrOf(t);
        // Names that start with C- are typed at the terminal, so the signal arises there as it
        // does for a user; the others are sent straight to the process.
        if (c.how.rfind("C-", 0) == 0)
            t.keys({c.how});
        else
            ::kill(t.zoltPid(), c.how == "TERM" ? SIGTERM : c.how == "HUP" ? SIGHUP : c.how == "SEGV" ? SIGSEGV : SIGABRT);
        ASSERT_TRUE(t.waitFor([&] { return t.exitStatus().has_value(); })) << stderrOf(t);
        EXPECT_EQ(t.exitStatus(), c.status) << stderrOf(t);
        expectTerminalRestored(t);
    }
}

TEST(TerminalRun, CtrlCAtAStartUpWaitEndsWithTheTerminalAsItWas) {
    TmuxSession t(140, 25, runZolt({"x", kSample}));
    ASSERT_TRUE(t.waitForText("Неправильное положение заголовка!"));
    t.keys({"C-c"});
    ASSERT_TRUE(t.waitFor([&] { return t.exitStatus().has_value(); }));
    // The same message answered by a key ends with status 1, so 130 shows that Ctrl-C was not
    // taken as the awaited key.
    EXPECT_EQ(t.exitStatus(), 128 + SIGINT);
    expectTerminalRestored(t);
}

TEST(TerminalRun, TrueColourWhereTheTerminalSaysSo) {
    TmuxSession t(80, 25, runZolt({"a", kSample}, "COLORTERM=truecolor"));
    // The header: blue text on the cyan bar.
    const std::string blueOnCyan = "\x1b[38;2;0;0;170m";
    // Passing true keeps the colour codes in the rows. The text colour must be set at or before
    // the header word, while the background code may stand anywhere in the row.
    ASSERT_TRUE(t.waitFor([&] {
        const std::string r = t.rows(true).at(0);
        const auto at = r.find("Варнибулок");
        return at != std::string::npos && r.rfind(blueOnCyan, at) != std::string::npos &&
               r.find("\x1b[48;2;0;170;170m") != std::string::npos;
    })) << t.rows(true).at(0);
    t.keys({"C-c"});
    ASSERT_TRUE(t.waitFor([&] { return t.exitStatus().has_value(); }));
}

TEST(TerminalRun, SmallTerminalShowsANoticeUntilItGrows) {
    TmuxSession t(60, 20, runZolt({"a", kSample}, kFast));
    ASSERT_TRUE(t.waitForText("80×25")) << stderrOf(t);
    // The notice names the size that is needed and the size there is.
    EXPECT_TRUE(t.screenHas("60×20"));
    EXPECT_FALSE(t.screenHas("Процесс 1"));
    // There are now enough rows but too few columns, so the notice must stay and show the new
    // size.
    t.resize(70, 30);
    ASSERT_TRUE(t.waitForText("70×30"));
    // Exactly the needed size is enough for the picture.
    t.resize(80, 25);
    ASSERT_TRUE(t.waitFor([&] { return pictureShown(t); }));
    EXPECT_FALSE(t.screenHas("80×25"));
    // It went on running meanwhile: the buffers have filled and it ends as usual.
    t.keys({"Escape"});
    ASSERT_TRUE(t.waitFor([&] { return t.exitStatus().has_value(); }));
    EXPECT_EQ(t.exitStatus(), 0) << stderrOf(t);
    expectTerminalRestored(t);
}

TEST(TerminalRun, ControlBytesOfTheTextShowAsGlyphsAndChangeNothing) {
    // The process id keeps test processes that run at the same time from sharing the file.
    const auto file = std::filesystem::temp_directory_path() / ("zolt-e2e-esc-" + std::to_string(::getpid()));
    // The temporary stream closes at the end of the statement, so the text is complete on disk
    // before zolt starts. Acted on, its sequences would set the title, clear the screen, show the
    // cursor and switch to the alternate screen.
    std::ofstream(file) << "abc\x1b]0;HACKED\x07\x1b[2J\x1b[?25h\x1b[?1049hdef\r\n";
    TmuxSession t(80, 25, runZolt({"a", file.string()}, kFast));
    // A result of 1 means that the text follows one leading space directly. ESC is drawn as ← and
    // BEL as •, and the rest of each sequence as plain characters.
    ASSERT_TRUE(t.waitFor([&] { return t.row(3).find("│abc←]0;HACKED•←[2J←[?25h←[?1049hdef") == 1; }))
        << t.row(3) << stderrOf(t);
    // This check and the two below look for the effects the sequences would have had: a new title,
    // a cleared picture and a visible cursor.
    EXPECT_NE(t.paneTitle(), "HACKED");
    EXPECT_TRUE(pictureShown(t));
    EXPECT_FALSE(t.cursor().visible);
    t.keys({"C-c"});
    ASSERT_TRUE(t.waitFor([&] { return t.exitStatus().has_value(); }));
    std::filesystem::remove(file);
}

TEST(TerminalRun, AnInputOutputErrorWhileRunningEndsWithItsNumber) {
    // Opens as a file; its first read fails with EIO.
    TmuxSession t(80, 25, runZolt({"a", "/proc/self/mem"}, kFast));
    ASSERT_TRUE(t.waitFor([&] { return t.exitStatus().has_value(); })) << stderrOf(t);
    // The exit status is the error number itself, unlike the fixed 1 of the start-up failures.
    EXPECT_EQ(t.exitStatus(), EIO);
    EXPECT_NE(stderrOf(t).find("/proc/self/mem"), std::string::npos) << stderrOf(t);
    EXPECT_NE(stderrOf(t).find("ошибка ввода-вывода"), std::string::npos) << stderrOf(t);
    expectTerminalRestored(t);
}

TEST(TerminalRun, CtrlZStopsWithTheTerminalBackAndResumesWithAFullRedraw) {
    // Stopping and resuming needs a shell with job control, so an interactive bash runs in the
    // terminal and zolt is typed into it. Its start-up files are skipped to keep the prompt
    // predictable.
    TmuxSession t(80, 25, "exec bash --norc --noprofile -i\n");
    ASSERT_TRUE(t.waitFor([&] { return t.screenHas("$") || t.screenHas("#"); }));
    // The prompt is set to "$ " for root too, and the terminal settings are noted by hand before
    // zolt starts.
    t.keys({"PS1='$ '; cd " + std::string(ZOLT_SAMPLES_DIR) + "; stty -g > " + (t.notes() / "before").string() +
            "; ZOLT_AUDIO=none " + kFast + " " + e2e::shellQuote(ZOLT_BINARY) + " a " + kSample},
           true);
    t.keys({"Enter"});
    ASSERT_TRUE(t.waitFor([&] { return pictureShown(t); }));
    t.keys({"C-z"});
    ASSERT_TRUE(t.waitForText("Stopped"));
    EXPECT_TRUE(t.cursor().visible);
    // The screen is cleared before fg, so the picture can come back only if zolt draws all of it
    // again. The settings are noted while it is stopped.
    t.keys({"clear; stty -g > " + (t.notes() / "stopped").string() + "; fg"}, true);
    t.keys({"Enter"});
    ASSERT_TRUE(t.waitFor([&] { return t.note("stopped").has_value() && pictureShown(t); }));
    EXPECT_EQ(t.note("before"), t.note("stopped"));
    EXPECT_FALSE(t.cursor().visible);
    t.keys({"Escape"});
    // The shell lives on after zolt, so the cursor's return is taken as the sign that the program
    // has ended.
    ASSERT_TRUE(t.waitFor([&] { return t.cursor().visible; }));
    // The status of fg is that of the program it resumed, so $? here is zolt's.
    t.keys({"echo status=$? > " + (t.notes() / "status").string()}, true);
    t.keys({"Enter"});
    ASSERT_TRUE(t.waitFor([&] { return t.note("status").has_value(); }));
    EXPECT_EQ(t.note("status"), "status=0\n");
}

TEST(TerminalRun, AStartUpKeyWaitStillTakesOneKeyAfterCtrlZAndFg) {
    TmuxSession t(100, 25, "exec bash --norc --noprofile -i\n");
    ASSERT_TRUE(t.waitFor([&] { return t.screenHas("$") || t.screenHas("#"); }));
    t.keys({"PS1='$ '; ZOLT_AUDIO=none " + e2e::shellQuote(ZOLT_BINARY) + " x y"}, true);
    t.keys({"Enter"});
    ASSERT_TRUE(t.waitForText("Неправильное положение заголовка!"));
    t.keys({"C-z"});
    ASSERT_TRUE(t.waitForText("Stopped"));
    t.keys({"fg"}, true);
    t.keys({"Enter"});
    ASSERT_TRUE(t.waitFor([&] { return t.rows().size() > 4 && t.screenHas("$ fg"); }));
    // Enter is left out on purpose: after a stop and a resume the wait must still end on a single
    // key press.
    t.keys({"q"}, true);  // one key, no Enter
    // The prompt is back.
    ASSERT_TRUE(t.waitFor([&] {
        const auto rows = t.rows();
        // Goes up from the bottom to the lowest row with text, which must be the bare prompt.
        // Earlier prompts have a command behind them and so do not count.
        for (auto r = rows.rbegin(); r != rows.rend(); ++r)
            if (!rtrim(*r).empty()) return rtrim(*r) == "$";
        return false;
    }));
    t.keys({"echo status=$? > " + (t.notes() / "status").string()}, true);
    t.keys({"Enter"});
    ASSERT_TRUE(t.waitFor([&] { return t.note("status").has_value(); }));
    // The same status as for a wrong position without the stop in between.
    EXPECT_EQ(t.note("status"), "status=1\n");
}

// The command is built by hand because standard error must stay on the terminal. The inner sh
// writes its process id to the zpid note and then becomes zolt by exec, so the id stays right. The
// final sleep keeps the terminal open for the checks after the end.
TEST(TerminalRun, StandardErrorStaysOffThePictureAndComesAfterIt) {
    // Standard error on the terminal itself, as a user has it.
    TmuxSession t(80, 25,
                  "ZOLT_AUDIO=none " + kFast + " sh -c 'echo $$ > \"$0\"; exec \"$@\"' \"$NOTES/zpid\" " +
                      e2e::shellQuote(ZOLT_BINARY) + " a " + kSample +
                      "; echo $? > \"$NOTES/status\"; exec sleep 1000\n");
    ASSERT_TRUE(t.waitFor([&] { return pictureShown(t) && t.zoltPid() > 0; }));
    {
        // Opens what the running program has as its descriptor 2, so the message goes where its
        // own errors would. The block closes the stream, so the message is written out before the
        // key is sent.
        std::ofstream err("/proc/" + std::to_string(t.zoltPid()) + "/fd/2");
        err << "a message on standard error\n";
    }
    // The quantum's change to 29 proves that a frame was drawn after the message, so its absence
    // from the screen means something.
    t.keys({"1"}, true);  // a frame after the message
    ASSERT_TRUE(t.waitFor([&] { return t.row(12).find("Производитель 1: 29") != std::string::npos; }));
    EXPECT_FALSE(t.screenHas("a message on standard error"));
    EXPECT_TRUE(pictureShown(t));
    t.keys({"Escape"});
    ASSERT_TRUE(t.waitFor([&] { return t.exitStatus().has_value(); }));
    EXPECT_EQ(t.exitStatus(), 0);
    // What was held back during the picture must appear after the end and not be lost.
    EXPECT_TRUE(t.waitForText("a message on standard error"));
}

TEST(TerminalRun, ClosingTheTerminalEndsTheProgram) {
    // Repeated: the hang-up reaches the program both as a signal and as failing
    // reads and writes, in any order.
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        TmuxSession t(80, 25, runZolt({"a", kSample}));
        ASSERT_TRUE(t.waitFor([&] { return pictureShown(t) && t.zoltPid() > 0; }));
        // Read while the program is sure to run, for use after the terminal has gone.
        const pid_t pid = t.zoltPid();
        t.closeTerminal();
        // Gone, or a zombie that its new parent has not reaped yet.
        const auto ended = [&] {
            // No stat entry means that the process is gone. Otherwise a line such as "123 (zolt) Z
            // 1" has the state letter two places after the closing bracket. The last bracket is
            // looked for, since the program's name may hold one itself.
            std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
            std::string line;
            if (!std::getline(stat, line)) return true;
            const auto close = line.rfind(')');
            return close != std::string::npos && close + 2 < line.size() && line[close + 2] == 'Z';
        };
        EXPECT_TRUE(t.waitFor(ended, std::chrono::seconds(10))) << "still running";
        // This also demands that the note exists, as an absent one would read "(none)".
        EXPECT_EQ(stderrOf(t), "");
    }
}

TEST(NoTerminal, SaysSoAndEndsAtOnce) {
    // setsid takes the controlling terminal away, and the redirections leave none on the standard
    // streams. If the program hung, timeout would end it with status 124, which differs from the 2
    // expected here.
    const std::string cmd = "cd " + e2e::shellQuote(ZOLT_SAMPLES_DIR) + " && timeout 20 setsid -w " +
                            e2e::shellQuote(ZOLT_BINARY) + " a threads.txt </dev/null >/dev/null 2>&1";
    const int status = std::system(cmd.c_str());
    // system() returns a wait status, so the exit code can be taken from it only after this check.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 2);
}

}  // namespace
