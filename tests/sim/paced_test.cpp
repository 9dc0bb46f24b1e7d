// The machine as a paced host drives it: asked before every step of time,
// fed keys while running, told of the end before the run unwinds.
#include <gtest/gtest.h>

#include <random>

#include "handlers/timer.h"
#include "platform/record.h"
#include "sim_fixture.h"

namespace zolt::test {
namespace {

const std::string kSample = ZOLT_SAMPLES_DIR "/threads.txt";
constexpr std::uint8_t kE = 0x12, kEsc = 0x01;

void expectSameRun(const sim::Outcome& a, const sim::Outcome& b) {
    EXPECT_EQ(a.exited, b.exited);
    EXPECT_EQ(a.exitCode, b.exitCode);
    EXPECT_EQ(a.endTime, b.endTime);
    EXPECT_EQ(a.page, b.page);
    ASSERT_EQ(a.sound.size(), b.sound.size());
    for (std::size_t i = 0; i < a.sound.size(); ++i) {
        EXPECT_EQ(a.sound[i].time, b.sound[i].time);
        EXPECT_EQ(a.sound[i].sounding, b.sound[i].sounding);
        EXPECT_EQ(a.sound[i].divisor, b.sound[i].divisor);
    }
}

sim::Options withKeys(std::uint64_t seed) {
    sim::Options o;
    o.seed = seed;
    o.until = sim::fromSeconds(120);
    sim::pressKey(o, 3, kE);
    sim::pressKey(o, 40, kEsc);
    return o;
}

TEST(Paced, AskedBeforeEveryStepOfTimeTheRunIsTheSame) {
    for (std::uint64_t seed : {1u, 9u, 123u}) {
        SCOPED_TRACE(seed);
        const sim::Outcome straight = runProgram({"a", kSample}, withKeys(seed));
        sim::Options o = withKeys(seed);
        sim::Clock last = 0;
        int asked = 0, backwards = 0;
        o.pace = [&](sim::Clock next) {
            if (next <= sim::now() || next < last) ++backwards;
            last = next;
            ++asked;
            return true;
        };
        expectSameRun(runProgram({"a", kSample}, o), straight);
        EXPECT_EQ(backwards, 0);
        // At least every tick up to the end was asked for.
        EXPECT_GE(asked, static_cast<int>(straight.endTime / sim::kTickClocks));
    }
}

TEST(Paced, AKeyFedWhileRunningActsAsTheSameKeyScripted) {
    // The key is fed when the machine asks to go past 7 s, for 7 s itself or
    // for a moment already gone (it then comes at once).
    for (double feedAt : {7.0, 0.0}) {
        SCOPED_TRACE(feedAt);
        sim::Options o;
        o.seed = 5;
        o.until = sim::fromSeconds(60);
        sim::Clock fedAt = -1;
        o.pace = [&](sim::Clock next) {
            if (fedAt >= 0 || next < sim::fromSeconds(7)) return true;
            fedAt = std::max(sim::fromSeconds(feedAt), sim::now());
            sim::feedScanByte({sim::fromSeconds(feedAt), kE});
            sim::feedScanByte({sim::fromSeconds(feedAt), kE | 0x80});
            return false;
        };
        const sim::Outcome fed = runProgram({"a", kSample}, o);
        ASSERT_GE(fedAt, 0);
        sim::Options scripted;
        scripted.seed = 5;
        scripted.until = sim::fromSeconds(60);
        scripted.scanBytes = {{fedAt, kE}, {fedAt, kE | 0x80}};
        const sim::Outcome want = runProgram({"a", kSample}, scripted);
        expectSameRun(fed, want);
        EXPECT_EQ(runState.musicPeriod, 4);
    }
}

// Counts what the run records: turns, states, buffers, keys, the end.
struct EventCount final : platform::events::Recorder {
    std::size_t n = 0;
    void record(const platform::events::Event&) override { ++n; }
};

// Keys at random moments among those the program acts on (Esc left out),
// then Esc, so that paces, quanta and stops change under the promises.
sim::Options randomKeys(std::uint64_t seed) {
    const std::uint8_t acting[] = {0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0A, 0x0B,
                                   0x12, 0x13, 0x17, 0x18, 0x19, 0x24, 0x25, 0x26};
    std::mt19937_64 random(seed);
    sim::Options o;
    o.seed = seed;
    o.until = sim::fromSeconds(200);
    for (int i = 0; i < 60; ++i)
        sim::pressKey(o, std::uniform_real_distribution<double>(0, 100)(random), acting[random() % std::size(acting)]);
    sim::pressKey(o, 110, kEsc);
    return o;
}

TEST(Paced, NothingShownChangesBeforeTheQuietMomentTheMachineNames) {
    struct Case {
        const char* name;
        sim::Options options;
        double slept;  // at least this share of the asks falls inside a promise
    };
    sim::Options stopped = withKeys(4);
    sim::pressKey(stopped, 2, 0x17);  // header and music stopped: only the turns are left
    sim::pressKey(stopped, 2.5, 0x18);
    const Case cases[] = {{"keys E and Esc", withKeys(1), 0.5},
                          {"header and music stopped", stopped, 0.8},
                          {"random keys 1", randomKeys(1), 0.3},
                          {"random keys 2", randomKeys(2), 0.3},
                          {"random keys 3", randomKeys(3), 0.3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const sim::Outcome straight = runProgram({"a", kSample}, c.options);
        sim::Options o = c.options;
        EventCount events;
        sim::Clock promised = -1;
        platform::machine::PageSnapshot page{};
        std::size_t recorded = 0, sounds = 0;
        int asked = 0, inside = 0, broken = 0;
        o.pace = [&](sim::Clock next) {
            ++asked;
            if (sim::now() < promised) {
                ++inside;
                // A tick before the promised moment changed nothing shown or heard.
                if (platform::machine::snapshotPage() != page || events.n != recorded ||
                    sim::speakerHistory().size() != sounds)
                    ++broken;
                return true;
            }
            promised = sim::quietUntil(next, zolt::ticksBeforeTimerActs());
            EXPECT_GE(promised, next);
            page = platform::machine::snapshotPage();
            recorded = events.n;
            sounds = sim::speakerHistory().size();
            return true;
        };
        platform::events::recorder = &events;
        const sim::Outcome paced = runProgram({"a", kSample}, o);
        platform::events::recorder = nullptr;
        expectSameRun(paced, straight);
        EXPECT_EQ(broken, 0);
        EXPECT_GE(inside, c.slept * asked) << inside << " of " << asked;
    }
}

TEST(Paced, TheEndIsToldWithItsCodeBeforeTheRunReturns) {
    const struct {
        std::vector<std::string> args;
        int code;
    } cases[] = {{{"a", kSample}, 0}, {{"c", kSample}, 1}, {{"a"}, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.size());
        sim::Options o = withKeys(1);
        int told = -1;
        o.onExit = [&](int code) { told = code; };
        const sim::Outcome out = runProgram(c.args, o);
        EXPECT_TRUE(out.exited);
        EXPECT_EQ(out.exitCode, c.code);
        EXPECT_EQ(told, c.code);
    }
}

}  // namespace
}  // namespace zolt::test
