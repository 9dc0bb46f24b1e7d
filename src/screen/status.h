// The fourteen status fields: thread states, time values, buffer fills.
#pragma once

#include <cstdint>

#include "platform/record.h"
#include "state/run_state.h"

namespace zolt {

// Writes one of the state panel's texts into the thread's field and reports
// it to the run record; every state label goes through here.
void showLabel(ThreadId id, platform::events::Label label);
// The label of the thread's current state.
void showThreadState(ThreadId id);

// The fill text of a buffer holding `count` items, its number part cut to
// `numberChars` characters (5, 8 or 255 by writer).
platform::String fillText(std::uint16_t count, std::uint8_t numberChars);
// The fill field of buffer 1 or 2.
void writeFillField(int buffer, std::uint16_t count, std::uint8_t numberChars);

// The six time values; the keyboard handler's rewrites carry a trailing blank,
// the initial display's do not.
void writeTimeValues(bool trailingBlank);

}  // namespace zolt
