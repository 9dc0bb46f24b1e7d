// zolt in a real terminal (tmux): the picture, the keys, the header, every
// way out and the terminal modes afterwards.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <cerrno>
#include <fstream>
#include <sys/types.h>

#include "read_file.h"
#include "run_process.h"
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
// Row numbers count from 1, as the user sees them, so they are reduced by one before indexing.
// Rows 1 and 25 are left out because the header can move along either.
const std::vector<std::pair<int, std::string>> kFixedParts = {
    {3, "│I Заголовок :"},
    {9, "│ └──────────────────────────────────┘"},
    {11, "│ ┌───Время (уменьшить/увеличить)────┐"},
    {14, " ┌──────────────Процесс 2────────────────┐ │5/6 Производитель 2:"},
    {20, "│ ┌──────Заполненность буферов───────┐"},
    {22, "│ │Буфер 2:"},
};

// Strips spaces and nothing else; a tab or a control byte at the end of a row still counts as a
// difference.
std::string rtrim(std::string s) {
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}

// Checks one snapshot, so that all the rows compared come from the same capture. It holds for
// either header position, and also after the program has ended, as long as its picture is still on
// the screen.
bool pictureShown(TmuxSession& t) {
    const auto rows = t.rows();
    // Row 24 is the highest one looked at below; a shorter capture would be indexed past its end.
    if (rows.size() < 24) return false;
    // Trimmed equality, not a search: in a terminal wider than 80 columns, text to the right of
    // the picture in these rows makes the check fail.
    for (const auto& [n, text] : kFixedRows)
        if (rtrim(rows[n - 1]) != text) return false;
    for (const auto& [n, text] : kFixedParts)
        if (rows[n - 1].find(text) == std::string::npos) return false;
    return true;
}

// The 0-based column where the header's first word starts, -1 while it is
// split.
int headerColumn(TmuxSession& t, int row) {
    const std::string r = t.row(row);
    const auto at = r.find("Варнибулок");
    if (at == std::string::npos) return -1;
    int col = 0;
    // find() gives a byte offset, but the column is wanted. Bytes of the form 10xxxxxx continue a
    // UTF-8 character and add nothing, so "сы" before the word is 4 bytes and 2 columns.
    for (std::size_t i = 0; i < at; ++i) col += (static_cast<unsigned char>(r[i]) & 0xC0) != 0x80;
    return col;
}

// Compares the modes noted before and after the run, so the callers first wait for the exit
// status. A fatal failure in here leaves this helper, not the calling test.
void expectTerminalRestored(TmuxSession& t) {
    // Two missing notes would compare equal in the next line, so the second one has to be there
    // first.
    ASSERT_TRUE(t.note("stty-after").has_value());
    EXPECT_EQ(t.note("stty-before"), t.note("stty-after"));
    const auto c = t.cursor();
    EXPECT_TRUE(c.visible);
}

// A missing note reads as "(none)", so a test that expects empty standard error also fails when
// nothing was captured.
std::string stderrOf(TmuxSession& t) { return t.note("stderr").value_or("(none)"); }

const std::string kSample = "threads.txt";
// Goes into shell command lines in front of the program, so it must stay a plain NAME=value word.
const std::string kFast = "ZOLT_TIME_SCALE=50";

