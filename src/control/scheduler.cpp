#include <span>

#include "control/program.h"
#include "platform/record.h"
#include "screen/layout.h"
#include "state/controls.h"
#include "state/run_state.h"
#include "workers/turn.h"

namespace zolt {
namespace {

using Turn = void (*)();
// By worker index, the scheduler's draw.
constexpr Turn kTurns[kWorkers] = {textProducerTurn, textConsumerTurn, squareProducerTurn, squareConsumerTurn};
static_assert(workerIndex(kTextProducer) == 0 && workerIndex(kTextConsumer) == 1 &&
              workerIndex(kSquareProducer) == 2 && workerIndex(kSquareConsumer) == 3);

constexpr unsigned bit(ThreadId worker) { return 1u << workerIndex(worker); }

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

// What the scheduler's next draw can take under the program's rule: any of
// `set` at random, or only the one whose turn it is, round-robin. The
// generator is drawn from either way, so every other random value stays
// the seed's.
std::span<const std::uint8_t> drawable(std::span<const std::uint8_t> set) {
    if (constants.policy == Policy::random) return set;
    std::uint8_t& next = runState.nextInTurn;
    const std::span<const std::uint8_t> one = set.subspan(next, 1);
    next = static_cast<std::uint8_t>((next + 1) % set.size());
    return one;
}

}  // namespace

void schedulerLoop() {
    IdleWatch watch(bit(kTextProducer) | bit(kTextConsumer) | bit(kSquareProducer) | bit(kSquareConsumer));
    for (;;) {
        if (runState.quitRequested) drainAndExit();
        runState.currentWorker = platform::drawWorker(drawable(controls::kRunDraw), platform::DrawKind::run);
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
        s.quantum[quantumSlot(kTextConsumer)] = 20;
        s.threadState[kTextConsumer] = kActive;
        s.threadState[kSquareProducer] = kStopped;
        s.quantum[quantumSlot(kSquareConsumer)] = 20;
        s.threadState[kSquareConsumer] = kActive;
        s.currentWorker = workerIndex(kTextConsumer);
    }
    platform::events::drainBegins(s.quantum[quantumSlot(kTextConsumer)], s.quantum[quantumSlot(kSquareConsumer)]);

    IdleWatch watch(bit(kTextConsumer) | bit(kSquareConsumer));
    s.nextInTurn = 0;
    while (s.textCount != 0 || s.squareCount != 0) {
        s.tickCount = 0;
        watch.run(platform::drawWorker(drawable(controls::kDrainDraw), platform::DrawKind::drain));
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
