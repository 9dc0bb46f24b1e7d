// The files zolt writes as it runs (ZOLT_TRACE, ZOLT_AUDIO=wav): never
// through a link, never over the text file or each other, and a write that
// fails is one line after the end with status 2.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "pty_session.h"
#include "scratch_files.h"

namespace {

namespace fs = std::filesystem;
using ptytest::PtyOptions;
using ptytest::PtySession;
using ptytest::exited;

using scratch::freshDir;
using scratch::namesIn;
using scratch::readFile;

// Each case starts the program with an output aimed at its own text file or at the other output,
// and expects status 2, one exact message and an untouched directory. The cases share that
// directory, so a file left behind by one also fails those after it.
TEST(LiveFiles, AFileOverTheTextFileOrTheOtherIsRefusedBeforeTheStart) {
    const fs::path dir = freshDir("clash");
    fs::copy_file(fs::path(ZOLT_SAMPLES_DIR) / "threads.txt", dir / "threads.txt");
    // The target is relative, so it resolves beside the link, to the copy of threads.txt in this
    // directory.
    fs::create_symlink("threads.txt", dir / "link");
    const std::string text = readFile(dir / "threads.txt");
    const struct {
        const char* what;
        std::vector<std::string> env;
        std::string says;
        // Cases with three initializers keep this default; only the second case overrides it, with
        // "link".
        const char* text = "threads.txt";  // the program's text file
    } cases[] = {
        {"the trace", {"ZOLT_TRACE=threads.txt"}, "zolt: ZOLT_TRACE: 'threads.txt' is the text file\n"},
        {"the file behind a text file that is a link", {"ZOLT_TRACE=threads.txt"},
         "zolt: ZOLT_TRACE: 'threads.txt' is the text file\n", "link"},
        {"the WAV file", {"ZOLT_AUDIO=wav:./threads.txt"}, "zolt: ZOLT_AUDIO: './threads.txt' is the text file\n"},
        {"both into one", {"ZOLT_TRACE=out", "ZOLT_AUDIO=wav:" + (dir / "out").string()},
         "zolt: ZOLT_TRACE: 'out' is also the WAV file of ZOLT_AUDIO\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        PtyOptions o;
        o.directory = dir;
        o.args = {"a", c.text};
        // The last case spells one path two ways, "out" and its absolute form, and no such file
        // exists yet, so the clash must be found from the place named, not from equal strings or
        // an existing file.
        o.env = c.env;
        PtySession t(o);
        ptytest::expectEnd(t, exited(2), 10);
        EXPECT_EQ(t.stderrText(), c.says);
        // Escape sequences begin with this byte, so its absence shows that nothing was drawn.
        EXPECT_EQ(t.output().find('\x1b'), std::string::npos) << "the screen came up";
        EXPECT_EQ(namesIn(dir), (std::vector<std::string>{"link", "threads.txt"}));
        EXPECT_EQ(readFile(dir / "threads.txt"), text);
    }
}

// Both outputs start as links to the same victim, so following either one would overwrite "keep".
TEST(LiveFiles, ALinkAtThePlaceIsReplacedNotFollowed) {
    const fs::path dir = freshDir("link");
    // The temporary stream closes at the end of this statement, so the text is on file before the
    // program starts.
    std::ofstream(dir / "victim") << "keep";
    fs::create_symlink("victim", dir / "trace.json");
    fs::create_symlink("victim", dir / "music.wav");
    PtyOptions o;
    o.env = {"ZOLT_TRACE=" + (dir / "trace.json").string(), "ZOLT_AUDIO=wav:" + (dir / "music.wav").string()};
    PtySession t(o);
    ASSERT_TRUE(t.waitForPicture()) << t.stderrText();
    t.send("\x1b");
    ptytest::expectEnd(t, exited(0));
    EXPECT_EQ(readFile(dir / "victim"), "keep");
    for (const char* name : {"trace.json", "music.wav"}) {
        SCOPED_TRACE(name);
        // symlink_status looks at the name itself; fs::status would follow a surviving link and
        // accept the victim as a regular file.
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(dir / name)));
        // The victim's "keep" is 4 bytes, so an output must hold more than that.
        EXPECT_GT(fs::file_size(dir / name), 4u);
    }
    // With position 0, rfind can match only at the start, which makes this a prefix test.
    EXPECT_EQ(readFile(dir / "trace.json").rfind("{\"displayTimeUnit\":", 0), 0u);
    EXPECT_EQ(namesIn(dir), (std::vector<std::string>{"music.wav", "trace.json", "victim"}));
}

