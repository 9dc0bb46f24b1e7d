// The Debian package that scripts/package.sh built from this build (the
// package_build case): its name, files and dependencies, lintian without an
// error, and its programs unpacked (dpkg-deb -x) and run.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <set>
#include <string>

#include "command.h"
#include "read_file.h"
#include "installed.h"

namespace {

using pkgtest::lines;
using pkgtest::run;

// The package is unpacked once for the suite, and the paths are kept in statics. SetUpTestSuite
// asserts nothing itself; it records the outcome in unpacked_, which SetUp checks before each
// test.
class Package : public testing::Test {
protected:
    static void SetUpTestSuite() {
        arch_ = run("dpkg --print-architecture").out;
        // The command's output ends in a newline, which would otherwise land in the middle of the
        // file name: "amd64\n" becomes "amd64". The check for empty matters because pop_back on an
        // empty string is undefined.
        if (!arch_.empty()) arch_.pop_back();
        deb_ = ZOLT_DEB_DIR "/zolt_" ZOLT_VERSION "_" + arch_ + ".deb";
        root_ = pkgtest::tempDir("unpacked");
        unpacked_ = run("dpkg-deb -x " + deb_ + " " + root_).status == 0;
    }
    // A fatal failure here keeps the test's body from running, so a package that did not unpack is
    // reported by its path and not as a list of missing files.
    void SetUp() override { ASSERT_TRUE(unpacked_) << deb_; }
    static std::string field(const char* name) {
        // Asked for a single field, dpkg-deb prints its value without the name, so only the final
        // newline has to go.
        std::string v = run("dpkg-deb -f " + deb_ + " " + name).out;
        if (!v.empty()) v.pop_back();
        return v;
    }

