#include "handlers/timer.h"

#include "handlers/header.h"
#include "state/run_state.h"

namespace zolt {

void timerTick() {
    RunState& s = runState;
    if (s.threadState[kHeaderThread] == kActive) {
        ++s.headerCounter;
        // A remainder, not a comparison: a period lowered under the counter
        // waits for the next multiple.
        if (s.headerCounter % static_cast<std::uint16_t>(s.headerPeriod.load()) == 0) {
            if (--s.headerColumn < 1) s.headerColumn = 80;
            drawHeader();
            s.headerCounter = 0;
        }
    }
    if (s.threadState[kMusicThread] == kActive) {
        ++s.musicCounter;
        if (s.musicCounter % static_cast<std::uint16_t>(s.musicPeriod.load()) == 0) {
            s.musicCounter = 0;
            platform::toneOff();
            platform::toneStart(platform::random(1500));
        }
    }
    s.tickCount = static_cast<std::uint16_t>(s.tickCount + 1);
    platform::chainInterrupt(s.savedTimerVector);
}

}  // namespace zolt