// Runs once at the exact size of the picture and once in a larger terminal, where rows 26 to 40
// must stay blank.
TEST(TerminalRun, PictureAtTopLeftKeysActAndEscLeavesIt) {
    for (const auto& [w, h] : {std::pair{80, 25}, std::pair{120, 40}}) {
        SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h));
        TmuxSession t(w, h, runZolt({"a", kSample}, kFast));
        ASSERT_TRUE(t.waitFor([&] { return pictureShown(t); })) << stderrOf(t);
        for (int r = 26; r <= h; ++r) EXPECT_EQ(rtrim(t.row(r)), "") << "row " << r;

        // The header moves along row 1.
        int first = -1;
        // Waits for a moment when the word is whole; a start value of -1 would make its mere
        // reappearance look like a move.
        ASSERT_TRUE(t.waitFor([&] { return (first = headerColumn(t, 1)) >= 0; }));
        EXPECT_TRUE(t.waitFor([&] { const int c = headerColumn(t, 1); return c >= 0 && c != first; }));

        // Keys by position, on either layout, shifted or not; each waits for
        // its effect before the next goes.
        const struct {
            // The steps build on each other: row 12 starts at 30 and goes 29, 30, 31, 30. Each
            // expected text differs from what its row showed just before, so finding it proves
            // that this key acted. A step moved or removed changes the values that later steps on
            // that row must expect.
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
        for (const auto& s : steps) {
            SCOPED_TRACE(s.key);
            // The second argument sends the text as typed characters; without it, names such as
            // "Up" or "Escape" stand for keys.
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
        EXPECT_TRUE(pictureShown(t));
        const auto c = t.cursor();
        // The cursor position counts from 0: y 24 is row 25, directly below the bottom frame line
        // in row 24, so what the shell prints next does not start inside the frame.
        EXPECT_EQ(c.x, 0);
        EXPECT_EQ(c.y, 24);
        expectTerminalRestored(t);
        EXPECT_EQ(rtrim(stderrOf(t)), "");
    }
}

TEST(TerminalRun, HeaderOnTheBottomRowForB) {
    // A capital B must act like b. The second check makes sure that the header is not on the top
    // row as well.
    TmuxSession t(80, 25, runZolt({"B", kSample}, kFast));
    ASSERT_TRUE(t.waitFor([&] { return headerColumn(t, 25) >= 0; })) << stderrOf(t);
    EXPECT_EQ(headerColumn(t, 1), -1);
    t.keys({"C-c"});
    ASSERT_TRUE(t.waitFor([&] { return t.exitStatus().has_value(); }));
}

// No picture is expected here: the message appears, the program waits for the user, and then it
// ends with status 1. Wrong arguments are answered with a single key, a file that cannot be opened
// with Enter, once after some typed text.
TEST(TerminalRun, StartUpFailuresWaitThenEndWithTheirCodes) {
    const std::filesystem::path missing = std::filesystem::temp_directory_path() / "zolt-no-such-file.txt";
    const struct {
        std::vector<std::string> args;
        // Compared with the start of the row, so a leading part of the message is enough. Control
        // bytes of a file name are expected in caret form (ESC as ^[, BEL as ^G) and bytes that
        // are not UTF-8 as \xFF.
        std::string line;                 // the message line, as the terminal shows it
        std::vector<std::string> answer;  // what the user types to end the wait
        // Whether `answer` is typed as characters or names keys; "Enter" sent literally would be
        // five letters.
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
        // 140 columns because the longest message has 115 characters; at 80 it would wrap and no
        // longer be found whole in row 2.
        TmuxSession t(140, 25, "echo before\n" + runZolt(c.args));
        // The line comes below what was there; nothing is cleared.
        ASSERT_TRUE(t.waitFor([&] { return t.row(2).find(c.line) == 0; })) << t.row(2);
        EXPECT_EQ(t.row(1), "before");
        // Without this check a program that prints its message and ends at once would pass too.
        EXPECT_FALSE(t.exitStatus().has_value()) << "ended without waiting";
        t.keys(c.answer, c.literal);
        ASSERT_TRUE(t.waitFor([&] { return t.exitStatus().has_value(); }));
        EXPECT_EQ(t.exitStatus(), c.status);
        expectTerminalRestored(t);
        // One of the file names holds a complete set-title sequence; sent raw, it would have
        // renamed the pane.
        EXPECT_NE(t.paneTitle(), "title");
    }
}

