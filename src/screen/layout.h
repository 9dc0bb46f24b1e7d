// The framed panels and the fixed screen layout, built once through the
// console library.
#pragma once

#include <cstdint>

#include "platform/platform.h"

namespace zolt {

void drawPanel(std::int16_t x1, std::int16_t y1, std::int16_t x2, std::int16_t y2, std::uint8_t frameAttribute,
               std::uint8_t fillAttribute, platform::String title);
void fullScreenWindow();
void buildScreen();

}  // namespace zolt
