// The two pipelines: file bytes to lines, lines and squares onto the panels.
#include <gtest/gtest.h>

#include <set>

#include "sim_fixture.h"
#include "screen/cells.h"
#include "workers/turn.h"

namespace zolt::test {
namespace {

// Fills a line out to the 39 columns of a panel row, 3 to 41. A longer text must not be passed:
// the unsigned subtraction would wrap to a huge count and the string constructor would throw.
std::string pad(std::string s) { return s + std::string(39 - s.size(), ' '); }
const std::string kBlank(39, ' ');

// The lines that producer 1 makes of a file, one per turn, taken out of the
// buffer after each turn so that it never blocks.
std::vector<std::string> linesOf(const std::string& bytes, int count) {
    // The counter gives each call a file name of its own, so no case reads the bytes of another.
    static int serial = 0;
    const std::string path = writeTempFile("lines" + std::to_string(++serial) + ".txt", bytes);
    std::vector<std::string> lines;
    runPiece([&] {
        startRun();
        platform::assignFile(runState.textFile, platform::String(path));
        platform::resetFile(runState.textFile);
        for (int i = 0; i < count; ++i) {
            textProducerTurn();
            lines.emplace_back(runState.textBuffer[1].view());
            // With the count back at 0, the next turn stores its line in slot 1 again, where the
            // loop reads it.
            runState.textCount = 0;
        }
    });
    return lines;
}

// The length of lines is also the number of producer turns, so a list that runs past the end of
// the file shows how the text starts again.
struct LinesCase {
    const char* what;
    std::string file;
    std::vector<std::string> lines;
};

// The end of the file decides what comes between repeats: after a final CR LF a blank line is
// expected, after a bare CR or no break at all the first line follows at once. The case with a NUL
// gives its length, 8 bytes, because the literal would otherwise stop at the NUL, and its pieces
// are split so that the c is not read as another hex digit.
TEST(TextPipeline, FileToLines) {
    const std::string l39(39, 'x'), l45 = std::string(39, 'y') + "zzzzzz";
    const LinesCase cases[] = {
        {"CR LF lines, one blank line between repeats", "abc\r\ndef\r\n",
         {pad("abc"), pad("def"), kBlank, pad("abc"), pad("def"), kBlank, pad("abc")}},
        {"a long line continues in the next", l45 + "\r\n", {std::string(39, 'y'), pad("zzzzzz"), kBlank, std::string(39, 'y')}},
        {"exactly 39 characters are followed by a blank line", l39 + "\r\nq\r\n",
         {l39, kBlank, pad("q"), kBlank, l39, kBlank}},
        {"line feeds alone join the lines", "ab\ncd\n", {pad("abcd"), pad("abcd"), pad("abcd")}},
        {"bare CR at the end: the first line follows directly", "ab\rcd\r", {pad("ab"), pad("cd"), pad("ab")}},
        {"no line break at the end", "ab\r\ncd", {pad("ab"), pad("cd"), pad("ab"), pad("cd")}},
        {"Ctrl-Z ends the file there", "one\r\ntwo\x1Athree\r\n", {pad("one"), pad("two"), pad("one"), pad("two")}},
        {"Ctrl-Z first", "\x1Ahidden\r\n", {kBlank, kBlank}},
        {"empty file", "", {kBlank, kBlank, kBlank}},
        {"control bytes, NUL and tabs are kept", std::string("a\tb\x01" "\x00" "c\r\n", 8),
         {pad(std::string("a\tb\x01" "\x00" "c", 6)), kBlank, pad(std::string("a\tb\x01" "\x00" "c", 6))}},
        {"empty file lines", "\r\n\r\nx\r\n", {kBlank, kBlank, pad("x"), kBlank, kBlank, kBlank}},
    };
    for (const LinesCase& c : cases) {
        EXPECT_EQ(linesOf(c.file, static_cast<int>(c.lines.size())), c.lines) << c.what;
    }
}

TEST(TextPipeline, TenthLineScrollsTheCharactersOnlyAndLandsOnRow11) {
    sim::Outcome out = runPiece([&] {
        startRun();
        for (int i = 1; i <= 10; ++i) {
            // A different attribute on row 4 shows that the scroll moves characters only.
            if (i == 10)
                for (int c = 3; c <= 41; ++c) platform::pokeVideo(cellOffset(c, 4) + 1, 0x1F);
            // The test stands in for the producer: one line in slot 1 and a count of 1 give the
            // consumer something to take.
            runState.textCount = 1;
            runState.textBuffer[1] = platform::String(pad("line " + std::to_string(i)));
            textConsumerTurn();
        }
    });
    for (int r = 3; r <= 11; ++r) EXPECT_EQ(rowText(out.page, r, 3, 41), pad("line " + std::to_string(r - 1)));
    EXPECT_EQ(rowAttrs(out.page, 4, 3, 4), "1F1F");
    EXPECT_EQ(runState.textRow, 9);
}

TEST(TextPipeline, FirstNineLinesFillRowsTopToBottom) {
    sim::Outcome out = runPiece([&] {
        startRun();
        for (int i = 1; i <= 3; ++i) {
            runState.textCount = 1;
            runState.textBuffer[1] = platform::String(pad("n" + std::to_string(i)));
            textConsumerTurn();
        }
    });
    EXPECT_EQ(rowText(out.page, 3, 3, 41), pad("n1"));
    EXPECT_EQ(rowText(out.page, 5, 3, 41), pad("n3"));
    EXPECT_EQ(rowText(out.page, 6, 3, 41), kBlank);
    EXPECT_EQ(rowAttrs(out.page, 5, 3, 3), "3F");
}

TEST(TextPipeline, BufferIsFirstInFirstOut) {
    std::vector<std::string> shown;
    runPiece([&] {
        startRun();
        runState.textCount = 3;
        for (int i = 1; i <= 3; ++i) runState.textBuffer[i] = platform::String(pad(std::string(1, 'A' + i - 1)));
        for (int i = 0; i < 3; ++i) {
            textConsumerTurn();
            // Read from the screen while the piece still runs. Each line goes one row lower, so
            // turn i is checked on row 3 + i.
            shown.push_back(rowText(3 + i, 3, 3));
        }
    });
    EXPECT_EQ(shown, (std::vector<std::string>{"A", "B", "C"}));
}

// Comparing whole sets fails both for a foreign value and for a missing square, so the turns must
// be enough to meet all of 100 to 961.
TEST(SquarePipeline, OnlyTheTwentyTwoSquaresAreEverStored) {
    std::set<std::int32_t> seen;
    runPiece([&] {
        startRun();
        for (int i = 0; i < 3000; ++i) {
            runState.squareCount = 0;
            squareProducerTurn();
            seen.insert(runState.squareBuffer[1]);
        }
    }, 1e6);
    std::set<std::int32_t> squares;
    for (int k = 10; k <= 31; ++k) squares.insert(k * k);
    EXPECT_EQ(seen, squares);
}

TEST(SquarePipeline, NineToALineThenTheEightySecondScrollsAndBlanksRow23) {
    std::string row15After9, row16After10;
    sim::Outcome out = runPiece([&] {
        startRun();
        for (int i = 1; i <= 82; ++i) {
            runState.squareCount = 1;
            // The hundreds name the row and the last digit the place in it: i = 9 gives 108, i =
            // 10 gives 200, i = 81 gives 908. Dividing before multiplying keeps nine numbers in
            // one hundred.
            runState.squareBuffer[1] = i <= 81 ? 100 + (i - 1) / 9 * 100 + (i - 1) % 9 : 961;
            squareConsumerTurn();
            // Taken during the run, because the scroll at the 82nd number replaces this row.
            if (i == 9) row15After9 = rowText(15, 3, 41);
            if (i == 10) row16After10 = rowText(16, 3, 41);
        }
    });
    EXPECT_EQ(row15After9, "100 101 102 103 104 105 106 107 108    ");
    EXPECT_EQ(row16After10, "200                                    ");
    // After the scroll: the old row 16 is on row 15, row 23 holds only the 82nd.
    EXPECT_EQ(rowText(out.page, 15, 3, 41), "200 201 202 203 204 205 206 207 208    ");
    EXPECT_EQ(rowText(out.page, 22, 3, 41), "900 901 902 903 904 905 906 907 908    ");
    EXPECT_EQ(rowText(out.page, 23, 3, 41), "961                                    ");
    // Counted from 0 at row 15, so 8 is row 23; the column is 4 after one number of three digits
    // and its space.
    EXPECT_EQ(runState.squareRow, 8);
    EXPECT_EQ(runState.squareColumn, 4);
}

}  // namespace
}  // namespace zolt::test