TEST(TerminalRun, RedirectedOutputTakesOnlyTheMessage) {
    TmuxSession t(80, 25, "echo before\n" + runZolt({"x", kSample}, "", "> \"$NOTES/out\""));
    // Compared whole, so a colour or cursor sequence written to standard output next to the
    // message would fail the test.
    ASSERT_TRUE(t.waitFor([&] { return t.note("out").value_or("") == "Неправильное положение заголовка!\n"; }));
    EXPECT_EQ(rtrim(t.row(2)), "");
    EXPECT_FALSE(t.exitStatus().has_value()) << "the key wait is still on the terminal";
    t.keys({"Escape"});
    ASSERT_TRUE(t.waitFor([&] { return t.exitStatus().has_value(); }));
    EXPECT_EQ(t.exitStatus(), 1);
    expectTerminalRestored(t);
}

TEST(TerminalRun, SignalsEndAtOnceAndRestoreTheTerminal) {
    const struct {
        // The prefix "C-" marks a key typed in the terminal; other names are signals sent straight
        // to the process.
        std::string how;  // a key or a signal sent with kill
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
        // rfind with position 0 tests for the prefix. The chain below sends SIGABRT for a name it
        // does not know, so a new signal in the table needs its own branch here.
        if (c.how.rfind("C-", 0) == 0)
            t.keys({c.how});
        else
            ::kill(t.zoltPid(), c.how == "TERM" ? SIGTERM : c.how == "HUP" ? SIGHUP : c.how == "SEGV" ? SIGSEGV : SIGABRT);
        ASSERT_TRUE(t.waitFor([&] { return t.exitStatus().has_value(); })) << stderrOf(t);
        // 128 plus the signal number is how a shell reports a process that died of a signal.
        EXPECT_EQ(t.exitStatus(), c.status) << stderrOf(t);
        expectTerminalRestored(t);
    }
}

TEST(TerminalRun, CtrlCAtAStartUpWaitEndsWithTheTerminalAsItWas) {
    TmuxSession t(140, 25, runZolt({"x", kSample}));
    ASSERT_TRUE(t.waitForText("Неправильное положение заголовка!"));
    t.keys({"C-c"});
    ASSERT_TRUE(t.waitFor([&] { return t.exitStatus().has_value(); }));
    // Status 1 here would mean that Ctrl-C was taken as the awaited key instead of interrupting
    // the wait.
    EXPECT_EQ(t.exitStatus(), 128 + SIGINT);
    expectTerminalRestored(t);
}

TEST(TerminalRun, TrueColourWhereTheTerminalSaysSo) {
    TmuxSession t(80, 25, runZolt({"a", kSample}, "COLORTERM=truecolor"));
    // The header: blue text on the cyan bar.
    const std::string blueOnCyan = "\x1b[38;2;0;0;170m";
    // The row is captured with its colour sequences. The backward search from the word requires
    // blue text to be set before it; the cyan background may be set anywhere in the row.
    ASSERT_TRUE(t.waitFor([&] {
        const std::string r = t.rows(true).at(0);
        const auto at = r.find("Варнибулок");
        return at != std::string::npos && r.rfind(blueOnCyan, at) != std::string::npos &&
               r.find("\x1b[48;2;0;170;170m") != std::string::npos;
    })) << t.rows(true).at(0);
    t.keys({"C-c"});
    ASSERT_TRUE(t.waitFor([&] { return t.exitStatus().has_value(); }));
}

// tmux does not take the request to grow: the notice stays, without a
// cursor, until the user makes the window larger.
TEST(TerminalRun, SmallTerminalShowsANoticeUntilItGrows) {
    // One size is too small both ways, the other lacks a single row.
    for (const auto& [w, h] : {std::pair{60, 20}, std::pair{80, 24}}) {
        const std::string size = std::to_string(w) + "×" + std::to_string(h);
        SCOPED_TRACE(size);
        TmuxSession t(w, h, runZolt({"a", kSample}, kFast));
        ASSERT_TRUE(t.waitForText("80×25")) << stderrOf(t);
        EXPECT_TRUE(t.screenHas(size));
        EXPECT_FALSE(t.screenHas("Процесс 1"));
        EXPECT_FALSE(t.cursor().visible);
        // High enough now but still too narrow: the notice must stay and show the new size.
        t.resize(70, 30);
        ASSERT_TRUE(t.waitForText("70×30"));
        t.resize(80, 25);
        ASSERT_TRUE(t.waitFor([&] { return pictureShown(t); }));
        EXPECT_FALSE(t.screenHas("80×25"));
        // It went on running meanwhile: the buffers have filled and it ends as usual.
        t.keys({"Escape"});
        ASSERT_TRUE(t.waitFor([&] { return t.exitStatus().has_value(); }));
        EXPECT_EQ(t.exitStatus(), 0) << stderrOf(t);
        expectTerminalRestored(t);
    }
}

