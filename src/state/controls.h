// The program's controls, once: every key the keyboard handler acts on (its
// make code and what it does), the bounds of the values those keys change, and
// what the scheduler's draws can take. The handler's switch is held to this
// table by tests/sim/keyboard_test.cpp; the browser module exports it to the
// page, and tests/package/controls_doc_test.cpp holds README's and the manual
// pages' key tables to it.
#pragma once

#include <cstdint>

#include "state/threads.h"

namespace zolt::controls {

enum class Action : std::uint8_t {
    quit,    // ask the scheduler loop to end the program
    lower,   // the thread's time value one step down, not below its bound
    raise,   // one step up, not above its bound
    toggle,  // toggleThread
};

struct Control {
    std::uint8_t makeCode;  // scan code set 1
    Action action;
    ThreadId thread = 0;  // whose time value or state; 0 for quit
};

// In the order of their make codes, which is the order of the panel
// "Время (уменьшить/увеличить)" for the time values and of ThreadId for the
// toggles.
inline constexpr Control kControls[] = {
    {0x01, Action::quit},
    {0x02, Action::lower, kTextProducer},   {0x03, Action::raise, kTextProducer},
    {0x04, Action::lower, kTextConsumer},   {0x05, Action::raise, kTextConsumer},
    {0x06, Action::lower, kSquareProducer}, {0x07, Action::raise, kSquareProducer},
    {0x08, Action::lower, kSquareConsumer}, {0x09, Action::raise, kSquareConsumer},
    {0x0A, Action::lower, kHeaderThread},   {0x0B, Action::raise, kHeaderThread},
    {0x12, Action::lower, kMusicThread},    {0x13, Action::raise, kMusicThread},
    {0x17, Action::toggle, kHeaderThread},  {0x18, Action::toggle, kMusicThread},
    {0x19, Action::toggle, kTextProducer},  {0x24, Action::toggle, kTextConsumer},
    {0x25, Action::toggle, kSquareProducer}, {0x26, Action::toggle, kSquareConsumer},
};

// The control of a make code, or nullptr: every other byte does nothing.
constexpr const Control* forMakeCode(int code) {
    for (const Control& c : kControls)
        if (c.makeCode == code) return &c;
    return nullptr;
}

// The values the keys keep in range: a worker's quantum, in ticks a turn may
// go on, and the header's and the music's paces, in ticks a step.
struct Bounds {
    int min;
    int max;
};
inline constexpr Bounds kQuantum{0, 70};
inline constexpr Bounds kPace{1, 25};

// A worker's time value is its quantum, the header's and the music's their pace.
constexpr Bounds boundsOf(ThreadId id) { return isWorker(id) ? kQuantum : kPace; }

// The time value's place among the six of the panel, 1 to 6 (row 11 + place):
// the four quanta, then the header's pace, then the music's.
constexpr int timeValuePlace(ThreadId id) {
    return isWorker(id) ? quantumSlot(id) : id == kHeaderThread ? kWorkers + 1 : kWorkers + 2;
}

// What each of the scheduler's draws can take, worker indexes in the order of
// the generator's outcomes: any worker in the run, a consumer in the drain.
inline constexpr std::uint8_t kRunDraw[] = {workerIndex(kTextProducer), workerIndex(kTextConsumer),
                                            workerIndex(kSquareProducer), workerIndex(kSquareConsumer)};
inline constexpr std::uint8_t kDrainDraw[] = {workerIndex(kTextConsumer), workerIndex(kSquareConsumer)};

}  // namespace zolt::controls
