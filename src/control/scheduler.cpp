#include "control/program.h"
#include "control/run_state.h"
#include "platform/record.h"
#include "screen/layout.h"
#include "workers/turn.h"

namespace zolt {
namespace {

using Turn = void (*)();
constexpr Turn kTurns[4] = {textProducerTurn, textConsumerTurn, squareProducerTurn, squareConsumerTurn};

// A turn that took no time and saw no interrupt changed nothing that its next
// turn depends on. Once every worker that can be drawn has had such a turn
// since the last interrupt, drawing again would spin without effect until the
// next one, so the main flow waits for it instead.
class IdleWatch {
public:
    explicit IdleWatch(unsigned drawable) : drawable_(drawable) {}

    void run(int worker) {
        const std::uint32_t before = platform::activityCount();
        kTurns[worker]();
        if (platform::activityCount() != before) return;
        if (before != epoch_) {
            epoch_ = before;
            idle_ = 0;
        }
        idle_ |= 1u << worker;
        if (idle_ == drawable_) {
            platform::waitForInterrupt();
            idle_ = 0;
        }
    }

private:
    unsigned drawable_;
    unsigned idle_ = 0;
    std::uint32_t epoch_ = 0;
};

}  // namespace

void schedulerLoop() {
    IdleWatch watch(0b1111);
    for (;;) {
        if (runState.quitRequested) drainAndExit();
        runState.currentWorker = static_cast<std::uint8_t>(platform::random(4));
        watch.run(runState.currentWorker);
    }
}

void drainAndExit() {
    RunState& s = runState;
    {
        // One step for the keys: a restart must not see the producers stopped
        // while `currentWorker` still names the last turn's worker.
        InterruptsOff off;
        s.threadState[kTextProducer] = kStopped;
        s.quantum[2] = 20;
        s.threadState[kTextConsumer] = kActive;
        s.threadState[kSquareProducer] = kStopped;
        s.quantum[4] = 20;
        s.threadState[kSquareConsumer] = kActive;
        s.currentWorker = 1;
    }
    platform::events::drainBegins();

    IdleWatch watch(0b1010);
    while (s.textCount != 0 || s.squareCount != 0) {
        s.tickCount = 0;
        watch.run(platform::random(2) == 0 ? 1 : 3);
    }

    platform::setVector(platform::kKeyboardVector, s.savedKeyboardVector);
    platform::setVector(platform::kTimerVector, s.savedTimerVector);
    platform::toneOff();
    platform::consoleDefineWindow(1, 1, 80, 25);
    platform::consoleGotoXY(1, 25);
    setCursorShape(6, 7);
    platform::halt(0);
}

}  // namespace zolt
