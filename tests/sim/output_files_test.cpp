// zolt-sim's output files as a user gets them: never written through a
// link, all of them or none, never over the text file or one another, and
// no temporary file left however the program ends.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "machines/sim/sim.h"
#include "outputs/file/file.h"
#include "sim_fixture.h"
#include "support/run_sim.h"
#include "support/scratch_files.h"

namespace {

namespace fs = std::filesystem;
using simtest::SimOptions;
using simtest::SimRun;

const std::string kSample = std::string(ZOLT_SAMPLES_DIR) + "/threads.txt";

using scratch::freshDir;
using scratch::namesIn;
using scratch::readFile;

void writeFile(const fs::path& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

long temporaries(const fs::path& dir) {
    const auto names = namesIn(dir);
    return std::count_if(names.begin(), names.end(), [](const std::string& n) { return n.rfind(".zolt", 0) == 0; });
}

SimRun runIn(const fs::path& dir, std::vector<std::string> args, SimOptions o = {}) {
    o.dir = dir;
    return simtest::runSim(ZOLT_SIM_BINARY, args, o);
}

// Waits (in real time: zolt-sim runs on its own) until the run has made
// `count` temporary files (two for each output: one to write, one to keep
// the file it replaces), so until it is past its checks when that is all.
void untilPrepared(const fs::path& dir, long count = 1) {
    for (int i = 0; i < 10000 && temporaries(dir) < count; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

int lines(const std::string& text) { return static_cast<int>(std::count(text.begin(), text.end(), '\n')); }

// Every option that writes a file, with the value it takes for `name`.
const struct {
    const char* option;
    std::string (*value)(const std::string& name);
} kFileOptions[] = {
    {"--trace", [](const std::string& n) { return n; }},
    {"--cast", [](const std::string& n) { return n; }},
    {"--wav", [](const std::string& n) { return n; }},
    {"--png", [](const std::string& n) { return "5:" + n; }},
};

TEST(OutputFiles, ALinkAtThePlaceIsReplacedNotFollowed) {
    for (const auto& o : kFileOptions) {
        SCOPED_TRACE(o.option);
        const fs::path dir = freshDir("link");
        writeFile(dir / "victim", "keep");
        fs::create_symlink("victim", dir / "out");
        const SimRun r = runIn(dir, {o.option, o.value("out"), "--until", "9", "--", "a", kSample});
        EXPECT_EQ(r.status, 3) << r.err;
        EXPECT_EQ(readFile(dir / "victim"), "keep");
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(dir / "out")));
        EXPECT_GT(fs::file_size(dir / "out"), 4u);
        EXPECT_EQ(namesIn(dir), (std::vector<std::string>{"out", "victim"}));
    }
}

// A link to something that is not a regular file stands for it (as
// /dev/stdout does): it is refused and left as it is, as is a FIFO or a
// device at the place itself. The links and the FIFO are the test's own.
TEST(OutputFiles, ALinkToADeviceAFifoOrAFolderIsRefusedAndKept) {
    const struct {
        const char* what;
        const char* target;  // of the link "out", "" for none
        const char* says;
    } cases[] = {
        {"a link to a character device", "/dev/null", "is not a regular file"},
        {"a link to a FIFO", "fifo", "is not a regular file"},
        {"a link to a folder", "sub", "'out'"},  // "is a folder", or the trace's "Is a directory"
        {"a FIFO itself", "", "is not a regular file"},
    };
    for (const auto& o : kFileOptions) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(o.option) + ": " + c.what);
            const fs::path dir = freshDir("devlink");
            ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
            fs::create_directory(dir / "sub");
            const std::string out = *c.target ? "out" : "fifo";
            if (*c.target) fs::create_symlink(c.target, dir / "out");
            const auto before = namesIn(dir);
            const SimRun r = runIn(dir, {o.option, o.value(out), "--until", "9", "--", "a", kSample});
            EXPECT_EQ(r.status, 2);
            EXPECT_EQ(lines(r.err), 1) << r.err;
            EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
            EXPECT_EQ(namesIn(dir), before);
            if (*c.target) {
                ASSERT_TRUE(fs::is_symlink(dir / "out"));
                EXPECT_EQ(fs::read_symlink(dir / "out"), c.target);
            }
            EXPECT_TRUE(fs::is_fifo(dir / "fifo"));
        }
    }
}

