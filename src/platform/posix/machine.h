// The real machine on a Linux terminal: what main() calls before it hands
// over to the program.
#pragma once

#include <string>

namespace posix {

// Reads the environment (time scale) and opens the controlling terminal.
// False with one line in `error` when the program cannot run here (also when
// the text file named is this terminal).
bool configure(std::string& error);

// Installs the signal paths and starts the timer and display threads. The
// keyboard thread starts with the screen. Throws std::system_error when a
// thread cannot be started.
void start();

// What the start could not have: one line on standard error, the terminal
// as it was, status 2.
[[noreturn]] void abandonStart(const std::string& why);

}  // namespace posix
