// The video card of the terminal machine: turns the cell page into the bytes
// that make a terminal show it. Pure: no I/O, no threads.
#pragma once

#include <string>

#include "platform/machine.h"

namespace term {

enum class ColourMode { TrueColour, Colour256, Colour16, Colour8 };

// Picks the colour mode from the environment's COLORTERM and TERM.
ColourMode detectColourMode(const char* colorterm, const char* termName);

// What the terminal is known to show. `valid` false forces a full repaint
// (start, resize, resume).
struct Screen {
    platform::machine::PageSnapshot cells{};
    bool valid = false;
};

// Appends to `out` the bytes that turn the terminal from `shown` into `page`
// and updates `shown`. Nothing is appended when nothing changed. Every cell
// becomes one printable glyph; no page byte ever reaches the terminal as a
// control byte. The picture sits at the terminal's top-left.
void renderFrame(const platform::machine::PageSnapshot& page, Screen& shown, ColourMode mode, std::string& out);

}  // namespace term
