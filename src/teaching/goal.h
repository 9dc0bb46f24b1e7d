// The goal language: a formula over a run's record, read at its moments.
//
// A moment is a time at which something happened, seen after everything
// stamped with that time (as the screen is), and the end of the judged
// window. Between moments nothing changes but the time, except where a
// `P for N s` comes true, which is a moment of its own.
//
// Values: numbers (whole or decimal), buffer1, buffer2 (item counts),
// turns(W) (turns begun), items(W) (items moved by W's turns), quantum(W)
// (as the time panel holds it), t (virtual seconds).
// States: active(W), waiting(W), stopped(W) (the state the program holds for
// W, in or out of its turn), in_turn(W), draining (the drain has begun),
// ended (the program has ended).
// Events, true at the moment they happen: timed_out(W) (a turn of W ended
// because its time ran out: it moved nothing, which only a quantum of 0
// makes happen).
// W: producer1, consumer1, producer2, consumer2.
// Comparisons == != < <= > >= between values; not, and, or; parentheses.
// Time: `eventually P` (P held at some moment so far), `always P` (at every
// moment so far), `P for N s` (P has held without a break for the last N
// virtual seconds). A goal is its formula read at the end of the judged
// window; `for` binds tighter than not, eventually and always, which bind
// tighter than and, which binds tighter than or.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "teaching/challenges.h"

namespace teaching::goal {

// A fault in a formula's text: its byte offset there, and what was expected.
struct Fault {
    std::size_t at;
    std::string message;
};

// The longest formula and the deepest nesting of parentheses and operators.
inline constexpr std::size_t kLongestFormula = 4000;
inline constexpr int kDeepestFormula = 64;

class Formula;

// A formula read, or the fault that kept it from being read.
struct Parsed {
    std::shared_ptr<const Formula> formula;  // null for a fault
    Fault fault;
};
Parsed parse(std::string_view text);

// The formula as the verdicts print it.
std::string text(const Formula& formula);

// A fresh judge of the formula over a record. `allowedKeys`: the make codes
// of the keys the challenge allows, or null for any key.
std::unique_ptr<Judge> judge(std::shared_ptr<const Formula> formula,
                             std::shared_ptr<const std::vector<std::uint8_t>> allowedKeys);

}  // namespace teaching::goal
