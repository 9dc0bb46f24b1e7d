#include "workers/turn.h"

#include "platform/cp866.h"
#include "platform/record.h"
#include "screen/cells.h"
#include "screen/status.h"

namespace zolt {

// The state tests and the writes that depend on them, and every label, run
// with interrupts off, so a stop or restart from the keyboard cannot land
// between a test and its write and be overwritten, nor mix its label with the
// turn's.
void runTurn(const Worker& w) {
    namespace record = platform::events;
    RunState& s = runState;
    auto& state = s.threadState[w.id];
    const int k = w.id - 2;
    bool moved = false;
    {
        InterruptsOff off;
        if (state == kStopped) return;
        if (state == kWaiting && !w.blocked()) state = kActive;
        record::turnBegins(w.id);
        showThreadState(w.id);
        s.tickCount = 0;
    }
    for (;;) {
        {
            InterruptsOff off;
            if (!(s.tickCount < static_cast<std::uint16_t>(s.quantum[k].load()) && state != kStopped)) break;
            if (w.blocked()) {
                state = kWaiting;
                showThreadState(w.id);
                record::turnEnds(w.id, record::Outcome::waited);
                return;
            }
        }
        w.itemStep();
        moved = true;
        record::bufferCount(static_cast<std::uint8_t>(w.fillRow - 20), w.count());
        writeFillField(w.fillRow, w.count(), w.fillLimit);
        platform::delay(kPauseMs);
    }
    const auto timeIsUp = [&] {
        putText(platform::cp866::text("Время вышло"), 66, w.id + 2, kAttrLabelGrey);
        record::stateShown(w.id, record::Label::timeUp);
        record::turnEnds(w.id, moved ? record::Outcome::item : record::Outcome::timeOut);
    };
    ThreadState last;
    {
        InterruptsOff off;
        last = state;
        if (last == kActive && s.quantum[k] != 0) {
            timeIsUp();
            return;
        }
    }
    if (last != kActive) {
        record::turnEnds(w.id, last == kStopped ? record::Outcome::stopped : record::Outcome::waited);
        return;
    }
    // With a quantum of 0 the state is tested once, before the pause.
    platform::delay(kPauseMs);
    InterruptsOff off;
    timeIsUp();
}

}  // namespace zolt
