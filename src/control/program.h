// The program: start-up, the scheduler loop and the orderly shutdown.
#pragma once

#include <cstdint>

#include "state/constants.h"

namespace zolt {

// The whole process from its first instruction, with the image's constants;
// never returns.
[[noreturn]] void runProgram(const Constants& image = kAsWritten);

[[noreturn]] void startUp();
// Start-up's last steps before the scheduler: the run-time defaults, the first
// status fields, the hidden cursor, then the keyboard and the timer handler.
void initRunState();
// The video BIOS's cursor shape: (20h, 0) hides it, (6, 7) is the normal
// underline of the colour text mode.
void setCursorShape(std::uint8_t startLine, std::uint8_t endLine);
[[noreturn]] void schedulerLoop();
[[noreturn]] void drainAndExit();

}  // namespace zolt
