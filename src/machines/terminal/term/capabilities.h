// What the terminal in use can do, from the environment and the terminfo
// database.
#pragma once

#include "outputs/frame/frame.h"

namespace terminal::term {

// Picks the colour mode from the environment's COLORTERM, TERM and STY:
// 24-bit for COLORTERM truecolor or 24bit, except under GNU screen (STY set
// or TERM screen*), which drops 24-bit colour; else what TERM's terminfo
// entry says (256 or 16). An entry of 8 colours understates xterm (256),
// tmux (256) and screen (16); elsewhere 8 colours with bold for the bright
// foregrounds, also for TERM=linux. 16 colours when TERM has no entry.
frame::ColourMode detectColourMode(const char* colorterm, const char* termName, const char* sty = nullptr);
// The same, with the repeat, erase, delete- and insert-character
// capabilities of TERM's terminfo entry (erase only where the entry also
// promises background colour erase).
frame::Capabilities detectCapabilities(const char* colorterm, const char* termName, const char* sty = nullptr);

}  // namespace terminal::term
