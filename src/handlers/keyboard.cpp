/*
 * Turns the bytes read at port 60h into changes of the shared runState: a quit request, steps of
 * the quanta and paces, and threads stopped or restarted. Whatever the byte, the time values are
 * then redrawn and the saved handler is called. The compile-time checks hold the table's limits to
 * the stored types, so a step within them cannot overflow.
 */
#include "handlers/keyboard.h"

#include "screen/status.h"
#include "state/controls.h"

namespace zolt {
namespace {

// The bounds are the controls' table's (state/controls.h); so is the switch
// below, which keyboard_test holds to it byte by byte.
static_assert(controls::kQuantum.min >= 0 && controls::kQuantum.max <= UINT8_MAX, "a quantum is one byte");
// timerTick takes a remainder by the pace, so 0 would divide by zero.
static_assert(controls::kPace.min >= 1 && controls::kPace.max <= INT16_MAX, "a pace is a positive 16-bit word");
// A time value's field has one blank after it for the digit a value drops.
static_assert(controls::kQuantum.max <= 99 && controls::kPace.max <= 99, "time values have two digits at most");

void lowerQuantum(ThreadId worker) {
    auto& q = runState.quantum[quantumSlot(worker)];
    if (q > controls::kQuantum.min) q = static_cast<std::uint8_t>(q - 1);
}
void raiseQuantum(ThreadId worker) {
    auto& q = runState.quantum[quantumSlot(worker)];
    if (q < controls::kQuantum.max) q = static_cast<std::uint8_t>(q + 1);
}
void lowerPeriod(Shared<std::int16_t>& period) {
    if (period > controls::kPace.min) period = static_cast<std::int16_t>(period - 1);
}
void raisePeriod(Shared<std::int16_t>& period) {
    if (period < controls::kPace.max) period = static_cast<std::int16_t>(period + 1);
}

}  // namespace

// The header and music threads are either active or stopped; workers can also be waiting. An id
// outside the range is ignored.
void toggleThread(ThreadId id) {
    if (id < kHeaderThread || id > kLastThread) return;
    auto& state = runState.threadState[id];
    if (id <= kMusicThread) {
        if (state == kActive) {
            state = kStopped;
            // Once music is stopped, timerTick no longer reaches its own toneOff, and the last
            // tone would sound on.
            if (id == kMusicThread) platform::toneOff();
        } else {
            state = kActive;
        }
    } else if (state == kStopped) {
        // A restarted worker is active only if the scheduler's current worker is this one;
        // otherwise it waits its turn.
        state = runState.currentWorker == workerIndex(id) ? kActive : kWaiting;
    } else {
        state = kStopped;
    }
    showThreadState(id);
}

void keyboardHandler() {
    RunState& s = runState;
    // A key's release sends its code with the high bit set (0x82 after 0x02), which matches no
    // case.
    switch (platform::inPort(0x60)) {
        case 0x01: s.quitRequested = true; break;
        case 0x02: lowerQuantum(kTextProducer); break;
        case 0x03: raiseQuantum(kTextProducer); break;
        case 0x04: lowerQuantum(kTextConsumer); break;
        case 0x05: raiseQuantum(kTextConsumer); break;
        case 0x06: lowerQuantum(kSquareProducer); break;
        case 0x07: raiseQuantum(kSquareProducer); break;
        case 0x08: lowerQuantum(kSquareConsumer); break;
        case 0x09: raiseQuantum(kSquareConsumer); break;
        case 0x0A: lowerPeriod(s.headerPeriod); break;
        case 0x0B: raisePeriod(s.headerPeriod); break;
        case 0x12: lowerPeriod(s.musicPeriod); break;
        case 0x13: raisePeriod(s.musicPeriod); break;
        case 0x17: toggleThread(kHeaderThread); break;
        case 0x18: toggleThread(kMusicThread); break;
        case 0x19: toggleThread(kTextProducer); break;
        case 0x24: toggleThread(kTextConsumer); break;
        case 0x25: toggleThread(kSquareProducer); break;
        case 0x26: toggleThread(kSquareConsumer); break;
        default: break;
    }
    writeTimeValues(true);
    platform::chainInterrupt(s.savedKeyboardVector);
}

}  // namespace zolt
