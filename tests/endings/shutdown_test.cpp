// Whole runs of the program: the scheduler loop, Esc and the drain.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <functional>

#include "control/program.h"
#include "sim_fixture.h"

namespace zolt::test {
namespace {

const std::string kSample = ZOLT_SAMPLES_DIR "/threads.txt";
constexpr std::uint8_t kEsc = 0x01, kO = 0x18, kP = 0x19, kJ = 0x24, kK = 0x25, kL = 0x26, k3 = 0x04;

void expectOrderlyEnd(const sim::Outcome& out) {
    ASSERT_TRUE(out.exited);
    EXPECT_EQ(out.exitCode, 0);
    EXPECT_EQ(runState.textCount, 0);
    EXPECT_EQ(runState.squareCount, 0);
    EXPECT_EQ(platform::getVector(platform::kKeyboardVector), platform::machine::defaultKeyboardHandler());
    EXPECT_EQ(platform::getVector(platform::kTimerVector), platform::machine::defaultTimerHandler());
    EXPECT_FALSE(platform::machine::speakerState().sounding);
    if (!out.sound.empty()) {
        EXPECT_FALSE(out.sound.back().sounding);
    }
    const auto cursor = platform::machine::cursorShape();
    EXPECT_EQ(cursor.start, 6);
    EXPECT_EQ(cursor.end, 7);
    expectWholeScreenWindow(platform::machine::consoleState(), 1, 25);
    // Hooked keyboard first, then timer; put back in the same order, from the saved vectors.
    ASSERT_EQ(out.vectorChanges.size(), 4u);
    EXPECT_EQ(out.vectorChanges[0].vector, platform::kKeyboardVector);
    EXPECT_EQ(out.vectorChanges[1].vector, platform::kTimerVector);
    EXPECT_EQ(out.vectorChanges[2].vector, platform::kKeyboardVector);
    EXPECT_EQ(out.vectorChanges[2].handler, platform::machine::defaultKeyboardHandler());
    EXPECT_EQ(out.vectorChanges[3].vector, platform::kTimerVector);
    EXPECT_EQ(out.vectorChanges[3].handler, platform::machine::defaultTimerHandler());
    // The last picture stays.
    EXPECT_EQ(rowText(out.page, 2, 17, 25), "Процесс 1");
    EXPECT_EQ(rowText(out.page, 24, 44, 56), " Esc - выход ");
}

TEST(Shutdown, EscDrainsBothBuffersAndRestoresTheMachine) {
    sim::Options options;
    // Stopping both consumers first lets the buffers fill, so the drain has work.
    sim::pressKey(options, 1, kJ);
    sim::pressKey(options, 1.5, kL);
    sim::pressKey(options, 400, kJ);
    sim::pressKey(options, 400.5, kL);
    sim::pressKey(options, 401, kEsc);
    std::uint16_t textAtEsc = 0, squaresAtEsc = 0;
    options.probes.push_back({sim::fromSeconds(401), [&] {
                                  textAtEsc = runState.textCount;
                                  squaresAtEsc = runState.squareCount;
                              }});
    sim::Outcome out = runProgram({"b", kSample}, options);
    EXPECT_GT(textAtEsc, 3);
    EXPECT_GT(squaresAtEsc, 3);
    // The drain takes at least one 10 s turn per item left.
    EXPECT_GE(out.endTime, sim::fromSeconds(401 + 10.0 * (textAtEsc + squaresAtEsc)));
    expectOrderlyEnd(out);
    // Producers stopped; shown only after a toggle key, so their labels stay.
    EXPECT_EQ(runState.threadState[kTextProducer], kStopped);
    EXPECT_EQ(runState.threadState[kSquareProducer], kStopped);
    EXPECT_EQ(runState.quantum[2], 20);
    EXPECT_EQ(runState.quantum[4], 20);
    EXPECT_EQ(runState.currentWorker, 1);
    // The drain's consumer quanta of 20 are not written: no key came after.
    EXPECT_EQ(rowText(out.page, 13, 66, 68), "30 ");
    EXPECT_EQ(rowText(out.page, 15, 66, 68), "30 ");
}

TEST(Shutdown, StoppedConsumerHoldsTheDrainUntilRestarted) {
    sim::Options options;
    sim::pressKey(options, 1, kJ);    // consumer 1 stops; buffer 1 fills
    sim::pressKey(options, 300, kEsc);
    // The drain has begun by 310 s and made consumer 1 active; stop it again.
    sim::pressKey(options, 320, kJ);
    sim::pressKey(options, 3000, kJ);  // restarted: active, as currentWorker is 1
    bool runningAt2900 = false;
    std::uint16_t textAt2900 = 0;
    options.probes.push_back({sim::fromSeconds(2900), [&] {
                                  runningAt2900 = true;
                                  textAt2900 = runState.textCount;
                              }});
    sim::Outcome out = runProgram({"a", kSample}, options);
    EXPECT_TRUE(runningAt2900);
    EXPECT_GT(textAt2900, 0);
    EXPECT_GT(out.endTime, sim::fromSeconds(3000));
    expectOrderlyEnd(out);
}

TEST(Shutdown, QuantumZeroDuringTheDrainTakesNothingUntilRaised) {
    sim::Options options;
    sim::pressKey(options, 1, kJ);
    sim::pressKey(options, 200, kEsc);
    // The drain has begun by 210 s with consumer 1's quantum at 20; twenty
    // presses of 3 bring it to 0.
    for (int i = 0; i < 20; ++i) sim::pressKey(options, 215 + 0.1 * i, k3);
    sim::pressKey(options, 2000, 0x05);  // 4 raises it again
    std::uint16_t textAt1900 = 0;
    options.probes.push_back({sim::fromSeconds(1900), [&] { textAt1900 = runState.textCount; }});
    sim::Outcome out = runProgram({"a", kSample}, options);
    EXPECT_GT(textAt1900, 0);
    EXPECT_GT(out.endTime, sim::fromSeconds(2000));
    expectOrderlyEnd(out);
}

TEST(Shutdown, EmptyBuffersEndRightAfterTheTurnDuringWhichEscCame) {
    sim::Options options;
    sim::pressKey(options, 0.5, kEsc);
    sim::Outcome out = runProgram({"a", kSample}, options);
    // The first turn handles one item or none and lasts 10 s; with an item in
    // a buffer the drain needs one more turn for it.
    expectOrderlyEnd(out);
    EXPECT_LE(out.endTime, sim::fromSeconds(20.5));
}

TEST(Shutdown, AllWorkersStoppedTheHeaderAndMusicGoOnAndEscStillEnds) {
    sim::Options options;
    for (std::uint8_t k : {kP, kJ, kK, kL}) sim::pressKey(options, 0.01, k);
    sim::pressKey(options, 3600, kEsc);
    int columnAt1000 = 0;
    std::size_t soundAt1000 = 0;
    options.probes.push_back({sim::fromSeconds(1000), [&] {
                                  columnAt1000 = runState.headerColumn;
                                  soundAt1000 = sim::speakerHistory().size();
                              }});
    sim::Outcome out = runProgram({"a", kSample}, options);
    expectOrderlyEnd(out);
    // Every turn returns at once from 0.01 s on; the drain takes at most the
    // one item that the first turn may have made.
    EXPECT_LE(out.endTime, sim::fromSeconds(3610.1));
    // 1000 s = 18206 ticks = 3034 header steps: 30 - 3034 mod 80 wraps to 16.
    const std::uint64_t steps = static_cast<std::uint64_t>(1000 * 1193182 / 65536) / 6;
    EXPECT_EQ(columnAt1000, static_cast<int>(((30 - 1 - static_cast<long>(steps % 80)) % 80 + 80) % 80 + 1));
    EXPECT_GT(soundAt1000, 3000u);
}

TEST(Shutdown, EscWithItemsInBufferTwoOnly) {
    sim::Options options;
    sim::pressKey(options, 0.01, kP);  // producer 1 never runs: buffer 1 stays empty
    sim::pressKey(options, 1, kL);
    sim::pressKey(options, 300, kEsc);
    std::uint16_t squaresAtEsc = 0, textAtEsc = 99;
    options.probes.push_back({sim::fromSeconds(300), [&] {
                                  squaresAtEsc = runState.squareCount;
                                  textAtEsc = runState.textCount;
                              }});
    options.probes.push_back({sim::fromSeconds(301), [&] {}});
    // L was pressed before Esc: consumer 2 must be made active by the shutdown.
    sim::Outcome out = runProgram({"a", kSample}, options);
    EXPECT_EQ(textAtEsc, 0);
    EXPECT_GT(squaresAtEsc, 0);
    expectOrderlyEnd(out);
}

// The producer's key falls after each step of the shutdown in turn, as an
// interrupt may on the PC. Whenever it comes, it restarts a producer that the
// shutdown has stopped as one that is not the current worker: waiting, never
// active, even when the last turn before the shutdown was the producer's own.
TEST(Shutdown, AKeyAtAnyStepSeesTheSettingsWhole) {
    const struct {
        std::uint8_t key;
        std::uint8_t lastWorker;
        ThreadId producer;
    } cases[] = {{kP, 0, kTextProducer}, {kK, 2, kSquareProducer}};
    for (const auto& c : cases) {
        SCOPED_TRACE("producer " + std::to_string(c.producer));
        for (std::uint64_t at = 1;; ++at) {
            bool armed = false, raised = false;
            std::uint64_t steps = 0;
            sim::Options options;
            options.atStep = [&](std::uint64_t) {
                if (armed && ++steps == at) {
                    sim::raiseKeyboardByte(c.key);
                    raised = true;
                }
            };
            const sim::Outcome out = runPiece(
                [&] {
                    startRun();
                    runState.currentWorker = c.lastWorker;
                    armed = true;
                    drainAndExit();
                },
                options);
            if (!raised) break;
            SCOPED_TRACE("key after step " + std::to_string(at));
            ASSERT_TRUE(out.exited);
            EXPECT_EQ(runState.threadState[c.producer], kWaiting);
            EXPECT_EQ(rowText(out.page, c.producer + 2, 66, 74), "Ожидание ");
            EXPECT_EQ(runState.quantum[2], 20);
            EXPECT_EQ(runState.quantum[4], 20);
        }
    }
}

TEST(Scheduler, MusicStoppedStaysSilentWhileTheRestRuns) {
    sim::Options options;
    sim::pressKey(options, 10, kO);
    options.until = sim::fromSeconds(200);
    sim::Outcome out = runProgram({"a", kSample}, options);
    EXPECT_FALSE(out.exited);
    for (const sim::SpeakerEvent& e : out.sound) {
        if (e.time > sim::fromSeconds(10)) {
            EXPECT_FALSE(e.sounding);
        }
    }
    EXPECT_EQ(rowText(out.page, 4, 66, 76), "Остановлен ");
}

TEST(Scheduler, SameSeedSameRun) {
    sim::Options options;
    options.until = sim::fromSeconds(500);
    options.seed = 7;
    const sim::Outcome a = runProgram({"a", kSample}, options);
    const sim::Outcome b = runProgram({"a", kSample}, options);
    EXPECT_EQ(a.page, b.page);
    options.seed = 8;
    const sim::Outcome c = runProgram({"a", kSample}, options);
    EXPECT_NE(a.page, c.page);
}

TEST(FileError, AFileThatFailsWhileRunningEndsWithTheErrorNumberAndRestores) {
    const std::string gone = writeTempFile("gone.txt", "gone\r\n");
    const struct {
        const char* what;
        std::string path;
        std::function<void()> change;  // at 1 s, after the start opened the file
        int errorNumber;
    } cases[] = {
        // Reading this file at its start fails with EIO, as a failing disk would.
        {"a read fails", "/proc/self/mem", [] {}, EIO},
        // Deleted: the end of its first cycle cannot open it again.
        {"deleted", gone, [&] { std::remove(gone.c_str()); }, ENOENT},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        sim::Options options;
        options.until = sim::fromSeconds(600);
        options.probes.push_back({sim::fromSeconds(1), c.change});
        sim::Outcome out = runProgram({"a", c.path}, options);
        ASSERT_TRUE(out.exited);
        EXPECT_EQ(out.exitCode, c.errorNumber);
        EXPECT_NE(out.stderrText.find("I/O error " + std::to_string(c.errorNumber) + " on " + c.path),
                  std::string::npos)
            << out.stderrText;
        EXPECT_EQ(platform::getVector(platform::kKeyboardVector), platform::machine::defaultKeyboardHandler());
        EXPECT_EQ(platform::getVector(platform::kTimerVector), platform::machine::defaultTimerHandler());
        EXPECT_FALSE(platform::machine::speakerState().sounding);
    }
}

}  // namespace
}  // namespace zolt::test