// "-" is standard output, written into; the trace, which keeps its end in
// place, needs a file.
TEST(OutputFiles, ADashWritesIntoStandardOutput) {
    const fs::path dir = freshDir("dash");
    const SimRun sheet = runIn(dir, {"--worksheet", "-", "--key", "121:Esc", "--", "a", kSample});
    EXPECT_EQ(sheet.status, 0) << sheet.err;
    EXPECT_EQ(sheet.out.rfind("{\"seed\": 1, \"questions\": [", 0), 0u) << sheet.out;
    EXPECT_NE(sheet.out.find("]}\nexit 0\n"), std::string::npos) << sheet.out;
    const SimRun png = runIn(dir, {"--png", "5:-", "--at", "1", "--until", "9", "--", "a", kSample});
    EXPECT_EQ(png.status, 3) << png.err;
    // The screen printed during the run comes before the picture written after it.
    EXPECT_EQ(png.out.rfind("--- t=1\n", 0), 0u);
    EXPECT_NE(png.out.find("\x89PNG"), std::string::npos);
    const SimRun trace = runIn(dir, {"--trace", "-", "--until", "9", "--", "a", kSample});
    EXPECT_EQ(trace.status, 2);
    EXPECT_NE(trace.err.find("--trace needs a file"), std::string::npos) << trace.err;
    EXPECT_TRUE(namesIn(dir).empty());
}

// The same output twice would leave one name empty or as it was: refused
// before anything is touched.
TEST(OutputFiles, AnOutputGivenTwiceIsRefusedBeforeAnythingIsTouched) {
    for (const auto& o : kFileOptions) {
        if (o.option == std::string("--png")) continue;  // a picture for each moment
        SCOPED_TRACE(o.option);
        const fs::path dir = freshDir("twice");
        writeFile(dir / "old", "keep");
        const SimRun r = runIn(dir, {o.option, o.value("old"), o.option, o.value("new"), "--until", "9", "--", "a", kSample});
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(lines(r.err), 1) << r.err;
        EXPECT_NE(r.err.find(std::string(o.option) + " is given twice ('old' and 'new')"), std::string::npos) << r.err;
        EXPECT_EQ(namesIn(dir), std::vector<std::string>{"old"});
        EXPECT_EQ(readFile(dir / "old"), "keep");
    }
}

// The temporary name must fit wherever the final one does.
TEST(OutputFiles, ANameAsLongAsAFolderHoldsIsWritten) {
    const std::string name(NAME_MAX, 'n');
    for (const auto& o : kFileOptions) {
        SCOPED_TRACE(o.option);
        const fs::path dir = freshDir("long");
        const SimRun r = runIn(dir, {o.option, o.value(name), "--until", "9", "--", "a", kSample});
        EXPECT_EQ(r.status, 3) << r.err;
        EXPECT_EQ(namesIn(dir), std::vector<std::string>{name});
    }
}

