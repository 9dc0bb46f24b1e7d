// The fourteen status fields: thread states, time values, buffer fills.
#pragma once

#include <cstdint>

#include "control/run_state.h"

namespace zolt {

void showThreadState(ThreadId id);

// The fill text of a buffer holding `count` items, its number part cut to
// `limit` characters (5, 8 or 255 by writer).
platform::String fillText(std::uint16_t count, std::uint8_t limit);
void writeFillField(std::uint8_t row, std::uint16_t count, std::uint8_t limit);

// The six time values; the keyboard handler's rewrites carry a trailing blank,
// the initial display's do not.
void writeTimeValues(bool trailingBlank);

}  // namespace zolt
