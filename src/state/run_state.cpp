/*
 * Defines the shared state record and puts its fields back to their starting values.
 */
#include "state/run_state.h"

#include "platform/cp866.h"

namespace zolt {

RunState runState;

void loadRunState() {
    runState = RunState{};
    runState.headerText = platform::cp866::text("Варнибулок. Операционные системы");
    runState.quitRequested = false;
}

}  // namespace zolt
