// The attributes in use and the one direct text writer.
#pragma once

#include <cstdint>

#include "platform/platform.h"

namespace zolt {

inline constexpr std::uint8_t kAttrFrame = 0x75;        // magenta on light grey
inline constexpr std::uint8_t kAttrPanelFill = 0x3F;    // white on cyan
inline constexpr std::uint8_t kAttrYellow = 0x3E;       // " Esc - выход ", waiting
inline constexpr std::uint8_t kAttrLightRed = 0x3C;     // stopped
inline constexpr std::uint8_t kAttrLightGreen = 0x3A;   // active
inline constexpr std::uint8_t kAttrLabelGrey = 0x37;    // not started, time is up
inline constexpr std::uint8_t kAttrHeaderBar = 0x33;    // cyan on cyan
inline constexpr std::uint8_t kAttrHeaderText = 0x31;   // blue on cyan

inline constexpr std::uint16_t cellOffset(int column, int row) {
    return static_cast<std::uint16_t>((row - 1) * 160 + (column - 1) * 2);
}

void putText(const platform::String& text, std::uint8_t column, std::uint8_t row, std::uint8_t attribute);

// Copies the character bytes of rows first + 1 .. last into the row above,
// columns from..to; attributes stay, and the last row keeps its characters.
void scrollCharactersUp(int firstRow, int lastRow, int fromColumn, int toColumn);

}  // namespace zolt
