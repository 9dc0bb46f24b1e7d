// The video card of the terminal machine: turns the cell page into the bytes
// that make a terminal show it. Pure: no I/O, no threads.
#pragma once

#include <string>

#include "platform/pc_model.h"

namespace frame {

enum class ColourMode { TrueColour, Colour256, Colour16, Colour8 };

// What the terminal can do beyond positioning, colours and plain glyphs.
struct Capabilities {
    ColourMode colours = ColourMode::Colour16;
    bool repeat = false;  // CSI n b repeats the glyph just drawn (used for ASCII ones)
    bool erase = false;   // CSI n X blanks cells in the current background
    bool deleteCharacter = false;  // CSI P moves the rest of the row left
    bool insertCharacter = false;  // CSI @ moves the rest of the row right
};

// What the terminal is known to show. `valid` false forces a full repaint
// (start, resize, resume).
struct Screen {
    platform::machine::PageSnapshot cells{};
    bool valid = false;
    // The page attribute the terminal draws with now, -1 when unknown. Bytes
    // the caller writes between frames must not change the colours unless it
    // also sets `valid` to false.
    int attribute = -1;
    // The terminal's width, 0 when unknown. Shifting a row of a terminal
    // wider than the picture must not move anything past column 80.
    int columns = 0;
};

// Appends to `out` the bytes that turn the terminal from `shown` into `page`
// and updates `shown`. Nothing is appended when nothing changed. Every cell
// becomes one printable glyph; no page byte ever reaches the terminal as a
// control byte. A cell whose foreground equals its background shows nothing
// on the PC and is sent as a space in its colours, so that its character
// never shows (under a cursor, in a copy of the screen, through a colour
// mode that tells the two apart). The picture sits at the terminal's
// top-left and nothing is drawn outside it.
//
// Every run of cells starts with an absolute position, so a terminal that
// draws ambiguous-width glyphs wide cannot shift the rest of the picture; no
// run ever relies on autowrap. A full repaint (`shown.valid` false) sets all
// colours afresh and paints every one of the 80x25 cells; it does not clear
// the terminal, so whatever lies outside that area is the caller's to clear.
// The frame leaves the terminal's colours set to those of the last cell it
// drew: the caller resets them (CSI 0 m) before it writes anything of its own
// that should show in the default colours.
void renderFrame(const platform::machine::PageSnapshot& page, Screen& shown, const Capabilities& terminal,
                 std::string& out);

// Appends the bytes that clear a terminal of `columns` x `rows` cells and
// show, centred in it, a notice in Russian that the picture needs at least
// 80x25 and how large the terminal is now. Leaves the colours at their
// defaults.
void renderSizeNotice(int columns, int rows, std::string& out);

}  // namespace frame
