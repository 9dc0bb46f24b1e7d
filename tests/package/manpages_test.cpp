// The manual pages as built: both linters find nothing, man renders them, and
// zolt(1) covers what a user needs, every ZOLT_ variable the program reads
// among it.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <set>
#include <string>

#include "command.h"
#include "installed.h"
#include "read_file.h"

namespace {

using testsupport::readFile;
using pkgtest::run;

// The parameter is the page's name without its section: "zolt-sim" leads to zolt-sim.1 in
// ZOLT_MAN_DIR.
class Page : public testing::TestWithParam<const char*> {
protected:
    std::string path() const { return std::string(ZOLT_MAN_DIR "/") + GetParam() + ".1"; }
};

TEST_P(Page, LintsClean) {
    // -z drops the formatted page, so what is left to see is the diagnostics.
    const auto groff = run("groff -k -ww -man -Tutf8 -z " + path());
    EXPECT_EQ(groff.status, 0);
    EXPECT_EQ(groff.err, "");
    // The level is lowered to style, so the mildest remark fails the test. The two streams are
    // joined so that it does not matter which one carries it.
    const auto mandoc = run("mandoc -T lint -W style " + path());
    EXPECT_EQ(mandoc.out + mandoc.err, "");
    pkgtest::expectManRenders(path());
}

// Test names may not hold a hyphen, so "zolt-sim" is given the suffix ZoltSim.
INSTANTIATE_TEST_SUITE_P(Both, Page, testing::Values("zolt", "zolt-sim"),
                         [](const auto& info) { return std::string(info.param) == "zolt" ? "Zolt" : "ZoltSim"; });

TEST(ZoltPage, HasTheSectionsAUserLooksFor) {
    const std::string page = readFile(ZOLT_MAN_DIR "/zolt.1");
    for (const char* section : {"NAME", "SYNOPSIS", "DESCRIPTION", "KEYS", "TERMINAL", "ENVIRONMENT", "EXIT STATUS",
                                "EXAMPLES"})
        EXPECT_NE(page.find(std::string(".SH ") + section + "\n"), std::string::npos) << section;
}

TEST(ZoltPage, DescribesEveryVariableTheProgramReads) {
    const std::string page = readFile(ZOLT_MAN_DIR "/zolt.1");
    // Group 1 is the bare name: getenv("ZOLT_AUDIO") yields ZOLT_AUDIO. A name that reaches getenv
    // through a constant is not found, nor is one with a digit.
    const std::regex read(R"re(getenv\("(ZOLT_[A-Z_]+)"\))re");
    std::set<std::string> variables;
    for (const auto& e : std::filesystem::recursive_directory_iterator(ZOLT_SOURCE_DIR "/src")) {
        // Sources in a sim folder are left out, so variables read there need no entry in zolt(1).
        if (!e.is_regular_file() || e.path().string().find("/sim/") != std::string::npos) continue;
        const std::string text = readFile(e.path().string());
        // The iterator points into text and read, so both have to outlive the loop.
        for (std::sregex_iterator it(text.begin(), text.end(), read), end; it != end; ++it)
            variables.insert((*it)[1]);
    }
    // If the scan matched nothing, the loop below would pass without a check.
    EXPECT_FALSE(variables.empty());
    // The page must give the name a .B line of its own; a mention within a sentence does not
    // count.
    for (const std::string& v : variables) EXPECT_NE(page.find(".B " + v + "\n"), std::string::npos) << v;
}

}  // namespace
