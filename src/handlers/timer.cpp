#include "handlers/timer.h"

#include <algorithm>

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

namespace {

// The ticks from now until a step of a counter that steps at every multiple
// of `period`, as timerTick counts it; 1 (the next tick) when the count
// would wrap on the way (0 is a multiple too).
unsigned ticksToStep(std::uint16_t counter, std::int16_t period) {
    const auto p = static_cast<std::uint16_t>(period);
    if (p == 0) return 1;
    const unsigned n = p - counter % p;
    return counter + n > 0xFFFF ? 1 : n;
}

}  // namespace

unsigned ticksBeforeTimerActs() {
    // Any other handler in the vector (before the start-up, after the
    // shutdown) may act at any tick.
    if (platform::getVector(platform::kTimerVector) != &timerTick) return 1;
    const RunState& s = runState;
    unsigned first = 0;
    const auto soonest = [&](unsigned n) { first = first == 0 ? n : std::min(first, n); };
    if (s.threadState[kHeaderThread] == kActive) soonest(ticksToStep(s.headerCounter, s.headerPeriod.load()));
    if (s.threadState[kMusicThread] == kActive) soonest(ticksToStep(s.musicCounter, s.musicPeriod.load()));
    return first;
}

}  // namespace zolt
