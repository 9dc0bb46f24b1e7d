/*
 * Turns bytes from the keyboard port into changes of runState: the quit flag, the workers' quanta,
 * the two periods and the thread states. keyboardHandler picks the action, small helpers move a
 * value by one step within its range, and toggleThread also redraws the state it changed. New
 * periods take effect in timerTick, which reads them as it counts.
 */
#include "handlers/keyboard.h"

#include "screen/status.h"

namespace zolt {
namespace {

// Stops at 0; the value is an unsigned byte, so one step further would wrap to 255.
void lowerQuantum(ThreadId worker) {
    auto& q = runState.quantum[quantumSlot(worker)];
    if (q > 0) q = static_cast<std::uint8_t>(q - 1);
}
void raiseQuantum(ThreadId worker) {
    auto& q = runState.quantum[quantumSlot(worker)];
    if (q < 70) q = static_cast<std::uint8_t>(q + 1);
}
// Stops at 1, because timerTick divides by the period.
void lowerPeriod(Shared<std::int16_t>& period) {
    if (period > 1) period = static_cast<std::int16_t>(period - 1);
}
void raisePeriod(Shared<std::int16_t>& period) {
    if (period < 25) period = static_cast<std::int16_t>(period + 1);
}

}  // namespace

void toggleThread(ThreadId id) {
    if (id < kHeaderThread || id > kLastThread) return;
    auto& state = runState.threadState[id];
    if (id <= kMusicThread) {
        if (state == kActive) {
            state = kStopped;
            // Once the music is stopped, timerTick leaves the speaker alone, so a sounding tone
            // would go on without this.
            if (id == kMusicThread) platform::toneOff();
        } else {
            state = kActive;
        }
    } else if (state == kStopped) {
        // A resumed worker becomes active only if it is the current one; otherwise it is marked as
        // waiting.
        state = runState.currentWorker == workerIndex(id) ? kActive : kWaiting;
    } else {
        state = kStopped;
    }
    showThreadState(id);
}

// A key release sends the press code with bit 7 set: 0x02 comes back as 0x82, matches no case and
// changes no setting.
void keyboardHandler() {
    RunState& s = runState;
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
