#pragma once

#include "state/run_state.h"

namespace zolt {

// Vector 09h: one entry per byte from the keyboard.
void keyboardHandler();
void toggleThread(ThreadId id);

}  // namespace zolt
