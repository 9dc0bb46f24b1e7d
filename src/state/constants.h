// The constants of the program that a run may change: the pause after each
// item, the start values of the four quanta and the two paces, and the
// scheduler's rule. The program's own values are the defaults, so a run that
// changes none of them is the program as written. Plain data, so that the
// outputs can name a run's constants too.
#pragma once

#include <array>
#include <cstdint>

#include "state/controls.h"
#include "state/threads.h"

namespace zolt {

// How the scheduler picks the next worker: the generator's draw, or each in
// turn (0, 1, 2, 3 in the run; the two consumers alternately in the drain).
// The generator is drawn from at every pick either way.
enum class Policy : std::uint8_t { random, roundRobin };

struct Constants {
    std::uint16_t pauseMs = 10000;                          // after each item
    std::array<std::uint8_t, kWorkers> quanta{30, 30, 30, 30};  // by worker index
    std::int16_t headerPace = 6;
    std::int16_t musicPace = 5;
    Policy policy = Policy::random;
    bool operator==(const Constants&) const = default;
};

// The program as written.
inline constexpr Constants kAsWritten{};

// The pause's range, in ms; the start values keep the keys' ranges
// (controls::kQuantum, controls::kPace). No pause at all would let a turn on
// the virtual-time machine, whose time moves only in waits, go on moving
// items at one moment for ever: the ticks that end a quantum never come.
inline constexpr controls::Bounds kPauseMs{1, 60000};

// The program's constants for this run, as its image holds them
// (loadRunState).
extern Constants constants;

}  // namespace zolt