// The first column of a captured row (with its colours) from which on a cell
// has a background colour, at or after `from`; -1 if none does.
int colouredFrom(const std::string& row, int from) {
    bool coloured = false;
    int col = 0;
    // Walks the row byte by byte: a CSI sequence may change the colour state but takes no column,
    // and a character takes one column, counted at its first byte.
    for (std::size_t i = 0; i < row.size();) {
        if (row[i] == '\x1b' && i + 1 < row.size() && row[i + 1] == '[') {
            const std::size_t end = row.find_first_not_of("0123456789;:", i + 2);
            if (end == std::string::npos) break;
            if (row[end] == 'm') {
                std::vector<int> p;
                std::string params = row.substr(i + 2, end - i - 2);
                // The <= makes an empty parameter list yield one 0, so "\x1b[m" counts as the
                // reset it is.
                for (std::size_t at = 0; at <= params.size();) {
                    const std::size_t semi = std::min(params.find_first_of(";:", at), params.size());
                    p.push_back(std::atoi(params.substr(at, semi - at).c_str()));
                    at = semi + 1;
                }
                // The numbers after 38 and 48 must be jumped over. In "38;5;44" the 44 is a
                // palette index for the text, but read alone it would be a cyan background; in
                // "38;2;0;0;170" the zeros would look like resets.
                for (std::size_t k = 0; k < p.size(); ++k) {
                    if (p[k] == 0 || p[k] == 49) coloured = false;
                    if ((p[k] >= 40 && p[k] <= 47) || (p[k] >= 100 && p[k] <= 107) || p[k] == 48) coloured = true;
                    // 38 and 48 take a palette index (5;n) or three levels (2;r;g;b).
                    if ((p[k] == 38 || p[k] == 48) && k + 1 < p.size()) k += p[k + 1] == 2 ? 4 : 2;
                }
            }
            i = end + 1;
            continue;
        }
        if ((static_cast<unsigned char>(row[i]) & 0xC0) != 0x80) {
            if (coloured && col >= from) return col;
            ++col;
        }
        ++i;
    }
    return -1;
}

// Each header step shifts its row; in a wider and taller terminal nothing of
// it may show past column 80 or below row 25.
TEST(TerminalRun, TheHeaderStaysInsideThePictureOfAWideTerminal) {
    for (const char* position : {"a", "b"}) {
        SCOPED_TRACE(position);
        const int row = position[0] == 'a' ? 1 : 25;
        TmuxSession t(120, 40, runZolt({position, kSample}, kFast));
        ASSERT_TRUE(t.waitFor([&] { return pictureShown(t) && headerColumn(t, row) >= 0; })) << stderrOf(t);
        // Steps enough to shift a leak from column 120 to column 81 and on,
        // checked as they go.
        int stepped = 0;
        // The header moves left, so the distance is last minus now, modulo 80: from column 3 to 78
        // it is 3 - 78 + 80 = 5. Readings of -1 are skipped and `now` must differ from `last`, so
        // each pass adds at least 1 and the loop ends after three laps of the row.
        for (int last = headerColumn(t, row); stepped < 240;) {
            int now = -1;
            ASSERT_TRUE(t.waitFor([&] { return (now = headerColumn(t, row)) >= 0 && now != last; }));
            stepped += (last - now + 80) % 80;
            last = now;
            // Looks at backgrounds rather than text, since a coloured blank cell would be lost in
            // a plain capture. Columns count from 0, so 80 is the first one beside the picture;
            // below row 25 the whole row must be uncoloured.
            const auto rows = t.rows(true);
            for (int r = 0; r < static_cast<int>(rows.size()); ++r)
                ASSERT_EQ(colouredFrom(rows[r], r < 25 ? 80 : 0), -1) << "row " << r + 1 << ": " << rows[r];
        }
        t.keys({"Escape"});
        ASSERT_TRUE(t.waitFor([&] { return t.exitStatus().has_value(); }));
        for (int r = 26; r <= 40; ++r) EXPECT_EQ(rtrim(t.row(r)), "") << "row " << r;
    }
}

