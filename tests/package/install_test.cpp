// cmake --install into a fresh prefix: every file in its place, and the
// installed programs run from there.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>

#include "command.h"
#include "installed.h"
#include "read_file.h"

namespace {

using pkgtest::run;

// The tests share one prefix, filled once before the first of them runs, so none relies on another
// having gone first. A test that left a file in the prefix could make the tree comparison in
// PutsEveryFileInItsPlace fail.
class Install : public testing::Test {
protected:
    static void SetUpTestSuite() {
        prefix_ = pkgtest::tempDir("install");
        const auto r = run("cmake --install " ZOLT_BUILD_DIR " --prefix " + prefix_);
        ASSERT_EQ(r.status, 0) << r.out << r.err;
    }
    static std::string prefix_;
};
std::string Install::prefix_;

TEST_F(Install, PutsEveryFileInItsPlace) {
    // Directories stand in the set as entries of their own, so a new file in a new folder needs a
    // line for each level.
    std::set<std::string> want = {
        "bin", "bin/zolt", "bin/zolt-sim",
        "share", "share/man", "share/man/man1", "share/man/man1/zolt.1", "share/man/man1/zolt-sim.1",
        "share/doc", "share/doc/zolt", "share/doc/zolt/README.md",
        // The guides README links, where its links lead.
        "share/doc/zolt/doc", "share/doc/zolt/doc/terminal.md", "share/doc/zolt/doc/zolt-sim.md",
        "share/doc/zolt/doc/browser.md", "share/doc/zolt/doc/teaching.md", "share/doc/zolt/doc/grading.md",
        "share/doc/zolt/doc/building-and-testing.md",
        "share/doc/zolt/doc/images", "share/doc/zolt/doc/images/sample.png",
        "share/doc/zolt/samples", "share/doc/zolt/samples/threads.txt",
        "share/bash-completion", "share/bash-completion/completions", "share/bash-completion/completions/zolt-sim",
    };
    // The browser edition, when it was built.
    if (std::filesystem::is_directory(ZOLT_WEB_DIR)) {
        // Names from the build's tree are relative to it: index.html becomes
        // share/zolt/web/index.html. Without that build the set has no share/zolt, so an install
        // that made the folder anyway would fail.
        want.insert({"share/zolt", "share/zolt/web"});
        for (const std::string& f : pkgtest::tree(ZOLT_WEB_DIR)) want.insert("share/zolt/web/" + f);
    }
    // Comparing whole sets catches a stray file as well as a missing one.
    EXPECT_EQ(pkgtest::tree(prefix_), want);
    // The tree holds names only, so the sample's bytes are compared separately.
    EXPECT_EQ(testsupport::readFile(prefix_ + "/share/doc/zolt/samples/threads.txt"),
              testsupport::readFile(ZOLT_SOURCE_DIR "/samples/threads.txt"));
}

TEST_F(Install, ZoltSimRuns) { pkgtest::expectSimRuns(prefix_ + "/bin", prefix_ + "/share/doc/zolt/samples"); }

TEST_F(Install, ZoltAnswersHelpAndVersionWithoutATerminal) {
    pkgtest::expectZoltAnswersHelpAndVersion(prefix_ + "/bin");
}

TEST_F(Install, ZoltStartsInATerminalAndEndsByEsc) {
    pkgtest::expectZoltEndsByEsc(prefix_ + "/bin", prefix_ + "/share/doc/zolt/samples");
}

TEST_F(Install, ManualPagesRender) {
    for (const char* page : {"zolt", "zolt-sim"})
        pkgtest::expectManRenders(prefix_ + "/share/man/man1/" + page + ".1");
}

}  // namespace
