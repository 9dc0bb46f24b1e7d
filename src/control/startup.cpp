#include "control/program.h"
#include "control/run_state.h"
#include "platform/cp866.h"
#include "screen/layout.h"

namespace zolt {
namespace {

[[noreturn]] void failWithKeyWait(std::string_view message) {
    platform::stdoutWrite(platform::String(message));
    platform::stdoutLineEnd();
    platform::waitForKey();
    platform::halt(1);
}

}  // namespace

void runProgram() {
    loadRunState();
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
    if (s.positionArg.length > 0) s.positionLetter.append(platform::upCase(s.positionArg.at(1)));
    if (!(s.positionArg.length == 1 &&
          (s.positionLetter == platform::String("A") || s.positionLetter == platform::String("B"))))
        failWithKeyWait(text("Неправильное положение заголовка!"));
    s.headerColumn = 30;
    s.headerRow = s.positionLetter == platform::String("A") ? 1 : 25;

    const platform::String name = platform::paramStr(2);
    platform::assignFile(s.textFile, name);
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

}  // namespace zolt