// A link to the terminal (as /dev/stdout is, here) or to a device is not a
// file to replace: refused before the start, the link kept.
TEST(LiveFiles, ALinkToTheTerminalOrADeviceIsRefusedAndKept) {
    const fs::path dir = freshDir("devlink");
    fs::create_symlink("/dev/null", dir / "null");
    // The process that opens this link decides what it means: in the program it is the program's
    // own standard output, here the test's. The checks below therefore read only the link's text.
    fs::create_symlink("/proc/self/fd/1", dir / "stdout");
    const struct {
        const char* what;
        std::string env;
        std::string says;
    } cases[] = {
        {"the trace to the terminal", "ZOLT_TRACE=stdout", "zolt: ZOLT_TRACE: cannot create the trace file 'stdout': it is not a regular file"},
        {"the trace to a device", "ZOLT_TRACE=null", "zolt: ZOLT_TRACE: cannot create the trace file 'null': it is not a regular file"},
        {"the WAV file to a device", "ZOLT_AUDIO=wav:null", "zolt: cannot create the WAV file 'null': it is not a regular file or a FIFO"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        PtyOptions o;
        o.directory = dir;
        o.env = {c.env};
        PtySession t(o);
        ptytest::expectEnd(t, exited(2), 10);
        const std::string err = t.stderrText();
        // Only the start of the message is fixed; the newline count below still holds it to one
        // line.
        EXPECT_EQ(err.rfind(c.says, 0), 0u) << err;
        EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
        EXPECT_EQ(t.output().find('\x1b'), std::string::npos) << "the screen came up";
        EXPECT_EQ(namesIn(dir), (std::vector<std::string>{"null", "stdout"}));
        EXPECT_EQ(fs::read_symlink(dir / "null"), "/dev/null");
        EXPECT_EQ(fs::read_symlink(dir / "stdout"), "/proc/self/fd/1");
    }
}

// ulimit -f: the trace reaches the limit. The run goes on; the failure is
// reported after the end and the status is 2, as for the WAV file.
TEST(LiveFiles, AFailedTraceWriteIsReportedAfterTheEndWithStatusTwo) {
    const fs::path dir = freshDir("limited");
    const fs::path trace = dir / "trace.json";
    constexpr long kLimit = 4096;
    PtyOptions o;
    o.env = {"ZOLT_TRACE=" + trace.string()};
    o.fileSizeLimit = kLimit;
    PtySession t(o);
    ASSERT_TRUE(t.waitForPicture()) << t.stderrText();
    // A stat that fails because the file isn't there yet counts as not ready. With the limit at
    // 4096, 3696 bytes is still too few and 3697 ends the wait.
    ASSERT_TRUE(t.waitFor([&] {
        struct stat st {};
        return ::stat(trace.c_str(), &st) == 0 && st.st_size + 400 > kLimit;
    }));
    // The file may still be just under the limit, so this leaves time for a write to cross it;
    // otherwise the empty standard error below would prove little.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(t.stderrText(), "") << "reported before the end";
    t.send("\x1b");
    // Esc alone ends a run with status 0, as in the link test above; the 2 here comes from the
    // failed write.
    ptytest::expectEnd(t, exited(2));
    const std::string err = t.stderrText();
    EXPECT_EQ(err.rfind("zolt: ZOLT_TRACE: writing the trace file '" + trace.string() + "' failed: ", 0), 0u) << err;
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
}

}  // namespace