// The writer itself: a rename that fails takes back the ones before it, and
// a commit can be taken back or settled.
TEST(OutputFiles, CommitIsAllOrNothing) {
    const fs::path dir = freshDir("commit");
    const auto make = [&](file::Output& out, const char* name, const std::string& text) {
        file::Failure why;
        ASSERT_TRUE(out.create((dir / name).string(), {.fifo = false, .keepOld = true}, why)) << why.text();
        ASSERT_TRUE(out.write(text.data(), text.size()) && out.close());
    };
    writeFile(dir / "a", "old a");
    {
        file::Output a, b;
        make(a, "a", "new a");
        make(b, "b", "new b");
        fs::create_directory(dir / "b");  // made while the run went on
        file::Output* both[] = {&a, &b};
        std::size_t failed = 9;
        EXPECT_FALSE(file::commitAll(both, failed));
        EXPECT_EQ(errno, EISDIR);
        EXPECT_EQ(failed, 1u);
        EXPECT_EQ(readFile(dir / "a"), "old a");
    }
    EXPECT_EQ(namesIn(dir), (std::vector<std::string>{"a", "b"}));
    fs::remove(dir / "b");
    for (const bool keep : {false, true}) {
        SCOPED_TRACE(keep ? "settled" : "taken back");
        file::Output a, b;
        make(a, "a", "new a");
        make(b, "b", "new b");
        file::Output* both[] = {&a, &b};
        std::size_t failed = 9;
        ASSERT_TRUE(file::commitAll(both, failed));
        EXPECT_EQ(readFile(dir / "a"), "new a");
        EXPECT_EQ(readFile(dir / "b"), "new b");
        if (keep) {
            file::settle(both);
        } else {
            file::takeBack(both);
            EXPECT_EQ(readFile(dir / "a"), "old a");
            EXPECT_EQ(namesIn(dir), std::vector<std::string>{"a"});
        }
    }
    EXPECT_EQ(namesIn(dir), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(readFile(dir / "a"), "new a");
}

TEST(OutputFiles, AFolderMadeAtOnePlaceDuringTheRunLeavesEveryFileAsItWas) {
    const fs::path dir = freshDir("folder_made");
    writeFile(dir / "a.cast", "old");
    SimOptions o;
    o.whileRunning = [&](pid_t) {
        untilPrepared(dir, 4);
        fs::create_directory(dir / "w.wav");
    };
    // Long enough that the folder is there well before the end.
    const SimRun r = runIn(dir, {"--cast", "a.cast", "--wav", "w.wav", "--until", "1000", "--", "a", kSample}, o);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, "zolt-sim: --wav: cannot write 'w.wav': " + std::string(std::strerror(EISDIR)) + "\n");
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(readFile(dir / "a.cast"), "old");
    EXPECT_EQ(namesIn(dir), (std::vector<std::string>{"a.cast", "w.wav"}));
}

