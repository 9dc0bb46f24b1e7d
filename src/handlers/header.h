#pragma once

namespace zolt {

// Redraws the header row with the text from headerColumn on, wrapping from
// column 80 to column 1. Runs inside the timer handler.
void drawHeader();

}  // namespace zolt
