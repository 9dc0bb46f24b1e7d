/*
 * Reads the simulated machine's page back as text or attribute digits, prepares input for tests,
 * and runs either a piece of the program or the whole of it under sim::run. The row readers
 * without a page argument take a new snapshot at each call, so rows that must belong to one moment
 * need a single snapshot passed in.
 */
#include "sim_fixture.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <unistd.h>

#include <gtest/gtest.h>

#include "control/program.h"
#include "screen/layout.h"

namespace zolt::test {

std::string rowText(const platform::machine::PageSnapshot& page, int row, int from, int to) {
    std::string out;
    for (int c = from; c <= to; ++c) platform::machine::appendUtf8(out, platform::machine::cellChar(page, c, row), true);
    return out;
}
std::string rowText(int row, int from, int to) { return rowText(platform::machine::snapshotPage(), row, from, to); }

// Two hex digits a cell, high half first: attribute 0x1F adds "1F". Both ends count, so n cells
// give 2n characters, and `from` past `to` gives an empty string.
std::string rowAttrs(const platform::machine::PageSnapshot& page, int row, int from, int to) {
    static const char* const kHex = "0123456789ABCDEF";
    std::string out;
    for (int c = from; c <= to; ++c) {
        const auto a = platform::machine::cellAttr(page, c, row);
        out += kHex[a >> 4];
        out += kHex[a & 15];
    }
    return out;
}
std::string rowAttrs(int row, int from, int to) { return rowAttrs(platform::machine::snapshotPage(), row, from, to); }

void expectWholeScreenWindow(const platform::machine::ConsoleState& console, int cursorColumn, int cursorRow) {
    EXPECT_EQ(console.windowX1, 1);
    EXPECT_EQ(console.windowY1, 1);
    EXPECT_EQ(console.windowX2, 80);
    EXPECT_EQ(console.windowY2, 25);
    EXPECT_EQ(console.cursorColumn, cursorColumn);
    EXPECT_EQ(console.cursorRow, cursorRow);
}

// Expects well-formed UTF-8 of at most three bytes a character, as the lead byte alone decides how
// many are read. For D0 96 the lead gives 0x10 << 6 = 0x400 and the second byte 0x16, so U+0416 is
// looked up.
std::string cp866(std::string_view utf8) {
    std::string out;
    for (std::size_t i = 0; i < utf8.size();) {
        const auto b = static_cast<unsigned char>(utf8[i]);
        char32_t u;
        int n = b < 0x80 ? 1 : (b & 0xE0) == 0xC0 ? 2 : 3;
        if (n == 1) u = b;
        else if (n == 2) u = ((b & 0x1F) << 6) | (utf8[i + 1] & 0x3F);
        else u = ((b & 0x0F) << 12) | ((utf8[i + 1] & 0x3F) << 6) | (utf8[i + 2] & 0x3F);
        out += static_cast<char>(platform::machine::unicodeToCp866(u));
        i += n;
    }
    return out;
}

// The folder is made once, at the first call; a repeated name replaces the earlier file. The
// temporary stream closes at the end of its statement, so the bytes are written out before the
// path is returned.
std::string writeTempFile(const std::string& name, const std::string& bytes) {
    static const std::string dir = [] {
        auto d = std::filesystem::temp_directory_path() / ("zolt-test-" + std::to_string(::getpid()));
        std::filesystem::create_directories(d);
        return d.string();
    }();
    const std::string path = dir + "/" + name;
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
}

sim::Outcome runPiece(const std::function<void()>& body, double untilSeconds, std::uint64_t seed) {
    sim::Options options;
    options.until = sim::fromSeconds(untilSeconds);
    options.seed = seed;
    return runPiece(body, std::move(options));
}

// The generator is seeded after loadRunState and right before the body, so the body's draws start
// from the seed itself.
sim::Outcome runPiece(const std::function<void()>& body, sim::Options options) {
    const std::uint64_t seed = options.seed;
    return sim::run(options, [&] {
        loadRunState();
        platform::machine::seedRandom(seed);
        body();
    });
}

void startRun() {
    runState.headerColumn = 30;
    runState.headerRow = 1;
    buildScreen();
    initRunState();
}

sim::Outcome runProgram(std::vector<std::string> args, sim::Options options) {
    options.args = std::move(args);
    // A run without a limit gets one of 86400 simulated seconds, so a program that never ends
    // still comes back to the test.
    if (options.until == sim::kNever) options.until = sim::fromSeconds(24 * 3600);
    return sim::run(options, [&] { zolt::runProgram(options.constants); });
}

}  // namespace zolt::test
