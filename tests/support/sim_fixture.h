// Helpers for tests on the virtual-time machine.
#pragma once

#include <string>
#include <string_view>

#include "platform/cp866.h"
#include "platform/pc_model.h"
#include "machines/sim/sim.h"
#include "state/run_state.h"

namespace zolt::test {

// One screen row (columns from..to) as UTF-8, for readable comparisons.
std::string rowText(const platform::machine::PageSnapshot& page, int row, int from = 1, int to = 80);
std::string rowText(int row, int from = 1, int to = 80);
// The attributes of one row, two hex digits a cell.
std::string rowAttrs(const platform::machine::PageSnapshot& page, int row, int from = 1, int to = 80);
std::string rowAttrs(int row, int from = 1, int to = 80);

// The console library's window is the whole screen, with the cursor there.
void expectWholeScreenWindow(const platform::machine::ConsoleState& console, int cursorColumn, int cursorRow);

// UTF-8 to code page 866 bytes (for texts compared with stdout or buffers).
std::string cp866(std::string_view utf8);

// A file in the test's temporary folder with exactly these bytes.
std::string writeTempFile(const std::string& name, const std::string& bytes);

// Runs `body` on a freshly powered machine with the run state as the program
// image holds it, with `until` as the bound.
sim::Outcome runPiece(const std::function<void()>& body, double untilSeconds = 3600, std::uint64_t seed = 1);
sim::Outcome runPiece(const std::function<void()>& body, sim::Options options);

// The screen built and the run state initialised, handlers installed: the
// program as it stands when the scheduler loop would begin.
void startRun();

// Runs the whole program with these arguments.
sim::Outcome runProgram(std::vector<std::string> args, sim::Options options = {});

inline constexpr double kTick = 65536.0 / 1193182.0;

}  // namespace zolt::test
