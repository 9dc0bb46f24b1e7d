// The timer tick handler, the music and the running header.
#include <gtest/gtest.h>

#include "sim_fixture.h"
#include "handlers/header.h"
#include "handlers/timer.h"

namespace zolt::test {
namespace {

// Lets n ticks fall due, from just after a tick to just after a tick.
void ticks(int n) {
    // The target is worked out from the ticks already delivered, not from the present time, so
    // time used by the piece does not add up: with 4 delivered, ticks(1) runs to the moment of
    // tick 5.
    const sim::Clock next = static_cast<sim::Clock>(sim::ticksDelivered() + n) * sim::kTickClocks;
    sim::passTime(next - sim::now());
}

TEST(TimerTick, HeaderStepsEveryPeriodAndWrapsFromColumn1To80) {
    std::vector<int> columns;
    runPiece([&] {
        startRun();
        // Starts next to the left edge, so that three steps cover both the last column and the
        // wrap.
        runState.headerColumn = 2;
        for (int i = 0; i < 18; ++i) {
            ticks(1);
            columns.push_back(runState.headerColumn);
        }
    });
    // Period 6: steps on ticks 6, 12 and 18; 2 -> 1 -> 80 -> 79, never 0.
    const std::vector<int> expected = {2, 2, 2, 2, 2, 1, 1, 1, 1, 1, 1, 80, 80, 80, 80, 80, 80, 79};
    EXPECT_EQ(columns, expected);
}

// The step comes when the counter is a multiple of the period, not when it equals it: a counter at
// 4 has already passed 3, but 6 still matches.
TEST(TimerTick, PeriodLoweredUnderTheCounterWaitsForTheNextMultiple) {
    std::vector<int> columns;
    runPiece([&] {
        startRun();
        ticks(4);  // headerCounter 4
        runState.headerPeriod = 3;
        for (int i = 0; i < 4; ++i) {
            ticks(1);
            columns.push_back(runState.headerColumn);
        }
    });
    // No step at 5, a step at 6 (counter back to 0), the next 3 ticks later.
    EXPECT_EQ(columns, (std::vector<int>{30, 29, 29, 29}));
}

TEST(TimerTick, StoppedThreadsKeepTheirCountersAndTickCountStillCounts) {
    std::uint16_t headerCounter = 0, musicCounter = 0, tickCount = 0;
    int column = 0;
    std::size_t toneChanges = 0;
    runPiece([&] {
        startRun();
        // Three ticks are fewer than either period (header 6, music 5), so both counters stand at
        // 3 and neither thread has stepped yet.
        ticks(3);
        runState.threadState[kHeaderThread] = kStopped;
        runState.threadState[kMusicThread] = kStopped;
        // Only tone changes made after the stop are to be counted.
        const std::size_t before = sim::speakerHistory().size();
        runState.tickCount = 0;
        ticks(100);
        headerCounter = runState.headerCounter;
        musicCounter = runState.musicCounter;
        tickCount = runState.tickCount;
        column = runState.headerColumn;
        toneChanges = sim::speakerHistory().size() - before;
    });
    // The counters are frozen, not cleared, while tickCount goes on by itself through all 100
    // ticks.
    EXPECT_EQ(headerCounter, 3);
    EXPECT_EQ(musicCounter, 3);
    EXPECT_EQ(column, 30);
    EXPECT_EQ(tickCount, 100);
    EXPECT_EQ(toneChanges, 0u);
}

TEST(TimerTick, TickCountWrapsAndPassesEveryTickOn) {
    // Starts at 1 so that the expected 0 can only have come from the run.
    std::uint16_t tickCount = 1;
    std::uint32_t timeOfDay = 0;
    runPiece([&] {
        startRun();
        // The largest 16-bit value: the next tick has to bring 0 and must not disturb the call of
        // the previous handler.
        runState.tickCount = 65535;
        const std::uint32_t before = platform::machine::biosTimeOfDay();
        ticks(1);
        tickCount = runState.tickCount;
        timeOfDay = platform::machine::biosTimeOfDay() - before;
    });
    EXPECT_EQ(tickCount, 0);
    EXPECT_EQ(timeOfDay, 1u) << "the previous handler keeps the time of day";
}

// Saw the header row at the moment the tone changed.
std::string headerAtToneChange;
// Keeps the header row as it is when a tone starts; silence is ignored, so the string stays empty
// until something sounds.
void watchTone(platform::machine::SpeakerState s) {
    if (s.sounding) headerAtToneChange = rowText(1, 1, 80);
}

TEST(TimerTick, BothStepsOnOneTickRedrawTheHeaderFirst) {
    std::string headerAfter;
    runPiece([&] {
        startRun();
        // With equal periods both steps fall on every third tick, which is the case whose order is
        // tested.
        runState.headerPeriod = 3;
        runState.musicPeriod = 3;
        // A draw of 0 to 18 Hz would start no tone; seeds differ, try until one sounds.
        platform::machine::setSpeakerObserver(&watchTone);
        // The loop ends on the first tick group with a tone, before the header can move again. So
        // the row read next is the one that this very tick produced.
        for (int attempt = 0; attempt < 20 && headerAtToneChange.empty(); ++attempt) ticks(3);
        headerAfter = rowText(1, 1, 80);
    });
    // If no tone sounded there is nothing to compare, and the order would remain untested.
    ASSERT_FALSE(headerAtToneChange.empty());
    // Had the music gone first, the row seen at the tone would still show the header one column
    // further right.
    EXPECT_EQ(headerAtToneChange, headerAfter);
    // Rules out that two blank rows were found equal.
    EXPECT_NE(headerAfter.find("Варнибулок"), std::string::npos);
}

TEST(Music, EveryChangeIsATone19To1499HzOrSilenceAndComesOnThePeriod) {
    // Thousands of changes: some draws fall under 19 Hz and stay silent.
    sim::Outcome out = runPiece([&] {
        startRun();
        // The music period is 5 ticks, so this gives about 20000 draws.
        ticks(5 * 20000);
    }, 1e6);
    int silentChanges = 0, sounding = 0;
    for (std::size_t i = 0; i < out.sound.size(); ++i) {
        const sim::SpeakerEvent& e = out.sound[i];
        EXPECT_EQ(e.time % (5 * sim::kTickClocks), 0) << "changes come every 5 ticks";
        if (e.sounding) {
            ++sounding;
            // The divisor falls as the tone rises, so 1499 Hz gives the lower bound, 795, and 19
            // Hz the upper one, 62799. For 18 Hz it would be 66287, more than the timer's 16 bits
            // can hold.
            EXPECT_GE(e.divisor, 1193181 / 1499);
            EXPECT_LE(e.divisor, 1193181 / 19);
        } else {
            ++silentChanges;
        }
    }
    // About 253 of the 20000 draws should be silent; both bounds are set well away from that, so
    // the random sequence does not decide the result.
    EXPECT_GT(sounding, 19000);
    EXPECT_GT(silentChanges, 50);  // about 19 in 1500 of 20000 changes
}

struct HeaderCase {
    int column;
    const char* text;
    std::string row;  // the 80 characters; attributes follow from `blue`
    std::pair<int, int> blue[2];
};

// The 32-character text ends exactly in column 80 from column 49; from 50 its last letter wraps to
// column 1. Of the 90 characters started in column 1, the last ten wrap and overwrite columns 1 to
// 10.
TEST(DrawHeader, PlacesAndWrapsTheText) {
    const std::string t = "Варнибулок. Операционные системы";
    const std::string bar(80, ' ');
    struct Case {
        int column;
        std::string text;
        std::string row;
        std::vector<std::pair<int, int>> blue;  // column ranges in 31h
    } cases[] = {
        {49, t, std::string(48, '.') + t, {{49, 80}}},
        {50, t, "ы" + std::string(48, '.') + "Варнибулок. Операционные систем", {{1, 1}, {50, 80}}},
        {80, t, "арнибулок. Операционные системы" + std::string(48, '.') + "В", {{1, 31}, {80, 80}}},
        {1, "", std::string(80, '.'), {}},
        {1, std::string(85, 'a') + "bcdef", std::string(5, 'a') + "bcdef" + std::string(70, 'a'), {{1, 80}}},
    };
    for (const Case& c : cases) {
        std::string row, attrs;
        runPiece([&] {
            // Writes only the character byte of each cell, at even offsets. The dots that remain
            // show which characters drawHeader leaves alone.
            for (int col = 1; col <= 80; ++col) platform::pokeVideo((col - 1) * 2, '.');
            runState.headerRow = 1;
            runState.headerColumn = static_cast<std::int16_t>(c.column);
            // A video cell holds one byte per character, so the text has to be in code page 866
            // before it is drawn.
            runState.headerText = platform::String(cp866(c.text));
            drawHeader();
            row = rowText(1);
            attrs = rowAttrs(1);
        });
        EXPECT_EQ(row, c.row) << c.column;
        std::string expectedAttrs;
        // Cells outside the text are expected in 33h, whose foreground and background are the same
        // colour: old characters stay in memory but cannot be seen.
        for (int col = 1; col <= 80; ++col) {
            bool blue = false;
            for (auto [a, b] : c.blue) blue = blue || (col >= a && col <= b);
            expectedAttrs += blue ? "31" : "33";
        }
        EXPECT_EQ(attrs, expectedAttrs) << c.column;
    }
}

// Too low a frequency must leave no event at all, not even a silent one, so 440 Hz is the only
// entry. Its divisor, 2711.77, is cut to 2711.
TEST(ToneStart, NothingBelow19HzAndTheDivisorTruncates) {
    sim::Outcome out = runPiece([&] {
        platform::toneStart(18);
        platform::toneStart(0);
        platform::toneStart(440);
    });
    ASSERT_EQ(out.sound.size(), 1u);
    EXPECT_TRUE(out.sound[0].sounding);
    EXPECT_EQ(out.sound[0].divisor, 1193181 / 440);
    // Bits 0 and 1 of port 61h open the timer's gate and connect it to the speaker; both are
    // needed for a sound.
    EXPECT_EQ(platform::inPort(0x61) & 3, 3);
}

}  // namespace
}  // namespace zolt::test
