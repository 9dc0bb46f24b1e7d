/*
 * Writes text and moves characters straight in video memory, where a cell is a character byte with
 * its attribute byte after it.
 */
#include "screen/cells.h"

namespace zolt {

void putText(const platform::String& text, std::uint8_t column, std::uint8_t row, std::uint8_t attribute) {
    const int n = text.length;
    if (column + n - 1 > 80) return;  // a text that would pass column 80 is dropped whole
    for (int i = 0; i < n; ++i) {
        const std::uint16_t offset = cellOffset(column + i, row);
        platform::pokeVideo(offset + 1, attribute);
        platform::pokeVideo(offset, text.at(i + 1));
    }
}

void scrollCharactersUp(int firstRow, int lastRow, int fromColumn, int toColumn) {
    // Top to bottom, so that a row is read before it is overwritten from the one below.
    for (int r = firstRow; r < lastRow; ++r)
        for (int c = fromColumn; c <= toColumn; ++c)
            platform::pokeVideo(cellOffset(c, r), platform::peekVideo(cellOffset(c, r + 1)));
}

}  // namespace zolt
