// The turn protocol shared by the four workers.
#include <gtest/gtest.h>

#include "sim_fixture.h"
#include "screen/cells.h"
#include "screen/status.h"
#include "workers/turn.h"

namespace zolt::test {
namespace {

using Turn = void (*)();
// A worker's number, 0 to 3, indexes this table. Even numbers are producers and odd ones
// consumers, the first two work on the text buffer and the last two on the squares, and the cases
// below rely on that order.
constexpr Turn kTurns[4] = {textProducerTurn, textConsumerTurn, squareProducerTurn, squareConsumerTurn};
const std::string kSample = ZOLT_SAMPLES_DIR "/threads.txt";

// Returns a reference, so prepare() sets the count through it and the tests read the result back
// the same way.
Shared<std::uint16_t>& countOf(int worker) { return worker < 2 ? runState.textCount : runState.squareCount; }

// The program as the scheduler would find it, with one worker prepared.
void prepare(int worker, ThreadState state, std::uint16_t count, std::uint8_t quantum) {
    startRun();
    platform::assignFile(runState.textFile, platform::String(kSample));
    platform::resetFile(runState.textFile);
    // The worker's number is offset differently for each table: worker 2 has thread id 5, quantum
    // slot 3 and, by id + 2, its state field on row 7.
    const ThreadId id = static_cast<ThreadId>(worker + 3);
    runState.threadState[id] = state;
    runState.quantum[worker + 1] = quantum;
    // The worker counts as the one in turn, on which a restart in the middle of the turn depends.
    runState.currentWorker = static_cast<std::uint8_t>(worker);
    countOf(worker) = count;
    // Items fill slots 1 to count, since the buffers are used from index 1. Each text is 39 copies
    // of one letter, 'b' for slot 1 up to 'n' for slot 13, so no two items are alike.
    for (int i = 1; i <= count; ++i) {
        runState.textBuffer[i] = platform::String(std::string(39, static_cast<char>('a' + i)));
        runState.squareBuffer[i] = 100 + i;  // distinct, only to follow the queue
    }
    // Eleven blanks cover columns 66 to 76, the whole state field, so a turn that writes nothing
    // reads back as eleven spaces.
    putText(platform::String(std::string(11, ' ')), 66, static_cast<std::uint8_t>(id + 2), 0x3F);
}

// One turn from a prepared state: the first fields are what prepare() is given, the last four what
// the turn must leave behind.
struct TurnCase {
    const char* what;
    int worker;
    ThreadState state;
    std::uint16_t count;
    std::uint8_t quantum;
    const char* label;  // columns 66 to 76 after the turn
    ThreadState stateAfter;
    std::uint16_t countAfter;
    double seconds;     // virtual time the turn took
};

TEST(TurnProtocol, EdgeCases) {
    // A buffer is full at 13 and empty at 0. A blocked active worker starts waiting and returns in
    // no virtual time, unless its quantum is 0: then it stays active, moves nothing and still
    // spends the ten seconds. An unblocked turn moves exactly one item whether its quantum is 1,
    // 30 or 70.
    const TurnCase cases[] = {
        {"stopped returns at once", 0, kStopped, 3, 30, "           ", kStopped, 3, 0},
        {"stopped consumer", 3, kStopped, 3, 30, "           ", kStopped, 3, 0},
        {"waiting, still full", 0, kWaiting, 13, 30, "Ожидание   ", kWaiting, 13, 0},
        {"waiting, still full, q 0", 2, kWaiting, 13, 0, "Ожидание   ", kWaiting, 13, 0},
        {"waiting consumer, still empty", 1, kWaiting, 0, 30, "Ожидание   ", kWaiting, 0, 0},
        {"active, full: becomes waiting", 2, kActive, 13, 30, "Ожидание   ", kWaiting, 13, 0},
        {"active, empty: becomes waiting", 3, kActive, 0, 1, "Ожидание   ", kWaiting, 0, 0},
        {"active, blocked, q 0", 0, kActive, 13, 0, "Время вышло", kActive, 13, 10},
        {"active, not blocked, q 0", 1, kActive, 5, 0, "Время вышло", kActive, 5, 10},
        {"q 1: one item", 0, kActive, 0, 1, "Время вышло", kActive, 1, 10},
        {"q 30: one item", 1, kActive, 4, 30, "Время вышло", kActive, 3, 10},
        {"q 70: one item", 2, kActive, 12, 70, "Время вышло", kActive, 13, 10},
        {"q 70 consumer", 3, kActive, 1, 70, "Время вышло", kActive, 0, 10},
        {"waiting, unblocked: active again", 3, kWaiting, 2, 30, "Время вышло", kActive, 1, 10},
        {"waiting producer, room again", 0, kWaiting, 12, 30, "Время вышло", kActive, 13, 10},
    };
    for (const TurnCase& c : cases) {
        SCOPED_TRACE(c.what);
        std::string label;
        // Starting values that no case expects, so a piece that ended before its assignments could
        // not pass by accident.
        ThreadState stateAfter = 9;
        std::uint16_t countAfter = 99, tickBefore = 0, tickAfter = 0;
        sim::Clock elapsed = -1;
        runPiece([&] {
            prepare(c.worker, c.state, c.count, c.quantum);
            runState.tickCount = 1234;
            tickBefore = runState.tickCount;
            const sim::Clock start = sim::now();
            kTurns[c.worker]();
            elapsed = sim::now() - start;
            tickAfter = runState.tickCount;
            label = rowText(c.worker + 5, 66, 76);
            stateAfter = runState.threadState[c.worker + 3];
            countAfter = countOf(c.worker);
        });
        EXPECT_EQ(label, c.label);
        EXPECT_EQ(stateAfter, c.stateAfter);
        EXPECT_EQ(countAfter, c.countAfter);
        // Compared exactly, because the clock is virtual: a turn lasts either nothing or ten
        // seconds to the tick.
        EXPECT_EQ(elapsed, sim::fromSeconds(c.seconds));
        // Only a stopped worker returns before the tick counter is touched; even a turn that ends
        // in waiting has reset it from 1234.
        if (c.state == kStopped) EXPECT_EQ(tickAfter, tickBefore);
        else EXPECT_NE(tickAfter, 1234) << "the turn resets tickCount";
    }
}

// The count in each case is the one before the turn, so the text shows one item more or less out
// of 13: producer 1 starting from 0 leaves 1/13, shown as 7.69.
TEST(TurnProtocol, ItemUpdatesTheFillFieldWithTheWritersLimit) {
    struct FillCase {
        int worker;
        std::uint16_t count;
        int row;
        const char* text;  // columns 54 to 62 after the turn
    } cases[] = {
        {0, 12, 21, "100.0 %  "},  // producer 1 cuts 100.00 to five characters
        {2, 12, 22, "100.00 % "},
        {1, 13, 21, "92.31 %  "},
        {3, 13, 22, "92.31 %  "},
        {1, 1, 21, "0.00 %   "},
        {0, 0, 21, "7.69 %   "},
        {2, 1, 22, "15.38 %  "},
    };
    for (const FillCase& c : cases) {
        std::string text;
        runPiece([&] {
            prepare(c.worker, kActive, c.count, 30);
            kTurns[c.worker]();
            text = rowText(c.row, 54, 62);
        });
        EXPECT_EQ(text, c.text) << "worker " << c.worker << " from " << c.count;
    }
}

// The number is n * 100 / 13 rounded to two decimals, so 11 gives 84.62. The longest, 100.00, has
// six characters, so limits of 8 and 255 cut nothing.
TEST(TurnProtocol, FillTextsForEveryCount) {
    const char* const expected[14] = {"0.00",  "7.69",  "15.38", "23.08", "30.77", "38.46", "46.15",
                                      "53.85", "61.54", "69.23", "76.92", "84.62", "92.31", "100.00"};
    for (std::uint16_t n = 0; n < std::size(expected); ++n) {
        EXPECT_EQ(std::string(fillText(n, 255).view()), std::string(expected[n]) + " % ");
        EXPECT_EQ(std::string(fillText(n, 8).view()), std::string(expected[n]) + " % ");
    }
    // The limit applies to the number alone, before the percent sign is added, and at 5 only the
    // full buffer loses a digit.
    EXPECT_EQ(std::string(fillText(13, 5).view()), "100.0 % ");
    EXPECT_EQ(std::string(fillText(12, 5).view()), "92.31 % ");
}

TEST(TurnProtocol, StopDuringThePauseEndsWithoutTimeIsUp) {
    sim::Options options;
    // An unblocked turn lasts ten seconds, so a key at 4.0 lands inside it.
    sim::pressKey(options, 4.0, 0x25);  // K: producer 2
    std::string label;
    std::uint16_t count = 0;
    runPiece(
        [&] {
            prepare(2, kActive, 0, 30);
            squareProducerTurn();
            label = rowText(7, 66, 76);
            count = runState.squareCount;
        },
        options);
    EXPECT_EQ(label, "Остановлен ");
    EXPECT_EQ(count, 1) << "the item under way is completed";
}

// Both keys fall within the same ten-second turn, which looks at its end as if it had never been
// stopped.
TEST(TurnProtocol, StopAndRestartOfTheCurrentWorkerEndsNormally) {
    sim::Options options;
    sim::pressKey(options, 2.0, 0x19);  // P stops producer 1
    sim::pressKey(options, 3.0, 0x19);  // P again: active, being currentWorker
    std::string label;
    ThreadState state = 9;
    runPiece(
        [&] {
            prepare(0, kActive, 0, 30);
            textProducerTurn();
            label = rowText(5, 66, 76);
            state = runState.threadState[kTextProducer];
        },
        options);
    EXPECT_EQ(label, "Время вышло");
    EXPECT_EQ(state, kActive);
}

// Labels are written without clearing the field. The eight characters of the active label leave
// the last three of the eleven-character time-out label, and the nine of the waiting label leave
// two.
TEST(TurnProtocol, ShorterLabelsLeaveTheEndOfTimeIsUpVisible) {
    std::string afterActive, afterWaiting;
    runPiece([&] {
        prepare(3, kActive, 2, 30);
        squareConsumerTurn();  // "Время вышло"
        squareConsumerTurn();  // starts with "Активен ", ends with "Время вышло"
        runState.threadState[kSquareConsumer] = kActive;
        showThreadState(kSquareConsumer);
        afterActive = rowText(8, 66, 76);
        // The two items prepared went in the first two turns, so this third one finds the buffer
        // empty and starts waiting.
        squareConsumerTurn();  // empty now: "Активен " then "Ожидание "
        afterWaiting = rowText(8, 66, 76);
    });
    EXPECT_EQ(afterActive, "Активен шло");
    EXPECT_EQ(afterWaiting, "Ожидание ло");
}

TEST(TurnProtocol, QuantumZeroWorkerNeverWaitsButPausesAndTimesOut) {
    sim::Outcome out = runPiece([&] {
        prepare(1, kActive, 0, 0);
        textConsumerTurn();
    });
    EXPECT_EQ(rowText(out.page, 6, 66, 76), "Время вышло");
    // The run's whole length equals one turn's, so the preparation itself takes no virtual time.
    EXPECT_EQ(out.endTime, sim::fromSeconds(10));
}

// The worker's stop key falls after each step of its turn in turn, as an
// interrupt may on the PC: the state field ends with one whole label, never
// the stop's label mixed with the turn's.
TEST(TurnProtocol, AStopAtAnyStepLeavesOneWholeLabel) {
    constexpr std::uint8_t kToggle[4] = {0x19, 0x24, 0x25, 0x26};  // P, J, K, L
    const struct {
        int worker;
        std::uint8_t quantum;
    } cases[] = {{1, 0}, {2, 0}, {1, 30}, {0, 1}};
    // With five items the buffer is neither full nor empty, so the waiting label cannot appear and
    // only two final labels are possible.
    for (const auto& c : cases) {
        SCOPED_TRACE("worker " + std::to_string(c.worker) + ", quantum " + std::to_string(c.quantum));
        // Each pass is a fresh run with the key one step later. There is no upper bound here: the
        // loop ends at the first run too short to reach step number at.
        for (std::uint64_t at = 1;; ++at) {
            bool armed = false, raised = false;
            std::uint64_t steps = 0;
            sim::Options options;
            options.until = sim::fromSeconds(3600);
            options.atStep = [&](std::uint64_t) {
                // The count only grows, so the equality holds once and each run gets a single key
                // press.
                if (armed && ++steps == at) {
                    sim::raiseKeyboardByte(kToggle[c.worker]);
                    raised = true;
                }
            };
            std::string label, attrs;
            runPiece(
                [&] {
                    prepare(c.worker, kActive, 5, c.quantum);
                    // Armed only now, so that the steps of the preparation are not counted and
                    // step 1 belongs to the turn.
                    armed = true;
                    kTurns[c.worker]();
                    label = rowText(c.worker + 5, 66, 76);
                    attrs = rowAttrs(c.worker + 5, 66, 76);
                },
                options);
            if (!raised) break;
            SCOPED_TRACE("stop after step " + std::to_string(at));
            EXPECT_TRUE(label == "Остановлен " || label == "Время вышло") << label;
            std::string oneColour;
            // Each cell gives two characters of attrs, so the first cell's pair repeated eleven
            // times matches only if the whole field has one colour.
            for (int i = 0; i < 11; ++i) oneColour += attrs.substr(0, 2);
            EXPECT_EQ(attrs, oneColour);
        }
    }
}

}  // namespace
}  // namespace zolt::test
