// What the keyboard thread takes out of terminal input before the key decoder
// sees it: the terminal's answers to the keyboard-protocol query, and, under
// the kitty keyboard protocol, Ctrl+C, Ctrl+Z and Ctrl+\ (which then arrive as
// key events instead of reaching the terminal driver as signals). Pure.
#pragma once

#include <string>

namespace posix {

struct QueryAnswers {
    bool flags = false;       // CSI ? flags u: the terminal speaks the kitty protocol
    bool attributes = false;  // CSI ? ... c: primary device attributes, the last answer
};

// Removes every complete answer of either kind from `input` and notes it.
void takeAnswers(std::string& input, QueryAnswers& answers);

// Removes kitty key events for Ctrl+C, Ctrl+Z and Ctrl+\ (by the key or its
// base-layout key) from `input`; returns the signal the first press or repeat
// stands for (SIGINT, SIGTSTP, SIGQUIT), or 0.
int takeSignalKeys(std::string& input);

// The unfinished control sequence (ESC [ and parameter bytes, no final byte
// yet) that `input` ends with, or "".
std::string unfinishedCsi(const std::string& input);

}  // namespace posix
