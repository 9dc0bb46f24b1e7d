#pragma once

namespace zolt {

// Vector 08h: header step, music step, tick count, then the previous handler.
void timerTick();

// The ticks from now until the installed handler next changes what is seen
// or heard (a header or music step); 0 when no step comes until a key
// changes a state or a pace. The ticks before it only count, so a paced
// machine may run them in one go.
unsigned ticksBeforeTimerActs();

}  // namespace zolt
