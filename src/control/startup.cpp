/*
 * Takes the program from its command line to the scheduler loop. The constants go into runState,
 * the two arguments are checked, the text file is opened and the screen is built. Only then does
 * initRunState point the keyboard and timer vectors at handlers that share runState with this
 * code. A bad argument or a file that does not open ends the process with code 1 before either
 * vector changes.
 */
#include "control/program.h"
#include "handlers/keyboard.h"
#include "handlers/timer.h"
#include "platform/cp866.h"
#include "platform/record.h"
#include "screen/cells.h"
#include "screen/layout.h"
#include "screen/status.h"
#include "state/run_state.h"

namespace zolt {
namespace {

[[noreturn]] void failWithKeyWait(std::string_view message) {
    platform::stdoutWrite(platform::String(message));
    platform::stdoutLineEnd();
    platform::waitForKey();
    platform::halt(1);
}

}  // namespace

void runProgram(const Constants& image) {
    loadRunState(image);
    startUp();
}

void startUp() {
    using platform::cp866::text;
    RunState& s = runState;
    if (platform::paramCount() != 2)
        failWithKeyWait(text("Ошибка! Правильный формат командной строки: ZOLT.exe Положение заголовка(a - "
                             "вверху, b - внизу) Имя файла с текстом"));
    s.positionArg = platform::paramStr(1);
    s.positionLetter.assign("");
    // Strings count from 1 here, so at(1) is the first character. An empty argument leaves the
    // letter empty and fails the test below; "ab" gives A but fails on its length.
    if (s.positionArg.length > 0) s.positionLetter.append(platform::upCase(s.positionArg.at(1)));
    if (!(s.positionArg.length == 1 &&
          (s.positionLetter == platform::String("A") || s.positionLetter == platform::String("B"))))
        failWithKeyWait(text("Неправильное положение заголовка!"));
    s.headerColumn = 30;
    s.headerRow = s.positionLetter == platform::String("A") ? 1 : 25;

    const platform::String name = platform::paramStr(2);
    platform::assignFile(s.textFile, name);
    // With the checks off, a failed open is left for ioResult to report, so the message below can
    // name the file.
    platform::setIoChecks(false);
    platform::resetFile(s.textFile);
    platform::setIoChecks(true);
    if (platform::ioResult() != 0) {
        platform::String message(text("Ошибка при открытии файла "));
        message.append(name);
        platform::stdoutWrite(message);
        platform::stdoutLineEnd();
        platform::readLine();
        // Not 0: a caller must be able to tell that the program did not run.
        platform::halt(1);
    }

    buildScreen();
    initRunState();
    platform::randomize();
    schedulerLoop();
}

void setCursorShape(std::uint8_t startLine, std::uint8_t endLine) {
    platform::biosSetCursorShape(startLine, endLine);
}

void initRunState() {
    RunState& s = runState;
    s.musicPeriod = constants.musicPace;
    s.musicCounter = 0;
    s.headerPeriod = constants.headerPace;
    s.headerCounter = 0;
    s.textCount = 0;
    s.squareCount = 0;
    // Bit 5 of the start line (0x20) hides the text cursor.
    setCursorShape(0x20, 0);
    for (ThreadId id = kHeaderThread; id <= kLastThread; ++id) s.threadState[id] = kActive;
    for (ThreadId id = kFirstWorker; id <= kLastWorker; ++id) s.quantum[quantumSlot(id)] = constants.quanta[workerIndex(id)];
    showThreadState(kHeaderThread);
    showThreadState(kMusicThread);
    for (ThreadId id = kFirstWorker; id <= kLastWorker; ++id) showLabel(id, platform::events::Label::notStarted);
    for (int b = 1; b <= kBuffers; ++b) putText(platform::cp866::text("0.00 %"), 54, fillRow(b), kAttrPanelFill);
    for (int b = 1; b <= kBuffers; ++b) platform::events::bufferCount(static_cast<std::uint8_t>(b), 0);
    writeTimeValues(false);
    s.squareColumn = 0;
    s.squareRow = 0;
    s.textRow = 0;
    // The vectors come last: timerTick divides by the periods set above, and each handler chains
    // to its saved vector, which must be stored before the new one goes in.
    s.savedKeyboardVector = platform::getVector(platform::kKeyboardVector);
    platform::setVector(platform::kKeyboardVector, &keyboardHandler);
    s.savedTimerVector = platform::getVector(platform::kTimerVector);
    platform::setVector(platform::kTimerVector, &timerTick);
}

}  // namespace zolt
