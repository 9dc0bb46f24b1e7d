/*
 * Resets the program's one shared state, gives it its starting values, draws the first status
 * fields and takes over the keyboard and timer vectors. loadRunState() replaces the whole of
 * `runState`, so calling it after initRunState() would lose the saved vectors that drainAndExit()
 * puts back.
 */
#include "control/run_state.h"

#include "handlers/keyboard.h"
#include "handlers/timer.h"
#include "platform/cp866.h"
#include "platform/record.h"
#include "screen/cells.h"
#include "screen/status.h"

namespace zolt {

RunState runState;

void loadRunState() {
    runState = RunState{};
    runState.headerText = platform::cp866::text("Варнибулок. Операционные системы");
    runState.quitRequested = false;
}

void setCursorShape(std::uint8_t startLine, std::uint8_t endLine) {
    platform::biosSetCursorShape(startLine, endLine);
}

void initRunState() {
    RunState& s = runState;
    s.musicPeriod = 5;
    s.musicCounter = 0;
    s.headerPeriod = 6;
    s.headerCounter = 0;
    s.textCount = 0;
    s.squareCount = 0;
    setCursorShape(0x20, 0);
    // Thread ids and quantum slots count from 1; index 0 is left alone.
    for (ThreadId id = 1; id <= 6; ++id) s.threadState[id] = kActive;
    for (int k = 1; k <= 4; ++k) s.quantum[k] = 30;
    showThreadState(kHeaderThread);
    showThreadState(kMusicThread);
    for (ThreadId id = kTextProducer; id <= kSquareConsumer; ++id) {
        putText(platform::cp866::text("Не запущен"), 66, static_cast<std::uint8_t>(id + 2), kAttrLabelGrey);
        platform::events::stateShown(id, platform::events::Label::notStarted);
    }
    putText(platform::cp866::text("0.00 %"), 54, 21, kAttrPanelFill);
    putText(platform::cp866::text("0.00 %"), 54, 22, kAttrPanelFill);
    platform::events::bufferCount(1, 0);
    platform::events::bufferCount(2, 0);
    writeTimeValues(false);
    s.squareColumn = 0;
    s.squareRow = 0;
    s.textRow = 0;
    // Each old vector is saved before it is replaced. The handlers go in last, so that no
    // interrupt reaches them while the fields above are half set.
    s.savedKeyboardVector = platform::getVector(platform::kKeyboardVector);
    platform::setVector(platform::kKeyboardVector, &keyboardHandler);
    s.savedTimerVector = platform::getVector(platform::kTimerVector);
    platform::setVector(platform::kTimerVector, &timerTick);
}

}  // namespace zolt