TEST(TerminalRun, ControlBytesOfTheTextShowAsGlyphsAndChangeNothing) {
    const auto file = std::filesystem::temp_directory_path() / ("zolt-e2e-esc-" + std::to_string(::getpid()));
    // The sequences would set the title, clear the screen, show the cursor and switch to the
    // alternate screen. The checks below look for these effects.
    std::ofstream(file) << "abc\x1b]0;HACKED\x07\x1b[2J\x1b[?25h\x1b[?1049hdef\r\n";
    TmuxSession t(80, 25, runZolt({"a", file.string()}, kFast));
    // Position 1 is right after the leading space, so the text starts at the panel's left edge,
    // with ESC drawn as ← and BEL as •.
    ASSERT_TRUE(t.waitFor([&] { return t.row(3).find("│abc←]0;HACKED•←[2J←[?25h←[?1049hdef") == 1; }))
        << t.row(3) << stderrOf(t);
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
    // An error while running ends with the errno value itself, unlike a file that cannot be opened
    // at the start, which ends with 1.
    EXPECT_EQ(t.exitStatus(), EIO);
    EXPECT_NE(stderrOf(t).find("/proc/self/mem"), std::string::npos) << stderrOf(t);
    EXPECT_NE(stderrOf(t).find("ошибка ввода-вывода"), std::string::npos) << stderrOf(t);
    expectTerminalRestored(t);
}

// The shell line that notes the last status. Written aside and moved into
// place: the test polls for the file and must never read it half written.
std::string statusLine(const TmuxSession& t) {
    const std::string file = e2e::shellQuote((t.notes() / "status").string());
    return "echo status=$? > " + file + ".tmp && mv " + file + ".tmp " + file;
}

TEST(TerminalRun, CtrlZStopsWithTheTerminalBackAndResumesWithAFullRedraw) {
    TmuxSession t(80, 25, "exec bash --norc --noprofile -i\n");
    ASSERT_TRUE(t.waitFor([&] { return t.screenHas("$") || t.screenHas("#"); }));
    t.keys({"PS1='$ '; cd " + std::string(ZOLT_SAMPLES_DIR) + "; stty -g > " + (t.notes() / "before").string() +
            "; ZOLT_AUDIO=none " + kFast + " " + e2e::shellQuote(ZOLT_BINARY) + " a " + kSample},
           true);
    t.keys({"Enter"});
    ASSERT_TRUE(t.waitFor([&] { return pictureShown(t); }));
    t.keys({"C-z"});
    ASSERT_TRUE(t.waitForText("Stopped"));
    EXPECT_TRUE(t.cursor().visible);
    t.keys({"clear; stty -g > " + (t.notes() / "stopped").string() + "; fg"}, true);
    t.keys({"Enter"});
    ASSERT_TRUE(t.waitFor([&] { return t.note("stopped").has_value() && pictureShown(t); }));
    EXPECT_EQ(t.note("before"), t.note("stopped"));
    EXPECT_FALSE(t.cursor().visible);
    t.keys({"Escape"});
    ASSERT_TRUE(t.waitFor([&] { return t.cursor().visible; }));
    t.keys({statusLine(t)}, true);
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
    t.keys({"q"}, true);  // one key, no Enter
    // The prompt is back.
    ASSERT_TRUE(t.waitFor([&] {
        const auto rows = t.rows();
        for (auto r = rows.rbegin(); r != rows.rend(); ++r)
            if (!rtrim(*r).empty()) return rtrim(*r) == "$";
        return false;
    }));
    t.keys({statusLine(t)}, true);
    t.keys({"Enter"});
    ASSERT_TRUE(t.waitFor([&] { return t.note("status").has_value(); }));
    EXPECT_EQ(t.note("status"), "status=1\n");
}

