// Files of every awkward kind, and files that change under the running
// program: each runs as defined or gets the start-up message; none crashes,
// hangs or lets a control byte anywhere but into the page.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

#include "sim_fixture.h"
#include "workers/turn.h"

namespace zolt::test {
namespace {

std::string everyByte() {
    std::string s;
    for (int i = 0; i < 256; ++i) s += static_cast<char>(i);
    return s;
}

struct FileCase {
    const char* what;
    std::string path;
    bool opens;
};

TEST(BadFiles, EachRunsOrGetsTheOpenMessage) {
    const std::string dir = std::filesystem::path(writeTempFile("probe", "")).parent_path();
    const std::string fifo = dir + "/fifo";
    ::unlink(fifo.c_str());
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const FileCase cases[] = {
        {"empty", writeTempFile("empty", ""), true},
        {"one byte", writeTempFile("one", "x"), true},
        {"only CR", writeTempFile("cr", "\r"), true},
        {"only LF", writeTempFile("lf", "\n"), true},
        {"Ctrl-Z first", writeTempFile("ctrlz", "\x1A" "after"), true},
        {"NUL bytes", writeTempFile("nul", std::string(100, '\0')), true},
        {"every byte", writeTempFile("every", everyByte() + everyByte()), true},
        {"UTF-8 text", writeTempFile("utf8", "Привет, мир\r\n"), true},
        {"10000-character lines", writeTempFile("long", std::string(10000, 'w') + "\r\n" + std::string(10000, 'v')), true},
        {"an executable", "/proc/self/exe", true},
        {"a FIFO without a writer", fifo, true},
        {"a character device", "/dev/zero", true},
        {"a name with spaces", writeTempFile("name with spaces.txt", "a b\r\n"), true},
        {"a Cyrillic name", writeTempFile("текст.txt", "кириллица\r\n"), true},
        {"a leading dash", writeTempFile("-dash.txt", "dash\r\n"), true},
        {"a control character in the name", writeTempFile("ctl\x01\x1b[31m.txt", "ctl\r\n"), true},
        {"a folder", dir, false},
        {"missing", dir + "/missing", false},
        {"empty name", "", false},
    };
    for (const FileCase& c : cases) {
        SCOPED_TRACE(c.what);
        sim::Options options;
        options.until = sim::fromSeconds(900);
        sim::pressKey(options, 600, 0x01);
        const sim::Outcome out = runProgram({"a", c.path}, options);
        ASSERT_TRUE(out.exited);
        EXPECT_EQ(out.exitCode, c.opens ? 0 : 1);
        if (c.opens) {
            EXPECT_TRUE(out.stdoutBytes.empty());
            EXPECT_GE(out.endTime, sim::fromSeconds(600));
            // Lines flowed into the panel (or blank ones, for files without text).
            EXPECT_GT(runState.textRow, 0);
        } else {
            EXPECT_EQ(out.stdoutBytes.rfind(cp866("Ошибка при открытии файла "), 0), 0u);
            EXPECT_EQ(out.endTime, 0);
        }
    }
    ::unlink(fifo.c_str());
}

// The lines producer 1 makes while `change` alters the file after the
// second line, and how the piece ended.
struct AcrossAChange {
    std::vector<std::string> lines;
    sim::Outcome outcome;
};

AcrossAChange linesAcrossAChange(const std::string& path, const std::function<void()>& change) {
    AcrossAChange r;
    r.outcome = runPiece([&] {
        startRun();
        platform::assignFile(runState.textFile, platform::String(path));
        platform::resetFile(runState.textFile);
        for (int i = 0; i < 5; ++i) {
            if (i == 2) change();
            textProducerTurn();
            r.lines.emplace_back(runState.textBuffer[1].view().substr(0, 6));
            runState.textCount = 0;
        }
    });
    return r;
}

TEST(ChangingFile, EachCycleOpensTheFileAgainByItsName) {
    const std::string blank(6, ' ');
    const struct {
        const char* what;
        std::string text;
        std::function<void(const std::string& path)> change;
        std::vector<std::string> lines;
        int exitCode;  // -1: the piece ran to its end
    } cases[] = {
        // What was already read ahead still comes; then the file is empty.
        {"truncated", "aaaaaa\r\nbbbbbb\r\ncccccc\r\n", [](const std::string& p) { std::filesystem::resize_file(p, 0); },
         {"aaaaaa", "bbbbbb", "cccccc", blank, blank}, -1},
        {"grown", "aaaaaa\r\n", [](const std::string& p) { std::ofstream(p, std::ios::app) << "gggggg\r\n"; },
         {"aaaaaa", blank, "aaaaaa", "gggggg", blank}, -1},
        // Replaced as editors save a file: the new text from the next cycle on.
        {"replaced", "aaaaaa\r\nbbbbbb\r\n",
         [](const std::string& p) { std::filesystem::rename(writeTempFile("replacement", "zzzzzz\r\n"), p); },
         {"aaaaaa", "bbbbbb", blank, "zzzzzz", blank}, -1},
        // Gone at the end of a cycle: the run ends with the open's error.
        {"deleted", "aaaaaa\r\nbbbbbb\r\n", [](const std::string& p) { std::filesystem::remove(p); },
         {"aaaaaa", "bbbbbb"}, ENOENT},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string p = writeTempFile(c.what, c.text);
        const AcrossAChange r = linesAcrossAChange(p, [&] { c.change(p); });
        EXPECT_EQ(r.lines, c.lines);
        EXPECT_EQ(r.outcome.exited ? r.outcome.exitCode : -1, c.exitCode);
    }
}

}  // namespace
}  // namespace zolt::test
