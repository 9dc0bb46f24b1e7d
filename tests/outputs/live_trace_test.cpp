// ZOLT_TRACE in the real program: the trace of the live run is a whole JSON
// document however the program ends, with the same tracks as zolt-sim's.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <functional>
#include <string>
#include <thread>

#include "pty_session.h"
#include "read_file.h"
#include "trace_check.h"

namespace {

using ptytest::PtyOptions;
using ptytest::PtySession;
using ptytest::Status;
using ptytest::exited;
using ptytest::killedBy;
using nlohmann::json;
using testsupport::readFile;

struct Ending {
    const char* name;
    std::function<void(PtySession&)> act;
    Status status;
    const char* endEvent;  // the trace's last event, if the program could write it
    bool failWrite = false;
};

std::string flagPath() { return "/tmp/zolt-trace-fail-write-" + std::to_string(::getpid()); }

TEST(LiveTrace, IsWholeJsonHoweverTheProgramEnds) {
    const Ending endings[] = {
        {"Esc", [](PtySession& t) { t.send("\x1b"); }, exited(0), "Конец, код 0"},
        {"SIGTERM", [](PtySession& t) { ::kill(t.pid(), SIGTERM); }, killedBy(SIGTERM), "Конец, код 143"},
        {"SIGHUP", [](PtySession& t) { ::kill(t.pid(), SIGHUP); }, killedBy(SIGHUP), "Конец, код 129"},
        {"a failed terminal write",
         [](PtySession& t) {
             std::FILE* f = std::fopen(flagPath().c_str(), "w");
             if (f) std::fclose(f);
             t.send("1");
         },
         exited(EIO), "Конец, код 5", true},
        {"a crash", [](PtySession& t) { ::kill(t.pid(), SIGSEGV); }, killedBy(SIGSEGV), nullptr},
        {"SIGKILL", [](PtySession& t) { ::kill(t.pid(), SIGKILL); }, killedBy(SIGKILL), nullptr},
    };
    for (const Ending& e : endings) {
        SCOPED_TRACE(e.name);
        const std::string path = "/tmp/zolt-trace-" + std::to_string(::getpid()) + ".json";
        std::remove(path.c_str());
        std::remove(flagPath().c_str());
        PtyOptions o;
        o.env = {"ZOLT_TRACE=" + path};
        if (e.failWrite) {
            o.preload = ZOLT_FAILING_WRITE;
            o.env.push_back("ZOLT_TEST_FAIL_WRITE=" + flagPath());
        }
        PtySession t(o);
        ASSERT_TRUE(t.waitForPicture()) << t.stderrText();
        // A few turns (0.2 s each at this time scale) and a key first.
        ASSERT_TRUE(t.waitFor([&] { return readFile(path).find("\"Элемент\"") != std::string::npos; }, 10));
        t.send("2");
        ASSERT_TRUE(t.waitFor([&] { return readFile(path).find("\"скан-код\":\"0x03\"") != std::string::npos; }, 5));
        e.act(t);
        if (e.status.code == SIGKILL && !e.status.exited) {
            // Nothing of the program runs after it: the terminal stays as left.
            const auto s = t.waitExit(10);
            ASSERT_TRUE(s.has_value());
            EXPECT_EQ(describe(*s), describe(e.status));
        } else {
            ptytest::expectEnd(t, e.status);
        }

        const json trace = json::parse(readFile(path));
        const json& events = trace["traceEvents"];
        tracecheck::expectTurnsApart(trace);
        if (e.endEvent) {
            EXPECT_EQ(events.back()["name"], e.endEvent) << events.back().dump();
        }
        std::remove(path.c_str());
        if (::testing::Test::HasFatalFailure()) return;
    }
}

// Only a file can hold a trace that stays whole: a FIFO (read or not) and a
// device are refused in one line before anything is drawn.
TEST(LiveTrace, OnlyAFileTakesTheTrace) {
    const std::string fifo = "/tmp/zolt-trace-fifo-" + std::to_string(::getpid());
    ::mkfifo(fifo.c_str(), 0600);
    for (const std::string& path : {fifo, std::string("/dev/null")}) {
        SCOPED_TRACE(path);
        PtyOptions o;
        o.env = {"ZOLT_TRACE=" + path};
        PtySession t(o);
        ptytest::expectEnd(t, exited(2), 10);
        EXPECT_EQ(t.stderrText().rfind("zolt: ZOLT_TRACE: cannot create the trace file '" + path + "': it is ", 0), 0u)
            << t.stderrText();
        EXPECT_EQ(t.output().find('\x1b'), std::string::npos) << "the screen came up";
    }
    std::remove(fifo.c_str());
}

}  // namespace
