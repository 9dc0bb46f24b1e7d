// The screen build and the initial display, cell by cell; putText's rules.
#include <gtest/gtest.h>

#include "sim_fixture.h"
#include "screen/cells.h"
#include "screen/layout.h"

namespace zolt::test {
namespace {

// The two pictures, one string a row, columns 1 to 80 (trailing blanks cut).
const char* const kBuilt[25] = {
    "",
    " ┌──────────────Процесс 1────────────────┐ ┌────────Состояния потоков─────────┐",
    " │                                       │ │I Заголовок :                     │",
    " │                                       │ │O Музыка :                        │",
    " │                                       │ │P Производитель 1 :               │",
    " │                                       │ │J Потребитель 1 :                 │",
    " │                                       │ │K Производитель 2 :               │",
    " │                                       │ │L Потребитель 2 :                 │",
    " │                                       │ └──────────────────────────────────┘",
    " │                                       │",
    " │                                       │ ┌───Время (уменьшить/увеличить)────┐",
    " └───────────────────────────────────────┘ │1/2 Производитель 1:              │",
    "                                           │3/4 Потребитель 1:                │",
    " ┌──────────────Процесс 2────────────────┐ │5/6 Производитель 2:              │",
    " │                                       │ │7/8 Потребитель 2:                │",
    " │                                       │ │9/0 Скор. заголовка:              │",
    " │                                       │ │E/R Скор. изм. муз.:              │",
    " │                                       │ └──────────────────────────────────┘",
    " │                                       │",
    " │                                       │ ┌──────Заполненность буферов───────┐",
    " │                                       │ │Буфер 1:                          │",
    " │                                       │ │Буфер 2:                          │",
    " │                                       │ └──────────────────────────────────┘",
    " └───────────────────────────────────────┘  Esc - выход",
    "",
};

// The same panels as kBuilt with the values startRun fills in: thread states and time values begin
// at column 66, buffer percentages at column 54. Whole rows of 80 cells are compared, so a value
// in the wrong column fails even if its text is right.
const char* const kInitial[25] = {
    "",
    " ┌──────────────Процесс 1────────────────┐ ┌────────Состояния потоков─────────┐",
    " │                                       │ │I Заголовок :        Активен      │",
    " │                                       │ │O Музыка :           Активен      │",
    " │                                       │ │P Производитель 1 :  Не запущен   │",
    " │                                       │ │J Потребитель 1 :    Не запущен   │",
    " │                                       │ │K Производитель 2 :  Не запущен   │",
    " │                                       │ │L Потребитель 2 :    Не запущен   │",
    " │                                       │ └──────────────────────────────────┘",
    " │                                       │",
    " │                                       │ ┌───Время (уменьшить/увеличить)────┐",
    " └───────────────────────────────────────┘ │1/2 Производитель 1: 30           │",
    "                                           │3/4 Потребитель 1:   30           │",
    " ┌──────────────Процесс 2────────────────┐ │5/6 Производитель 2: 30           │",
    " │                                       │ │7/8 Потребитель 2:   30           │",
    " │                                       │ │9/0 Скор. заголовка: 6            │",
    " │                                       │ │E/R Скор. изм. муз.: 5            │",
    " │                                       │ └──────────────────────────────────┘",
    " │                                       │",
    " │                                       │ ┌──────Заполненность буферов───────┐",
    " │                                       │ │Буфер 1: 0.00 %                   │",
    " │                                       │ │Буфер 2: 0.00 %                   │",
    " │                                       │ └──────────────────────────────────┘",
    " └───────────────────────────────────────┘  Esc - выход",
    "",
};

// Counts cells, not bytes: in UTF-8 every byte of the form 10xxxxxx continues a character, so "│"
// (three bytes) adds one cell. A row must not exceed 80 cells, or the count of blanks goes
// negative and turns into a huge size. An empty row becomes 80 blanks.
std::string padded(const char* row) {
    std::string s = row;
    int cells = 0;
    for (unsigned char c : s) cells += (c & 0xC0) != 0x80;
    return s + std::string(80 - cells, ' ');
}

// Corners are screen cells counted from 1, and both belong to the panel, frame included.
struct Panel {
    int x1, y1, x2, y2;
};
// No two panels share a cell, so builtAttr can stop at the first one that holds the cell, and the
// order here does not matter.
constexpr Panel kPanels[5] = {{2, 2, 42, 12}, {2, 14, 42, 24}, {44, 2, 79, 9}, {44, 11, 79, 18}, {44, 20, 79, 23}};

// Attributes of the built screen, from the layout's own description.
std::uint8_t builtAttr(int c, int r) {
    for (const Panel& p : kPanels) {
        if (c < p.x1 || c > p.x2 || r < p.y1 || r > p.y2) continue;
        // A title lies in the top row of its panel, so it is expected in the frame's attribute
        // 75h, not in the 3Fh of the inside.
        const bool frame = c == p.x1 || c == p.x2 || r == p.y1 || r == p.y2;
        return frame ? 0x75 : 0x3F;
    }
    // The hint's 11 characters stand at columns 45 to 55; the range of 13 cells also takes in one
    // blank on each side, which carries the same attribute. Row 24 lies below the right-hand
    // panels, which end at row 23, so the loop above has not claimed these cells.
    if (r == 24 && c >= 44 && c <= 56) return 0x3E;
    return 0x37;  // background 3 over the power-on foreground 7
}

std::uint8_t initialAttr(int c, int r) {
    // Eight cells, 66 to 73, for a word of seven letters: the blank after it is coloured too. The
    // state cells lie inside a panel, so they must be tested before builtAttr, which would answer
    // 3Fh.
    if (c >= 66 && r >= 3 && r <= 4 && c <= 73) return 0x3A;          // "Активен "
    // Ten cells, 66 to 75, exactly the length of the text; the blanks from column 76 to the frame
    // keep 3Fh.
    if (c >= 66 && r >= 5 && r <= 8 && c <= 75) return 0x37;          // "Не запущен"
    return builtAttr(c, r);                                           // fills and values keep 3Fh
}

// The picture is taken as a reference to an array of 25 rows, so one with another number of rows
// does not compile.
void expectScreen(const platform::machine::PageSnapshot& page, const char* const (&rows)[25],
                  std::uint8_t (*attr)(int, int)) {
    for (int r = 1; r <= 25; ++r) {
        // Screen rows count from 1 and the picture's from 0. A wrong row is reported and the check
        // goes on, so one run shows every row that differs.
        EXPECT_EQ(rowText(page, r), padded(rows[r - 1])) << "row " << r;
        // The first wrong attribute ends this helper, which spares up to 2000 messages for one
        // shifted colour; the calling test still runs its remaining checks.
        for (int c = 1; c <= 80; ++c)
            ASSERT_EQ(platform::machine::cellAttr(page, c, r), attr(c, r)) << "cell (" << c << ", " << r << ")";
    }
}

TEST(ScreenBuild, MatchesThePictureCellByCell) {
    platform::machine::PageSnapshot page{};
    platform::machine::ConsoleState console{};
    runPiece([&] {
        buildScreen();
        page = platform::machine::snapshotPage();
        console = platform::machine::consoleState();
    });
    expectScreen(page, kBuilt, builtAttr);
    expectWholeScreenWindow(console, 1, 1);
    // The build must end with 3Fh in force, although the cells of the Esc hint carry 3Eh and those
    // outside the panels 37h.
    EXPECT_EQ(console.attribute, 0x3F);
}

// startRun is called alone, without buildScreen before it, so it has to produce the panels as well
// as the values.
TEST(ScreenBuild, InitialDisplayMatchesThePicture) {
    platform::machine::PageSnapshot page{};
    platform::machine::CursorShape cursor{};
    runPiece([&] {
        startRun();
        page = platform::machine::snapshotPage();
        cursor = platform::machine::cursorShape();
    });
    expectScreen(page, kInitial, initialAttr);
    // On PC text hardware bit 5 of the cursor's start line switches the cursor off, so 20h means a
    // hidden cursor.
    EXPECT_EQ(cursor.start, 0x20);
    EXPECT_EQ(cursor.end, 0);
}

TEST(DrawPanel, TitleLongerThanThePanelStartsAtOrLeftOfTheCorner) {
    // (x2 - x1 - L) div 2 truncates toward zero: -1 div 2 = 0, -3 div 2 = -1.
    platform::machine::PageSnapshot page{};
    runPiece([&] {
        drawPanel(10, 5, 14, 8, 0x75, 0x3F, platform::String("ABCDE"));  // 4 - 5 = -1: column 10
        // drawPanel leaves the console window on the inside of its panel, as the last test here
        // relies on, so the full screen is restored before the second panel is drawn.
        fullScreenWindow();
        drawPanel(30, 5, 34, 8, 0x75, 0x3F, platform::String("ABCDEFG"));  // 4 - 7 = -3: column 29
        page = platform::machine::snapshotPage();
    });
    // Rounding down instead of toward zero would start the titles at columns 9 and 28. The seven
    // letters cover both corners, 30 and 34, and one cell beyond each.
    EXPECT_EQ(rowText(page, 5, 10, 14), "ABCDE");
    EXPECT_EQ(rowText(page, 5, 29, 35), "ABCDEFG");
}

struct PutTextCase {
    int length, column;
    bool written;
};

TEST(PutText, WritesWholeTextsAndDropsThosePastColumn80) {
    // A text fits when column + length - 1 is at most 80: 66 + 15 - 1 = 80 is written, 66 + 16 - 1
    // = 81 is dropped whole, not cut. The empty text passes the rule but stores nothing.
    const PutTextCase cases[] = {{80, 1, true}, {11, 66, true}, {15, 66, true}, {16, 66, false}, {1, 80, true},
                                 {2, 80, false}, {0, 80, true}};
    for (const PutTextCase& c : cases) {
        platform::machine::PageSnapshot before{}, after{};
        platform::machine::ConsoleState consoleBefore{}, consoleAfter{};
        runPiece([&] {
            // The cursor is parked away from row 4 and from the home position, so a putText that
            // moved it would show in the comparison below.
            platform::consoleGotoXY(7, 9);
            before = platform::machine::snapshotPage();
            consoleBefore = platform::machine::consoleState();
            putText(platform::String(std::string(c.length, 'x')), static_cast<std::uint8_t>(c.column), 4, 0x3F);
            after = platform::machine::snapshotPage();
            consoleAfter = platform::machine::consoleState();
        });
        const std::string expectedRow =
            c.written ? std::string(c.column - 1, ' ') + std::string(c.length, 'x') +
                            std::string(80 - (c.column - 1) - c.length, ' ')
                      : std::string(80, ' ');
        EXPECT_EQ(rowText(after, 4), expectedRow) << c.length << " at " << c.column;
        // The other rows must be as they were, which catches a text that runs past column 80 into
        // row 5.
        for (int r = 1; r <= 25; ++r) {
            if (r == 4) continue;
            EXPECT_EQ(rowText(after, r), rowText(before, r));
        }
        // An empty text has no cell of its own, so there is no attribute to check.
        if (c.written && c.length > 0) {
            EXPECT_EQ(platform::machine::cellAttr(after, c.column, 4), 0x3F);
        }
        // putText takes its own place and attribute and must leave the console's cursor and
        // attribute alone, since later console writes go on from them.
        EXPECT_EQ(consoleAfter.cursorColumn, consoleBefore.cursorColumn);
        EXPECT_EQ(consoleAfter.cursorRow, consoleBefore.cursorRow);
        EXPECT_EQ(consoleAfter.attribute, consoleBefore.attribute);
    }
}

TEST(PutText, ShorterTextLeavesTheLongerOnesEndVisible) {
    platform::machine::PageSnapshot page{};
    runPiece([&] {
        putText(platform::String("Longer text"), 10, 3, 0x3F);
        // Five characters replace columns 10 to 14; columns 15 to 20 keep "r text" in the old 3Fh.
        // Nothing clears the rest, so a caller that replaces a longer text has to pad the new one
        // with blanks.
        putText(platform::String("Shor "), 10, 3, 0x3A);
        page = platform::machine::snapshotPage();
    });
    EXPECT_EQ(rowText(page, 3, 10, 20), "Shor r text");
    EXPECT_EQ(rowAttrs(page, 3, 10, 20), "3A3A3A3A3A3F3F3F3F3F3F");
}

// A text written over itself changes nothing, and the page's write count,
// which the display and the cast go by, says so; any byte that differs is
// written. Where steps are counted, every store is still a step.
TEST(PutText, WritingWhatIsThereCountsNoWriteButEveryStep) {
    using platform::cp866::text;
    // All three texts are nine characters, columns 66 to 74. The second case differs in the
    // attribute alone and the third in the last character alone, so a comparison that skipped
    // attributes or stopped early would fail.
    const struct {
        const char* what;
        platform::String text;
        const char* shown;
        std::uint8_t attribute;
        bool changes;
    } cases[] = {
        {"the same text", text("Ожидание "), "Ожидание ", 0x3E, false},
        {"another attribute", text("Ожидание "), "Ожидание ", 0x3A, true},
        {"one character more", text("Ожидание!"), "Ожидание!", 0x3E, true},
    };
    for (const bool stepsCounted : {false, true}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.what) + (stepsCounted ? ", steps counted" : ""));
            std::uint64_t steps = 0, stepsBefore = 0;
            std::uint32_t writesBefore = 0, writesAfter = 0;
            platform::machine::PageSnapshot page{};
            sim::Options options;
            options.until = sim::fromSeconds(1);
            // In the first round the callback stays empty, so steps remains 0 and is not checked.
            if (stepsCounted) options.atStep = [&](std::uint64_t) { ++steps; };
            runPiece(
                [&] {
                    putText(platform::String(platform::cp866::text("Ожидание ")), 66, 8, 0x3E);
                    // Both counts are taken after the first putText, so that the text laid down
                    // first and the start of the piece are left out of the differences.
                    writesBefore = platform::machine::pageWriteCount();
                    stepsBefore = steps;
                    putText(c.text, 66, 8, c.attribute);
                    writesAfter = platform::machine::pageWriteCount();
                    page = platform::machine::snapshotPage();
                },
                options);
            EXPECT_EQ(writesAfter != writesBefore, c.changes);
            EXPECT_EQ(platform::machine::cellAttr(page, 66, 8), c.attribute);
            EXPECT_EQ(rowText(page, 8, 66, 74), c.shown);
            if (stepsCounted) {
                // Nine characters with a character byte and an attribute byte each make 18 stores,
                // the same number whether or not the text changes anything.
                EXPECT_EQ(steps - stepsBefore, 18u);
            }
        }
    }
}