    static bool unpacked_;
    static std::string arch_, deb_, root_;
};
bool Package::unpacked_ = false;
std::string Package::arch_, Package::deb_, Package::root_;

TEST_F(Package, IsNamedAndDescribedByItsVersion) {
    EXPECT_EQ(field("Package"), "zolt");
    EXPECT_EQ(field("Version"), ZOLT_VERSION);
    EXPECT_EQ(field("Architecture"), arch_);
}

TEST_F(Package, HoldsExactlyTheFilesAUserGets) {
    std::set<std::string> want = {
        "usr", "usr/bin", "usr/bin/zolt", "usr/bin/zolt-sim",
        "usr/share", "usr/share/man", "usr/share/man/man1",
        "usr/share/man/man1/zolt.1.gz", "usr/share/man/man1/zolt-sim.1.gz",
        "usr/share/doc", "usr/share/doc/zolt", "usr/share/doc/zolt/README.md",
        // The guides README links, where its links lead.
        "usr/share/doc/zolt/doc", "usr/share/doc/zolt/doc/terminal.md", "usr/share/doc/zolt/doc/zolt-sim.md",
        "usr/share/doc/zolt/doc/browser.md", "usr/share/doc/zolt/doc/teaching.md", "usr/share/doc/zolt/doc/grading.md",
        "usr/share/doc/zolt/doc/building-and-testing.md",
        "usr/share/doc/zolt/doc/images", "usr/share/doc/zolt/doc/images/sample.png",
        "usr/share/doc/zolt/copyright", "usr/share/doc/zolt/changelog.gz",
        "usr/share/doc/zolt/samples", "usr/share/doc/zolt/samples/threads.txt",
        "usr/share/bash-completion", "usr/share/bash-completion/completions",
        "usr/share/bash-completion/completions/zolt-sim",
    };
    // The browser edition, which package.sh builds before it packs it.
    want.insert({"usr/share/zolt", "usr/share/zolt/web"});
    // Unlike the install test, this does not ask whether the browser edition exists: the package
    // must hold it.
    for (const std::string& f : pkgtest::tree(ZOLT_WEB_DIR)) want.insert("usr/share/zolt/web/" + f);
    EXPECT_EQ(pkgtest::tree(root_), want);
    // The set comparison sees names only; comparing these files byte for byte shows that the
    // package carries this build's copies.
    for (const std::string f : {"index.html", "zolt.js", "zolt.wasm", "glyphs.bin"})
        EXPECT_EQ(testsupport::readFile(root_ + "/usr/share/zolt/web/" + f), testsupport::readFile(ZOLT_WEB_DIR "/" + f)) << f;
}

TEST_F(Package, DependsOnTheLibrariesTheProgramsUse) {
    const std::string depends = field("Depends");
    // This is a substring search, so "libc6" is found in an entry with a version condition, and
    // "libasound2" also in a longer name such as libasound2t64.
    for (const char* library : {"libasound2", "libtinfo6", "libc6", "libstdc++6"})
        EXPECT_NE(depends.find(library), std::string::npos) << depends;
    // Nothing of the tests or the sanitizers.
    for (const char* library : {"libvterm", "libgtest", "libasan", "libubsan", "libtsan"})
        EXPECT_EQ(depends.find(library), std::string::npos) << depends;
}

TEST_F(Package, LintianFindsNoError) {
    // With --fail-on error, lintian's exit status reflects errors but not mere warnings. The loop
    // below then names each line that starts with "E: ".
    const auto r = run("lintian --fail-on error " + deb_);
    EXPECT_EQ(r.status, 0) << r.out;
    for (const std::string& line : lines(r.out)) EXPECT_NE(line.rfind("E: ", 0), 0u) << line;
}

TEST_F(Package, ItsProgramsRunUnpacked) {
    pkgtest::expectNoSourcePaths(root_ + "/usr/bin");
    pkgtest::expectSimRuns(root_ + "/usr/bin", root_ + "/usr/share/doc/zolt/samples");
    pkgtest::expectZoltEndsByEsc(root_ + "/usr/bin", root_ + "/usr/share/doc/zolt/samples");
    pkgtest::expectZoltAnswersHelpAndVersion(root_ + "/usr/bin");
    for (const char* page : {"zolt", "zolt-sim"})
        pkgtest::expectManRenders(root_ + "/usr/share/man/man1/" + page + ".1.gz");
}

// dpkg in a root of the test's own, so that nothing is installed on the
// machine: the package goes in, and out again without a trace.
TEST_F(Package, RemovingItLeavesNothingBehind) {
    if (::geteuid() != 0) GTEST_SKIP() << "dpkg installs as root only";
    const std::string root = pkgtest::tempDir("dpkg-root");
    // A root of its own needs dpkg's database before dpkg can work there. The empty status file
    // says that no package is installed yet.
    std::filesystem::create_directories(root + "/var/lib/dpkg/info");
    std::filesystem::create_directories(root + "/var/lib/dpkg/updates");
    run("touch " + root + "/var/lib/dpkg/status");
    const std::string dpkg = "dpkg --root=" + root + " ";
    // The libraries are the machine's, not in this root.
    const auto installed = run(dpkg + "--force-depends -i " + deb_);
    ASSERT_EQ(installed.status, 0) << installed.out << installed.err;
    std::set<std::string> have = pkgtest::tree(root);
    // Drops the database that was set up above, "var" itself included, so that only the package's
    // files remain to compare. The package puts nothing under var, so nothing of its own is lost
    // here.
    std::erase_if(have, [](const std::string& p) { return p.rfind("var", 0) == 0; });
    EXPECT_EQ(have, pkgtest::tree(root_));
    // Removal with -r keeps configuration files, so a package that gained one would fail the check
    // below.
    const auto removed = run(dpkg + "-r zolt");
    ASSERT_EQ(removed.status, 0) << removed.out << removed.err;
    // Directories count too: usr and everything under it must be gone, while dpkg's own records
    // under var may stay.
    for (const std::string& p : pkgtest::tree(root)) EXPECT_EQ(p.rfind("var", 0), 0u) << p << " is left";
}

}  // namespace