TEST(TerminalRun, StandardErrorStaysOffThePictureAndComesAfterIt) {
    // Standard error on the terminal itself, as a user has it.
    TmuxSession t(80, 25,
                  "ZOLT_AUDIO=none " + kFast + " sh -c 'echo $$ > \"$0\"; exec \"$@\"' \"$NOTES/zpid\" " +
                      e2e::shellQuote(ZOLT_BINARY) + " a " + kSample +
                      "; echo $? > \"$NOTES/status\"; exec sleep 1000\n");
    // The small shell writes its own pid and then becomes the program through exec, which keeps
    // the pid, so the number noted is the program's.
    ASSERT_TRUE(t.waitFor([&] { return pictureShown(t) && t.zoltPid() > 0; }));
    {
        // Opens whatever the program's descriptor 2 refers to at this moment, so the text goes
        // where its own error messages would. The block closes the stream, which flushes the
        // message before the key is sent.
        std::ofstream err("/proc/" + std::to_string(t.zoltPid()) + "/fd/2");
        err << "a message on standard error\n";
    }
    t.keys({"1"}, true);  // a frame after the message
    ASSERT_TRUE(t.waitFor([&] { return t.row(12).find("Производитель 1: 29") != std::string::npos; }));
    EXPECT_FALSE(t.screenHas("a message on standard error"));
    EXPECT_TRUE(pictureShown(t));
    t.keys({"Escape"});
    ASSERT_TRUE(t.waitFor([&] { return t.exitStatus().has_value(); }));
    EXPECT_EQ(t.exitStatus(), 0);
    EXPECT_TRUE(t.waitForText("a message on standard error"));
}

TEST(TerminalRun, ClosingTheTerminalEndsTheProgram) {
    // Repeated: the hang-up reaches the program both as a signal and as failing
    // reads and writes, in any order.
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        TmuxSession t(80, 25, runZolt({"a", kSample}));
        ASSERT_TRUE(t.waitFor([&] { return pictureShown(t) && t.zoltPid() > 0; }));
        // Taken before the terminal closes, to follow the process through /proc afterwards.
        const pid_t pid = t.zoltPid();
        t.closeTerminal();
        // Gone, or a zombie that its new parent has not reaped yet.
        const auto ended = [&] {
            const std::string line = testsupport::readFile("/proc/" + std::to_string(pid) + "/stat");
            if (line.empty()) return true;
            // The line reads like "1234 (zolt) Z ...". The name may itself hold parentheses, so
            // the last one is taken: here it is at 10 and the state letter at 12.
            const auto close = line.rfind(')');
            return close != std::string::npos && close + 2 < line.size() && line[close + 2] == 'Z';
        };
        EXPECT_TRUE(t.waitFor(ended, std::chrono::seconds(10))) << "still running";
        EXPECT_EQ(stderrOf(t), "");
    }
}

TEST(NoTerminal, SaysSoAndEndsAtOnce) {
    // setsid starts the program in a new session, which has no controlling terminal, and -w passes
    // its status on. If it hangs, timeout ends it with 124, which fails the check for 2.
    const std::string cmd = "cd " + e2e::shellQuote(ZOLT_SAMPLES_DIR) + " && timeout 20 setsid -w " +
                            e2e::shellQuote(ZOLT_BINARY) + " a threads.txt </dev/null >/dev/null 2>&1";
    const testsupport::RunResult r = testsupport::runShell(cmd);
    ASSERT_NE(r.status, -1);
    EXPECT_EQ(r.status, 2);
}

}  // namespace
