// The screen at a moment T is the page after everything stamped T: the
// interrupts and key bytes due then and the main flow's steps until it next
// lets time pass. The machine's probes and moment hook, and zolt-sim's --at,
// hold to it.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "sim_fixture.h"
#include "support/run_sim.h"

namespace zolt::test {
namespace {

namespace pm = platform::machine;

// The clock at which a delay of `ms` begun at 0 ends.
sim::Clock afterMs(int ms) { return (static_cast<sim::Clock>(ms) * sim::kClockHz + 500) / 1000; }
sim::Clock tickTime(int n) { return static_cast<sim::Clock>(n) * sim::kTickClocks; }

int keyBytes = 0;
void countKeyByte() { ++keyBytes; }

void mark() { platform::pokeVideo(0, 'A'); }
int marked() { return platform::peekVideo(0) == 'A'; }
// A pause, a write where it ends, another pause.
void markBetweenPauses() {
    platform::delay(300);
    mark();
    platform::delay(300);
}

TEST(Moment, AProbeSeesEverythingStampedItsTime) {
    const struct {
        const char* what;
        sim::Clock probe;
        double until;
        std::vector<sim::ScanByte> keys;
        std::function<void()> body;
        std::function<int()> seen;
        int want;
    } cases[] = {
        {"the tick due then", tickTime(3), 10, {}, [] { sim::passTime(sim::kClockHz); }, [] {
             return static_cast<int>(sim::ticksDelivered());
         }, 3},
        {"the key byte due then", afterMs(300), 10, {{afterMs(300), 0x02}},
         [] {
             platform::setVector(platform::kKeyboardVector, &countKeyByte);
             sim::passTime(sim::kClockHz);
         },
         [] { return keyBytes; }, 1},
        {"the main flow's write where its delay ends", afterMs(300), 10, {}, &markBetweenPauses, &marked, 1},
        {"nothing yet between two moments", afterMs(150), 10, {}, &markBetweenPauses, &marked, 0},
        {"the main flow's write after an interrupt then", tickTime(1), 10, {},
         [] {
             platform::waitForInterrupt();
             mark();
             platform::delay(300);
         },
         &marked, 1},
        {"the last write before the process ends", afterMs(300), 10, {},
         [] {
             platform::delay(300);
             mark();
             platform::halt(0);
         },
         &marked, 1},
        {"the last write before the run is stopped", afterMs(300), 0.3, {}, &markBetweenPauses, &marked, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        keyBytes = 0;
        int seen = -1, runs = 0;
        sim::Clock at = -1;
        sim::Options options;
        options.until = sim::fromSeconds(c.until);
        options.scanBytes = c.keys;
        options.probes.push_back({c.probe, [&] {
                                      seen = c.seen();
                                      at = sim::now();
                                      ++runs;
                                  }});
        runPiece(c.body, options);
        EXPECT_EQ(runs, 1);
        EXPECT_EQ(at, c.probe);
        EXPECT_EQ(seen, c.want);
    }
}

TEST(Moment, TheHookIsToldOnceAMomentOnceItIsOver) {
    struct Told {
        sim::Clock time;
        int marked;
    };
    std::vector<Told> told;
    sim::Options options;
    options.afterMoment = [&] { told.push_back({sim::now(), marked()}); };
    const sim::Outcome outcome = runPiece(
        [] {
            platform::delay(300);
            mark();
            platform::delay(300);
            platform::pokeVideo(0, 'B');
            platform::halt(0);
        },
        options);
    ASSERT_FALSE(told.empty());
    for (std::size_t i = 1; i < told.size(); ++i) ASSERT_LT(told[i - 1].time, told[i].time);
    int atTheWrite = 0;
    for (const Told& t : told) {
        EXPECT_EQ(t.marked, t.time >= afterMs(300) ? 1 : 0) << "at clock " << t.time;
        if (t.time == afterMs(300)) ++atTheWrite;
    }
    EXPECT_EQ(atTheWrite, 1);
    // The end is no moment the hook is told of: the outcome holds its page.
    EXPECT_LT(told.back().time, outcome.endTime);
    EXPECT_EQ(outcome.page[0], 'B');
}

// zolt-sim's screens, as it prints them with --attrs: the 25 rows of text,
// then the 25 rows of attributes.
std::string shown(const pm::PageSnapshot& page) {
    std::string out;
    for (int row = 1; row <= 25; ++row) out += rowText(page, row) + "\n";
    for (int row = 1; row <= 25; ++row) {
        for (int column = 1; column <= 80; ++column) {
            char hex[3];
            std::snprintf(hex, sizeof hex, "%02x", pm::cellAttr(page, column, row));
            out += hex;
        }
        out += "\n";
    }
    return out;
}

// The screen printed after the line "--- t=LABEL".
std::string printedScreen(const std::string& out, const std::string& label) {
    const std::string head = "--- t=" + label + "\n";
    std::size_t at = out.find(head);
    if (at == std::string::npos) return "no screen at t=" + label;
    at += head.size();
    std::size_t end = at;
    for (int line = 0; line < 50 && end != std::string::npos; ++line) end = out.find('\n', end) + 1;
    return out.substr(at, end - at);
}

const std::string kSample = ZOLT_SAMPLES_DIR "/threads.txt";

simtest::SimRun runSim(std::vector<std::string> args) {
    args.insert(args.end(), {"--", "a", kSample});
    return simtest::runSim(ZOLT_SIM_BINARY, args);
}

// In a default run turns begin on round times, so the page before and after
// them differs; the run stopped right there is the oracle.
TEST(Moment, ZoltSimAtIsThePageOfTheRunStoppedThen) {
    const double times[] = {10, 20, 30, 60, 120, 300};
    std::vector<std::string> args = {"--attrs", "--until", "301"};
    for (double t : times) args.insert(args.end(), {"--at", std::to_string(static_cast<int>(t))});
    const simtest::SimRun r = runSim(args);
    ASSERT_EQ(r.status, 3) << r.err;
    for (double t : times) {
        SCOPED_TRACE("t=" + std::to_string(t));
        sim::Options options;
        options.until = sim::fromSeconds(t);
        const sim::Outcome stopped = runProgram({"a", kSample}, options);
        ASSERT_FALSE(stopped.exited);
        EXPECT_EQ(printedScreen(r.out, std::to_string(static_cast<int>(t))), shown(stopped.page));
    }
}

TEST(Moment, AtEndIsTheLastScreenAndATimeAfterItIsRefused) {
    sim::Options options;
    sim::pressKey(options, 3, 0x01);
    const sim::Outcome outcome = runProgram({"a", kSample}, options);
    ASSERT_TRUE(outcome.exited);
    char endTime[32];
    std::snprintf(endTime, sizeof endTime, "%.17g", sim::toSeconds(outcome.endTime));
    ASSERT_EQ(sim::fromSeconds(std::stod(endTime)), outcome.endTime);

    const simtest::SimRun r = runSim({"--key", "3:Esc", "--attrs", "--at", "end", "--at", endTime});
    ASSERT_EQ(r.status, 0) << r.err;
    // The last screen comes after every other, just before the last line.
    EXPECT_EQ(r.out.substr(r.out.find("--- t=end\n")), "--- t=end\n" + shown(outcome.page) + "exit 0\n");
    EXPECT_EQ(printedScreen(r.out, endTime), shown(outcome.page)) << "the end time is the end";

    char shownEnd[32];
    std::snprintf(shownEnd, sizeof shownEnd, "%.4f", sim::toSeconds(outcome.endTime));
    const struct {
        std::vector<std::string> args;
        std::string err;
    } refused[] = {
        {{"--key", "3:Esc", "--at", "60"},
         "zolt-sim: --at: t=60 is after the end of the run at t=" + std::string(shownEnd) + "\n"},
        {{"--until", "50", "--at", "60"}, "zolt-sim: --at: t=60 is after the end of the run at t=50.0000\n"},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.err);
        const simtest::SimRun bad = runSim(c.args);
        EXPECT_EQ(bad.status, 2);
        EXPECT_EQ(bad.err, c.err);
        EXPECT_EQ(bad.out.find("exit "), std::string::npos) << bad.out;
    }
}

}  // namespace
}  // namespace zolt::test
