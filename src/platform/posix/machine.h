// The real machine on a Linux terminal: what main() calls before it hands
// over to the program.
#pragma once

#include <string>

namespace posix {

// Reads the environment (time scale) and opens the controlling terminal.
// False with one line in `error` when the program cannot run here.
bool configure(std::string& error);

// Installs the signal paths and starts the timer and display threads. The
// keyboard thread starts with the screen.
void start();

}  // namespace posix
