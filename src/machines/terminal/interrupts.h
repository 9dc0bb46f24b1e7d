// The interrupt flag is one lock. The timer thread and the keyboard thread
// deliver interrupts under it, so that two handlers never overlap; the main
// flow takes it only for disableInterrupts(), and sleeps in delay() and
// waitForInterrupt(). platform.h's disableInterrupts, enableInterrupts,
// delay and waitForInterrupt live in interrupts.cpp.
#pragma once

#include <cstdint>

namespace terminal::irq {

// Main flow, in start(): the timer thread, ticking `timeScale` times as fast
// as the PC's. Throws std::system_error.
void startTimer(int timeScale);
// The ending flow: no tick after this returns.
void stopTimer();

// The keyboard thread: one scan-code byte delivered under the flag; the
// main flow wakes if it waits for an interrupt.
void deliverKeyboardByte(std::uint8_t b);

// The ending flow: lets go of the flag if this flow holds it, so that the
// threads to be joined are never kept waiting for it.
void releaseHeld();

}  // namespace terminal::irq
