#include "workers/turn.h"

#include "platform/record.h"
#include "screen/status.h"

namespace zolt {

// The state tests and the writes that depend on them, and every label, run
// with interrupts off, so a stop or restart from the keyboard cannot land
// between a test and its write and be overwritten, nor mix its label with the
// turn's.
void runTurn(const Worker& w) {
    namespace events = platform::events;
    RunState& s = runState;
    auto& state = s.threadState[w.id];
    const int k = quantumSlot(w.id);
    const std::uint8_t buffer = bufferOf(w.id);
    bool moved = false;
    {
        InterruptsOff off;
        if (state == kStopped) return;
        if (state == kWaiting && !w.blocked()) state = kActive;
        events::turnBegins(w.id);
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
                events::turnEnds(w.id, events::Outcome::waited);
                return;
            }
        }
        w.itemStep();
        moved = true;
        events::bufferCount(buffer, w.count());
        writeFillField(buffer, w.count(), w.fillNumberChars);
        platform::delay(constants.pauseMs);
    }
    const auto timeIsUp = [&] {
        showLabel(w.id, events::Label::timeUp);
        events::turnEnds(w.id, moved ? events::Outcome::item : events::Outcome::timeOut);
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
        events::turnEnds(w.id, last == kStopped ? events::Outcome::stopped : events::Outcome::waited);
        return;
    }
    // With a quantum of 0 the state is tested once, before the pause.
    platform::delay(constants.pauseMs);
    InterruptsOff off;
    timeIsUp();
}

}  // namespace zolt
