#pragma once

namespace zolt {

// Vector 08h: header step, music step, tick count, then the previous handler.
void timerTick();

}  // namespace zolt
