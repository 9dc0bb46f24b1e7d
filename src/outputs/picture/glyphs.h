// The screen's font as VGA text mode draws it: the code page 866 glyphs of an
// 8x16 VGA console font (generated at build time from the installed font) in
// cells of 9x16 pixels. The ninth column repeats the eighth for the line
// drawing characters C0h-DFh, so that their lines join across cells, and is
// background for every other character.
#pragma once

#include <cstdint>

namespace picture {

inline constexpr int kCellWidth = 9;
inline constexpr int kCellHeight = 16;

// Row `row` of the glyph of byte c; bit 7 is the leftmost pixel.
extern const std::uint8_t kGlyphRows[256][16];

// Whether pixel (x, y) of the 9x16 cell of byte c is foreground.
inline bool glyphPixel(std::uint8_t c, int x, int y) {
    const std::uint8_t bits = kGlyphRows[c][y];
    if (x == 8) return c >= 0xC0 && c <= 0xDF && (bits & 1) != 0;
    return (bits & (0x80 >> x)) != 0;
}

}  // namespace picture
