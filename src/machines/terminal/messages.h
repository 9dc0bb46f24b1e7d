// Start-up messages and error reports as the user's terminal shows them.
// Pure: no I/O.
#pragma once

#include <string>
#include <string_view>

namespace terminal {

// Turns a message of code page 866 bytes into text for a terminal whose
// locale uses `codeset` (nl_langinfo(CODESET)). When the message ends with
// part of `rawArgument` (a command-line argument that code page 866 could not
// hold and that therefore reached the message as the user's own bytes), that
// part is shown as typed. Control characters of either part become visible
// as platform::visibleText shows them, so that no message can send a control
// byte to the terminal.
std::string terminalText(std::string_view cp866Message, std::string_view rawArgument, const char* codeset);

// UTF-8 text in the locale's encoding; what it cannot hold becomes '?'.
std::string localeText(const std::string& utf8, const char* codeset);

}  // namespace terminal
