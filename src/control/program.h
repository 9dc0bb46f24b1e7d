// The program: start-up, the scheduler loop and the orderly shutdown.
#pragma once

namespace zolt {

// The whole process from its first instruction; never returns.
[[noreturn]] void runProgram();

[[noreturn]] void startUp();
[[noreturn]] void schedulerLoop();
[[noreturn]] void drainAndExit();

}  // namespace zolt