TEST(Console, LineEndBelowTheWindowScrollsOnlyTheWindow) {
    // The rule that makes the build write no line end after a panel's last
    // label: it would push the first label out.
    platform::machine::PageSnapshot page{};
    runPiece([&] {
        // The panel's inside, columns 45 to 78 of rows 21 and 22, becomes the window, so there is
        // room for just two lines.
        drawPanel(44, 20, 79, 23, 0x75, 0x3F, platform::String("T"));
        platform::consoleWrite(platform::String("first"));
        platform::consoleLineEnd();
        platform::consoleWrite(platform::String("second"));
        // The cursor is on the window's last row here, so this line end scrolls: "first" is lost,
        // "second" moves up to row 21 and row 22 becomes blank.
        platform::consoleLineEnd();
        page = platform::machine::snapshotPage();
    });
    EXPECT_EQ(rowText(page, 21, 45, 50), "second");
    EXPECT_EQ(rowText(page, 22, 45, 78), std::string(34, ' '));
    // The row that scrolls in is blank in the panel's own 3Fh, and the frame in row 23 below it
    // has not moved.
    EXPECT_EQ(rowAttrs(page, 22, 45, 45), "3F");
    EXPECT_EQ(rowText(page, 23, 44, 45), "└─");
}

}  // namespace
}  // namespace zolt::test