TEST(OutputFiles, AnOutputOverTheTextFileOrAnotherOutputIsRefused) {
    const struct {
        const char* what;
        std::vector<std::string> options;
        const char* says;
        const char* text = "text.txt";  // the program's text file
    } cases[] = {
        {"two outputs, one name", {"--cast", "x", "--wav", "x"}, "--wav: 'x' is also the file of --cast"},
        {"two pictures, one name", {"--png", "5:p.png", "--png", "6:p.png"}, "--png: 'p.png' is also the file of --png"},
        {"the names of one new file", {"--trace", "new.json", "--cast", "sub/../new.json"},
         "'new.json' is also the file of --cast"},
        {"the text file", {"--trace", "text.txt"}, "--trace: 'text.txt' is the text file"},
        {"the text file by another path", {"--png", "5:sub/../text.txt"}, "'sub/../text.txt' is the text file"},
        {"a hard link to the text file", {"--wav", "hard"}, "--wav: 'hard' is the text file"},
        {"the file behind a text file that is a link", {"--cast", "text.txt"}, "--cast: 'text.txt' is the text file",
         "link"},
        {"a text file that is a link", {"--cast", "link"}, "--cast: 'link' is the text file", "link"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path dir = freshDir("clash");
        fs::copy_file(kSample, dir / "text.txt");
        fs::create_directory(dir / "sub");
        fs::create_hard_link(dir / "text.txt", dir / "hard");
        fs::create_symlink("text.txt", dir / "link");
        const auto before = namesIn(dir);
        std::vector<std::string> args = c.options;
        args.insert(args.end(), {"--until", "9", "--", "a", c.text});
        const SimRun r = runIn(dir, args);
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(lines(r.err), 1) << r.err;
        EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
        EXPECT_EQ(namesIn(dir), before);
        EXPECT_EQ(readFile(dir / "text.txt"), readFile(kSample));
    }
}

// However the run ends, its temporary files go with it, and no output is
// created.
TEST(OutputFiles, NothingIsLeftBehindHoweverTheRunEnds) {
    const std::vector<std::string> outputs = {"--trace", "t.json", "--wav", "w.wav", "--png", "9000:p.png"};
    const auto killWith = [](int sig) {
        return [sig](const fs::path& dir, SimOptions& o) {
            o.whileRunning = [sig, dir](pid_t pid) {
                untilPrepared(dir);
                ::kill(pid, sig);
            };
        };
    };
    const struct {
        const char* what;
        std::function<void(const fs::path&, SimOptions&)> arrange;
        std::vector<std::string> shell;  // runs zolt-sim; empty: none
        std::vector<std::string> extra;  // options
        int status, signal;
        const char* says;  // on standard error
        bool cast = true;  // with the cast among the outputs
    } cases[] = {
        {"SIGTERM", killWith(SIGTERM), {}, {}, -1, SIGTERM, ""},
        {"SIGHUP", killWith(SIGHUP), {}, {}, -1, SIGHUP, ""},
        {"SIGINT", killWith(SIGINT), {}, {}, -1, SIGINT, ""},
        {"the reader of standard output goes, as with | head -1",
         [](const fs::path&, SimOptions& o) {
             int ends[2];
             ASSERT_EQ(::pipe2(ends, O_CLOEXEC), 0);
             o.stdoutFd = ends[1];
             o.whileRunning = [reader = ends[0]](pid_t) {
                 char c;
                 while (::read(reader, &c, 1) == 1 && c != '\n') {
                 }
                 ::close(reader);
             };
         },
         {}, {}, -1, SIGPIPE, ""},
        // Memory runs out as the tone changes that --sound prints pile up: a
        // limit well above what the program needs to start, so that only the
        // run exhausts it (the cast, whose making is slow, left out).
        {"out of memory", nullptr, {"/bin/sh", "-c", "ulimit -v 50000; exec \"$0\" \"$@\"", ZOLT_SIM_BINARY},
         {"--sound"}, 2, 0, "zolt-sim: out of memory\n", false},
        {"an error after the run", nullptr, {}, {"--key", "3:Esc"}, 2, 0, "zolt-sim: --at: t=22 is after the end"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
        if (!c.shell.empty()) continue;  // the sanitizers reserve more than such a limit
#endif
        const fs::path dir = freshDir("ends");
        SimOptions o;
        o.dir = dir;
        if (c.arrange) c.arrange(dir, o);
        std::vector<std::string> args;
        if (!c.shell.empty()) args.assign(c.shell.begin() + 1, c.shell.end());
        args.insert(args.end(), c.extra.begin(), c.extra.end());
        args.insert(args.end(), outputs.begin(), outputs.end());
        if (c.cast) args.insert(args.end(), {"--cast", "a.cast"});
        for (int t = 1; t < 9000; t += 3) args.insert(args.end(), {"--at", std::to_string(t)});
        args.insert(args.end(), {"--until", "100000000", "--", "a", kSample});
        const SimRun r = simtest::runSim(c.shell.empty() ? ZOLT_SIM_BINARY : c.shell[0], args, o);
        EXPECT_EQ(r.status, c.status) << r.err;
        EXPECT_EQ(r.signal, c.signal);
        EXPECT_EQ(r.err.rfind(c.says, 0), 0u) << r.err;
        EXPECT_LE(lines(r.err), 1) << r.err;
        EXPECT_EQ(namesIn(dir), std::vector<std::string>{});
    }
}

// Standard output is checked as any output: a write or close that fails is
// one line, status 2, and the files are taken back.
TEST(OutputFiles, AStandardOutputThatCannotBeWrittenFailsTheRun) {
    const std::vector<std::string> cases[] = {
        {"--help"},
        {"--version"},
        {"--cast", "a.cast", "--until", "5", "--", "a", kSample},
        {"--cast", "a.cast", "--at", "1", "--until", "5", "--", "a", kSample},
    };
    for (const auto& args : cases) {
        SCOPED_TRACE(args.front() + " " + std::to_string(args.size()));
        const fs::path dir = freshDir("full");
        writeFile(dir / "a.cast", "old");
        SimOptions o;
        o.stdoutPath = "/dev/full";
        const SimRun r = runIn(dir, args, o);
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.err, "zolt-sim: standard output: " + std::string(std::strerror(ENOSPC)) + "\n");
        EXPECT_EQ(readFile(dir / "a.cast"), "old");
        EXPECT_EQ(namesIn(dir), std::vector<std::string>{"a.cast"});
    }
}

// A run whose outputs need no tone changes keeps only the last two, which
// are those of the full history.
TEST(OutputFiles, ToneChangesAreKeptOnlyAsFarAsAsked) {
    sim::Options all;
    all.until = sim::fromSeconds(3600);
    sim::Options few = all;
    few.keepSoundUntil = -1;
    sim::Options some = all;
    some.keepSoundUntil = sim::fromSeconds(600);
    const sim::Outcome full = zolt::test::runProgram({"a", kSample}, all);
    const sim::Outcome last = zolt::test::runProgram({"a", kSample}, few);
    const sim::Outcome part = zolt::test::runProgram({"a", kSample}, some);
    ASSERT_GT(full.sound.size(), 100u);
    ASSERT_EQ(last.sound.size(), 2u);
    const auto same = [](const sim::SpeakerEvent& a, const sim::SpeakerEvent& b) {
        return a.time == b.time && a.sounding == b.sounding && a.divisor == b.divisor;
    };
    EXPECT_TRUE(same(last.sound[0], full.sound[full.sound.size() - 2]));
    EXPECT_TRUE(same(last.sound[1], full.sound.back()));
    const auto kept = std::count_if(full.sound.begin(), full.sound.end(),
                                    [](const sim::SpeakerEvent& e) { return e.time <= sim::fromSeconds(600); });
    ASSERT_EQ(part.sound.size(), static_cast<std::size_t>(kept) + 2);
    EXPECT_TRUE(std::equal(part.sound.begin(), part.sound.begin() + kept, full.sound.begin(), same));
    EXPECT_TRUE(same(part.sound.back(), full.sound.back()));
}

// A cast longer than the pieces it is written in is one header and its
// events in order.
TEST(OutputFiles, ACastWrittenAsTheRunGoesIsWhole) {
    const fs::path dir = freshDir("long_cast");
    const SimRun r = runIn(dir, {"--cast", "a.cast", "--until", "7200", "--", "a", kSample});
    ASSERT_EQ(r.status, 3) << r.err;
    const std::string cast = readFile(dir / "a.cast");
    ASSERT_GT(cast.size(), 1u << 20);  // more than one piece
    std::size_t at = cast.find('\n') + 1;
    EXPECT_EQ(cast.rfind("{\"version\": 2,", 0), 0u);
    double before = 0;
    int events = 0;
    while (at < cast.size()) {
        const std::size_t end = cast.find('\n', at);
        ASSERT_NE(end, std::string::npos);
        ASSERT_EQ(cast[at], '[') << cast.substr(at, 80);
        ASSERT_EQ(cast[end - 1], ']') << cast.substr(at, 80);
        const double t = std::stod(cast.substr(at + 1));
        EXPECT_GE(t, before);
        before = t;
        ++events;
        at = end + 1;
    }
    EXPECT_EQ(before, 7200);
    EXPECT_GT(events, 20000);
}

}  // namespace
