// Start-up: the argument checks, the file open, their messages, waits and
// exit codes; nothing is drawn or hooked on a failure path.
#include <gtest/gtest.h>

#include "sim_fixture.h"

namespace zolt::test {
namespace {

// Converted to code page 866 because the comparison is with the bytes the program writes. The two
// literals join into a single line.
const std::string kUsage = cp866(
    "Ошибка! Правильный формат командной строки: ZOLT.exe Положение заголовка(a - вверху, b - внизу) Имя "
    "файла с текстом\n");
const std::string kBadPosition = cp866("Неправильное положение заголовка!\n");

struct StartupCase {
    std::vector<std::string> args;
    std::string expectedStdout;  // empty: the run starts
    int exitCode;
};

void expectUntouchedMachine(const sim::Outcome& out) {
    for (int r = 1; r <= 25; ++r) {
        EXPECT_EQ(rowText(out.page, r), std::string(80, ' ')) << "row " << r;
        for (int c = 1; c <= 80; ++c) ASSERT_EQ(platform::machine::cellAttr(out.page, c, r), 0x07);
    }
    EXPECT_TRUE(out.vectorChanges.empty());
    EXPECT_EQ(platform::machine::cursorShape().start, 6);
    EXPECT_EQ(platform::machine::cursorShape().end, 7);
}

// A position must be exactly one letter, so "ab" is refused although it begins with a valid one.
TEST(Startup, FailuresWriteTheirLineWaitAndExit) {
    const std::string sample = ZOLT_SAMPLES_DIR "/threads.txt";
    const std::string missing = "/nonexistent/zolt-missing.txt";
    const StartupCase cases[] = {
        {{}, kUsage, 1},
        {{"a"}, kUsage, 1},
        {{"a", sample, "extra"}, kUsage, 1},
        {{"ab", sample}, kBadPosition, 1},
        {{"bb", sample}, kBadPosition, 1},
        {{"c", sample}, kBadPosition, 1},
        {{"", sample}, kBadPosition, 1},
        {{"а", sample}, kBadPosition, 1},  // Cyrillic а, not Latin
        {{"x", missing}, kBadPosition, 1},  // arguments are tested before the file
        {{"a", missing}, cp866("Ошибка при открытии файла ") + missing + "\n" + "typed\n", 1},
        {{"B", "/"}, cp866("Ошибка при открытии файла /\n") + "typed\n", 1},  // a folder is not a text file
    };
    for (const StartupCase& c : cases) {
        sim::Options options;
        // A failed open takes in one line, so "typed" appears after its message and "more" must
        // not. The other failures show nothing of the input.
        options.input = "typed\nmore";
        const sim::Outcome out = runProgram(c.args, options);
        // Without an exit the exit code below would mean nothing, so the test stops here.
        ASSERT_TRUE(out.exited);
        EXPECT_EQ(out.exitCode, c.exitCode) << c.expectedStdout;
        EXPECT_EQ(out.stdoutBytes, c.expectedStdout);
        // No virtual time may pass before the exit.
        EXPECT_EQ(out.endTime, 0);
        expectUntouchedMachine(out);
    }
}

TEST(Startup, FileMessageShowsTheNameAsTyped) {
    const std::string name = "нет такого файла.txt";
    const sim::Outcome out = runProgram({"b", name});
    EXPECT_EQ(out.exitCode, 1);
    // No input is given here, so the message's line end is followed by an empty line where the
    // test above has "typed".
    EXPECT_EQ(out.stdoutBytes, cp866("Ошибка при открытии файла нет такого файла.txt\n\n"));
}

struct PositionCase {
    const char* arg;
    int row;
};

// The letter counts in either case: a puts the header in row 1, b in row 25.
TEST(Startup, PositionLetterChoosesTheHeaderRow) {
    const std::string sample = ZOLT_SAMPLES_DIR "/threads.txt";
    for (const PositionCase c : {PositionCase{"a", 1}, {"A", 1}, {"b", 25}, {"B", 25}}) {
        int row = 0, column = 0;
        std::string header;
        sim::Options options;
        // A started program keeps running, so the run is cut off after one second and must not
        // have exited by itself.
        options.until = sim::fromSeconds(1);
        // Half a second is about 9 ticks. The header has then made its step on tick 6, from column
        // 30 to 29, but not yet the one on tick 12. The row is read first, because the header text
        // is then taken from that row.
        options.probes.push_back({sim::fromSeconds(0.5), [&] {
                                      row = runState.headerRow;
                                      column = runState.headerColumn;
                                      header = rowText(row, 29, 60);
                                  }});
        const sim::Outcome out = runProgram({c.arg, sample}, options);
        EXPECT_FALSE(out.exited);
        EXPECT_EQ(row, c.row) << c.arg;
        // The first step comes 6 ticks after the timer handler is hooked.
        EXPECT_EQ(column, 29);
        EXPECT_EQ(header, "Варнибулок. Операционные системы");
    }
}

}  // namespace
}  // namespace zolt::test
