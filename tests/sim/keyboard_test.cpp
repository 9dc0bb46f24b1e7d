// The keyboard handler: the scan-code table, clamps, the rewrite of the six
// time values on every byte, and toggleThread.
#include <gtest/gtest.h>

#include <algorithm>

#include "sim_fixture.h"
#include "handlers/keyboard.h"
#include "screen/cells.h"
#include "state/controls.h"

namespace zolt::test {
namespace {

// The defaulted comparison lets one EXPECT_EQ check all six time values, so a key that moves the
// wrong one fails as well.
struct Values {
    int q1, q2, q3, q4, header, music;
    bool operator==(const Values&) const = default;
};

// Reads the live runState, so it has to be called inside the runPiece body, right after the bytes
// under test.
Values current() {
    const RunState& s = runState;
    return {s.quantum[1], s.quantum[2], s.quantum[3], s.quantum[4], s.headerPeriod, s.musicPeriod};
}

// Hands the machine one raw byte at once; a press and its release are separate calls, such as 0x01
// and 0x81.
void key(std::uint8_t byte) { platform::machine::deliverKeyboardByte(byte); }

// One run of the table: the values set before the byte, and all six as they must stand after it.
struct KeyCase {
    std::uint8_t scan;
    Values before;
    Values after;
};

TEST(KeyboardHandler, ScanCodeTableWithClamps) {
    // The same values startRun leaves, as the Esc test below shows.
    const Values d{30, 30, 30, 30, 6, 5};
    // The keys come in pairs, lower then raise: 0x02 takes the first value from 30 to 29 and 0x03
    // takes it to 31. The clamp rows put the ends at 0 and 70 for the four quanta, and at 1 and 25
    // for the two periods.
    const KeyCase cases[] = {
        {0x02, d, {29, 30, 30, 30, 6, 5}},  {0x03, d, {31, 30, 30, 30, 6, 5}},
        {0x04, d, {30, 29, 30, 30, 6, 5}},  {0x05, d, {30, 31, 30, 30, 6, 5}},
        {0x06, d, {30, 30, 29, 30, 6, 5}},  {0x07, d, {30, 30, 31, 30, 6, 5}},
        {0x08, d, {30, 30, 30, 29, 6, 5}},  {0x09, d, {30, 30, 30, 31, 6, 5}},
        {0x0A, d, {30, 30, 30, 30, 5, 5}},  {0x0B, d, {30, 30, 30, 30, 7, 5}},
        {0x12, d, {30, 30, 30, 30, 6, 4}},  {0x13, d, {30, 30, 30, 30, 6, 6}},
        // Clamps at the ends.
        {0x02, {0, 0, 0, 0, 1, 1}, {0, 0, 0, 0, 1, 1}},
        {0x08, {0, 0, 0, 0, 1, 1}, {0, 0, 0, 0, 1, 1}},
        {0x03, {70, 70, 70, 70, 25, 25}, {70, 70, 70, 70, 25, 25}},
        {0x09, {70, 70, 70, 70, 25, 25}, {70, 70, 70, 70, 25, 25}},
        {0x0A, {0, 0, 0, 0, 1, 1}, {0, 0, 0, 0, 1, 1}},
        {0x0B, {70, 70, 70, 70, 25, 25}, {70, 70, 70, 70, 25, 25}},
        {0x12, {0, 0, 0, 0, 1, 1}, {0, 0, 0, 0, 1, 1}},
        {0x13, {70, 70, 70, 70, 25, 25}, {70, 70, 70, 70, 25, 25}},
        // Releases, prefixes and keys without a function change nothing.
        {0x82, d, d}, {0x83, d, d}, {0xE0, d, d}, {0x1E, d, d}, {0x00, d, d}, {0xFF, d, d}, {0x81, d, d},
    };
    for (const KeyCase& c : cases) {
        Values after{};
        std::string fields;
        // Starts as true so that the check after the run passes only if the body really stored a
        // false.
        bool quit = true;
        runPiece([&] {
            startRun();
            auto& s = runState;
            s.quantum[1] = static_cast<std::uint8_t>(c.before.q1);
            s.quantum[2] = static_cast<std::uint8_t>(c.before.q2);
            s.quantum[3] = static_cast<std::uint8_t>(c.before.q3);
            s.quantum[4] = static_cast<std::uint8_t>(c.before.q4);
            s.headerPeriod = static_cast<std::int16_t>(c.before.header);
            s.musicPeriod = static_cast<std::int16_t>(c.before.music);
            key(c.scan);
            after = current();
            quit = s.quitRequested;
            // Collects the six fields, one per row from 12 to 17 and four columns wide; the bar
            // keeps a character from passing for part of the next field.
            for (int r = 12; r <= 17; ++r) fields += rowText(r, 66, 69) + "|";
        });
        EXPECT_EQ(after, c.after) << std::hex << int(c.scan);
        EXPECT_FALSE(quit);
        // Every byte rewrites all six values, each followed by one blank.
        char expected[128];
        // Builds what the screen must hold: the number, its one blank, then padding to four
        // columns. 29 gives "29  " and 5 gives "5   ".
        std::snprintf(expected, sizeof expected, "%-4s|%-4s|%-4s|%-4s|%-4s|%-4s|",
                      (std::to_string(c.after.q1) + " ").c_str(), (std::to_string(c.after.q2) + " ").c_str(),
                      (std::to_string(c.after.q3) + " ").c_str(), (std::to_string(c.after.q4) + " ").c_str(),
                      (std::to_string(c.after.header) + " ").c_str(), (std::to_string(c.after.music) + " ").c_str());
        EXPECT_EQ(fields, expected) << std::hex << int(c.scan);
    }
}

// What a key can change: the six time values, the six states, the request to end.
struct Changeable {
    // Place 0 stays zero in every instance, so it never affects the comparison.
    int value[7] = {};  // by the time value's place, 1 to 6
    ThreadState state[kLastThread + 1] = {};
    bool quit = false;
    bool operator==(const Changeable&) const = default;
};

// GoogleTest finds this by name and uses it in failure messages, which then list the values and
// states instead of raw bytes.
void PrintTo(const Changeable& c, std::ostream* os) {
    *os << "values";
    for (int i = 1; i <= 6; ++i) *os << ' ' << c.value[i];
    *os << ", states";
    for (ThreadId id = kHeaderThread; id <= kLastThread; ++id) *os << ' ' << int(c.state[id]);
    *os << (c.quit ? ", quit" : "");
}

// Quantum slots 1 to 4 are stored at places 1 to 4, while the test below finds a worker's place
// through timeValuePlace. The two numberings must agree for workers, or its expectations land on
// the wrong value.
Changeable changeable() {
    const RunState& s = runState;
    Changeable c;
    for (int i = 1; i <= 4; ++i) c.value[i] = s.quantum[i];
    c.value[controls::timeValuePlace(kHeaderThread)] = s.headerPeriod;
    c.value[controls::timeValuePlace(kMusicThread)] = s.musicPeriod;
    for (ThreadId id = kHeaderThread; id <= kLastThread; ++id) c.state[id] = s.threadState[id];
    c.quit = s.quitRequested;
    return c;
}

// Every byte goes through the handler from the middle of the ranges and from
// either end of them; what it changes must be what the controls' table says
// of it, and nothing else.
TEST(KeyboardHandler, EveryByteDoesWhatTheControlsTableSays) {
    using controls::Action;
    enum class At { middle, min, max };
    for (const At at : {At::middle, At::min, At::max}) {
        // Each byte gets a fresh startRun from each of the three positions, 768 runs in all, so no
        // byte sees the effect of another.
        for (int byte = 0; byte <= 0xFF; ++byte) {
            Changeable before, after;
            runPiece([&] {
                startRun();
                for (ThreadId id = kHeaderThread; id <= kLastThread; ++id) {
                    const controls::Bounds b = controls::boundsOf(id);
                    // With the ends 0 and 70 the middle is 35, and with 1 and 25 it is 13, which
                    // leaves room to move either way.
                    const int v = at == At::min ? b.min : at == At::max ? b.max : (b.min + b.max) / 2;
                    if (isWorker(id)) runState.quantum[quantumSlot(id)] = static_cast<std::uint8_t>(v);
                    else (id == kHeaderThread ? runState.headerPeriod : runState.musicPeriod) = static_cast<std::int16_t>(v);
                }
                before = changeable();
                key(static_cast<std::uint8_t>(byte));
                after = changeable();
            });
            // A byte the table does not list keeps this copy unchanged, so it must have no effect
            // at all.
            Changeable expected = before;
            if (const controls::Control* c = controls::forMakeCode(byte)) {
                const controls::Bounds b = controls::boundsOf(c->thread);
                // Null for a control that belongs to no thread. Lower and raise dereference it, so
                // a table entry with either action must name a thread.
                int* value = c->thread ? &expected.value[controls::timeValuePlace(c->thread)] : nullptr;
                switch (c->action) {
                    case Action::quit: expected.quit = true; break;
                    // At the lower end the value stays put: with a minimum of 0, max(-1, 0) is 0.
                    case Action::lower: *value = std::max(*value - 1, b.min); break;
                    case Action::raise: *value = std::min(*value + 1, b.max); break;
                    case Action::toggle:
                        // toggleThread's own table is tested below; here: it is this thread's state that changes.
                        EXPECT_NE(after.state[c->thread], before.state[c->thread]) << std::hex << byte;
                        // Adopting the observed state leaves the final comparison to prove that
                        // nothing else moved.
                        expected.state[c->thread] = after.state[c->thread];
                        break;
                }
            }
            // The position is printed as a number: 0 is middle, 1 is min, 2 is max.
            EXPECT_EQ(after, expected) << "byte " << std::hex << byte << " at " << static_cast<int>(at);
        }
    }
}

TEST(KeyboardHandler, DroppingFrom10To9LeavesNoDigitBehind) {
    std::string field;
    runPiece([&] {
        startRun();
        runState.quantum[1] = 10;
        // Writing the quantum directly draws nothing here; the keys draw 11, 10 and then 9, whose
        // trailing blank must cover the 0 of 10.
        key(0x03);  // 11
        key(0x02);
        key(0x02);  // 9
        field = rowText(12, 66, 68);
    });
    EXPECT_EQ(field, "9  ");
}

// The second press shows that the request stays set rather than flipping back.
TEST(KeyboardHandler, EscRequestsTheEndAndNothingElse) {
    Values after{};
    bool quit = false;
    runPiece([&] {
        startRun();
        key(0x01);
        key(0x81);
        key(0x01);
        after = current();
        quit = runState.quitRequested;
    });
    EXPECT_TRUE(quit);
    EXPECT_EQ(after, (Values{30, 30, 30, 30, 6, 5}));
}

// 0x1E has no function here, yet both its press and its release must reach the handler that was
// installed before.
TEST(KeyboardHandler, EveryBytePassesOnToThePreviousHandler) {
    int kept = 0;
    runPiece([&] {
        startRun();
        key(0x1E);
        key(0x9E);
        kept = platform::machine::biosKeyboardBufferCount();
    });
    EXPECT_EQ(kept, 2);
}

// The expected state can depend on currentWorker as well as on the thread's own state.
struct ToggleCase {
    ThreadId id;
    ThreadState before;
    std::uint8_t currentWorker;
    ThreadState after;
    const char* label;
};

TEST(ToggleThread, Table) {
    // An active or waiting thread always stops. A stopped one may restart either way: thread 6
    // waits when currentWorker is 2 but turns active when it is 3. Labels are padded to 11 columns
    // so that a short one wipes out a longer one.
    const ToggleCase cases[] = {
        {1, kActive, 0, kStopped, "Остановлен "}, {1, kStopped, 0, kActive, "Активен    "},
        {2, kActive, 0, kStopped, "Остановлен "}, {2, kStopped, 0, kActive, "Активен    "},
        {3, kStopped, 0, kActive, "Активен    "}, {3, kStopped, 1, kWaiting, "Ожидание   "},
        {4, kStopped, 1, kActive, "Активен    "}, {6, kStopped, 2, kWaiting, "Ожидание   "},
        {6, kStopped, 3, kActive, "Активен    "}, {5, kActive, 2, kStopped, "Остановлен "},
        {5, kWaiting, 0, kStopped, "Остановлен "},
    };
    for (const ToggleCase& c : cases) {
        ThreadState after = 9;
        std::string label;
        runPiece([&] {
            startRun();
            // Blanks the 11 label cells first, so the text read back can only come from the
            // toggle. Thread 1 has row 3 and thread 6 has row 8.
            putText(platform::String(std::string(11, ' ')), 66, static_cast<std::uint8_t>(c.id + 2), 0x3F);
            runState.threadState[c.id] = c.before;
            runState.currentWorker = c.currentWorker;
            toggleThread(c.id);
            after = runState.threadState[c.id];
            label = rowText(c.id + 2, 66, 76);
        });
        EXPECT_EQ(after, c.after) << int(c.id) << " from " << int(c.before);
        EXPECT_EQ(label, c.label) << int(c.id) << " from " << int(c.before);
    }
}

// 0 and 7 lie just outside the ids 1 to 6; the whole page is compared, so a stray label anywhere
// would show.
TEST(ToggleThread, OutOfRangeIdsDoNothing) {
    platform::machine::PageSnapshot before{}, after{};
    runPiece([&] {
        startRun();
        before = platform::machine::snapshotPage();
        toggleThread(0);
        toggleThread(7);
        after = platform::machine::snapshotPage();
    });
    EXPECT_EQ(before, after);
}

TEST(ToggleThread, MusicStopSilencesAtOnceAndRestartWaitsForTheNextChange) {
    // Period 5: changes at ticks 5 and 10. O at 0.6 s (after tick 10) stops the
    // music with its counter at 0; O at 1.0 s (after tick 18) restarts it, so
    // ticks 19 to 23 are counted and the next change comes at tick 23.
    sim::Options options;
    // The presses are scheduled in the options because they must arrive while the body is letting
    // time pass.
    sim::pressKey(options, 0.6, 0x18);
    sim::pressKey(options, 1.0, 0x18);
    sim::Outcome out = runPiece(
        [&] {
            startRun();
            sim::passTime(sim::fromSeconds(3));
        },
        options);
    const sim::Clock stop = sim::fromSeconds(0.6), restart = sim::fromSeconds(1.0);
    // Guards the indexing below. The fourth entry has its own check, so the results for the stop
    // are still reported if the music never restarts.
    ASSERT_GE(out.sound.size(), 3u);
    EXPECT_EQ(out.sound[0].time, 5 * sim::kTickClocks);
    EXPECT_EQ(out.sound[1].time, 10 * sim::kTickClocks);
    // The silence carries the key's own time, not that of the next tick.
    EXPECT_EQ(out.sound[2].time, stop);
    EXPECT_FALSE(out.sound[2].sounding);
    ASSERT_GE(out.sound.size(), 4u);
    EXPECT_GT(out.sound[3].time, restart);
    // Counting starts afresh, 18 + 5 = 23; keeping the old rhythm would have put the change at
    // tick 20.
    EXPECT_EQ(out.sound[3].time, 23 * sim::kTickClocks);
}

}  // namespace
}  // namespace zolt::test
