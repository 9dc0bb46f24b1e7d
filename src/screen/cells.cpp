#include "screen/cells.h"

namespace zolt {

void putText(const platform::String& text, std::uint8_t column, std::uint8_t row, std::uint8_t attribute) {
    const int n = text.length;
    if (column + n - 1 > 80) return;  // a text that would pass column 80 is dropped whole
    // Left to right, each cell's attribute before its character.
    platform::pokeVideoCells(cellOffset(column, row), {text.chars.data(), text.length}, attribute);
}

void scrollCharactersUp(int firstRow, int lastRow, int fromColumn, int toColumn) {
    // Top to bottom, so that a row is read before it is overwritten from the one below.
    for (int r = firstRow; r < lastRow; ++r)
        for (int c = fromColumn; c <= toColumn; ++c)
            platform::pokeVideo(cellOffset(c, r), platform::peekVideo(cellOffset(c, r + 1)));
}

}  // namespace zolt
