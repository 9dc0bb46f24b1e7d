/*
 * Holds the shared run state and constants, and resets both together so no earlier run's values
 * remain.
 */
#include "state/run_state.h"

#include "platform/cp866.h"

namespace zolt {

RunState runState;
Constants constants;

void loadRunState(const Constants& image) {
    constants = image;
    runState = RunState{};
    runState.headerText = platform::cp866::text("Варнибулок. Операционные системы");
    runState.quitRequested = false;
}

}  // namespace zolt
