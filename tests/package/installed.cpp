/*
 * Runs the programs and manual pages found under a given folder and checks what they print and how
 * they end. The callers pass the folders, so the same checks serve an installed prefix and an
 * unpacked package. Plain commands go through run(), while the interactive start needs a
 * pseudo-terminal session. Fatal assertions here leave just the helper, and the calling test goes
 * on.
 */
#include "installed.h"

#include <gtest/gtest.h>

#include "command.h"
#include "pty_session.h"
#include "read_file.h"

namespace pkgtest {

void expectSimRuns(const std::string& bin, const std::string& samples) {
    // The shell moves to / first, so bin and samples must be absolute paths.
    const Result r = run("cd / && " + bin + "/zolt-sim --at 1 --key 2:Esc a " + samples + "/threads.txt");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("Процесс 1"), std::string::npos) << r.out;
    const auto all = lines(r.out);
    // back() on an empty vector is undefined, so this must be a fatal assertion.
    ASSERT_FALSE(all.empty());
    EXPECT_EQ(all.back(), "exit 0");
}

void expectZoltEndsByEsc(const std::string& bin, const std::string& samples) {
    ptytest::PtyOptions options;
    options.program = bin + "/zolt";
    options.directory = samples;
    ptytest::PtySession session(options);
    // Esc is sent once the picture is up, so it ends a running program and not a start.
    ASSERT_TRUE(session.waitForPicture()) << session.output();
    session.send("\x1b");
    ptytest::expectEnd(session, ptytest::exited(0));
}

void expectZoltAnswersHelpAndVersion(const std::string& bin) {
    // With -w setsid waits for the program and returns its exit status, which the check below
    // needs.
    const Result help = run("setsid -w " + bin + "/zolt --help </dev/null");
    EXPECT_EQ(help.status, 0) << help.err;
    EXPECT_EQ(help.err, "");
    const auto text = lines(help.out);
    ASSERT_FALSE(text.empty());
    EXPECT_EQ(text[0], "usage: zolt POSITION TEXTFILE");
    for (const char* option : {"  --help ", "  --version "})
        EXPECT_NE(help.out.find(option), std::string::npos) << option << " is not in\n" << help.out;
    // size() counts bytes, which equals columns for ASCII text.
    for (const std::string& line : text) EXPECT_LE(line.size(), 80u) << line;

    const Result version = run("setsid -w " + bin + "/zolt --version </dev/null");
    EXPECT_EQ(version.status, 0) << version.err;
    EXPECT_EQ(version.out, "zolt " ZOLT_VERSION "\n");
    EXPECT_EQ(version.err, "");

    // Only the whole argument is an option: the rest is the program's, which
    // here finds no terminal.
    for (const char* other : {"--help a", "--hel", "-h"}) {
        // The shell splits "--help a" into two arguments, so --help followed by another argument
        // is not taken as the option either.
        const Result r = run("setsid -w " + bin + "/zolt " + other + " </dev/null");
        EXPECT_EQ(r.status, 2) << other;
        EXPECT_EQ(r.out, "") << other;
        EXPECT_NE(r.err.find("no terminal"), std::string::npos) << other << ": " << r.err;
    }
}

void expectNoSourcePaths(const std::string& bin) {
    for (const char* program : {"zolt", "zolt-sim"}) {
        const std::string bytes = testsupport::readFile(bin + "/" + program);
        // An empty result would pass the search below without having looked at anything.
        ASSERT_FALSE(bytes.empty()) << program;
        EXPECT_EQ(bytes.find(ZOLT_SOURCE_DIR), std::string::npos) << program << " names " << ZOLT_SOURCE_DIR;
    }
}

void expectManRenders(const std::string& page) {
    const Result r = run("MANWIDTH=80 man --warnings -l " + page);
    EXPECT_EQ(r.status, 0) << page;
    // A formatting warning need not change man's exit status, so standard error must be empty too.
    EXPECT_EQ(r.err, "") << page;
    EXPECT_NE(r.out.find("zolt " ZOLT_VERSION), std::string::npos) << page;
}

}  // namespace pkgtest
