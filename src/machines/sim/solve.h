// How hard a challenge is: the shortest solution within its budget, found
// by searching the program's own runs breadth-first. A node is a prefix of
// choices (the scheduler's draws) and key presses; each is replayed on the
// virtual-time machine from the start, to the draw after its last choice,
// where the challenge's judge gives its verdict and the run's state is read.
// A state seen before, with as many choices and keys left or more, is
// dropped. The state is what decides the rest of the judged record: the
// time, the program's workers, buffers, quanta and shutdown, the record's
// labels, the keys' releases still to come, the draws made at this moment
// (the scheduler waits for an interrupt once every worker it can draw has
// been drawn in vain), and the judge's memory. The generator is not part of
// it: with every judged draw chosen, it decides only what the record does
// not hold (the squares' values, the tones).
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "teaching/challenges.h"

namespace sim::solve {

// How much of the space a search went through.
struct Searched {
    std::uint64_t states = 0;  // distinct states reached
    std::uint64_t runs = 0;    // replays made
    std::size_t depth = 0;     // choices and keys of the longest prefix tried
    double seconds = 0;        // real time taken
};

struct Result {
    std::optional<teaching::Solution> solution;  // none: no solution within the limits
    Searched searched;
};

// The keys a solution may press, those that change what a goal can name:
// Esc, the quanta's (1 to 8) and the workers' stop and restart (P, J, K, L).
// A key goes down at the moment of a draw, before it; the header's and the
// music's keys are left out.
std::span<const std::uint8_t> keys();

// A shortest solution of `challenge` (fewest choices and keys together) on
// the program with `args` and `seed`, the challenge's own if it fixes one,
// or `student`'s for a challenge played per student (the solution names
// the student then). `progress` is told about once a second. Throws
// sim::NotJudged for a run that does not start or breaks off.
Result solve(const teaching::Challenge& challenge, std::uint64_t seed, const std::vector<std::string>& args,
             const std::function<void(const Searched&)>& progress = {}, const std::string& student = {});

// The text of a key's moment for a solution file: the fewest decimals that
// zolt-sim's --key reads back as exactly `clock`.
std::string secondsText(std::int64_t clock);

}  // namespace sim::solve
