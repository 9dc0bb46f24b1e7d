// The challenge the page plays, judged on the module's own run as zolt-sim's
// --verify judges a solution file.
#pragma once

#include <cstddef>
#include <cstdint>

#include "outputs/record/run_model.h"
#include "state/constants.h"

namespace web::challenge {

// A run with `seed` begins: a fresh judge of the challenge played, if one,
// watches it (another seed than the challenge's fails at once).
void begin(record::RunModel& model, std::uint64_t seed);
// The program's constants of the challenge chosen, which its runs are played
// with (the program's own, unless it fixes a variant); null for none chosen.
const zolt::Constants* constants();
// A draw at `place` (from 1) is made: the one after the budget's last
// choice closes the judge's window.
void drawn(std::size_t place);

// The entry at `place` of the run's list names `worker`, which its draw
// cannot take: the run stops there, and so does the judging, as --verify's
// does (a pass the judge gave by then holds; else the refusal fails).
void refused(std::size_t place, std::uint8_t worker);
// Whether a verdict has been decided since the last call: the page pauses
// the run at its moment, so the machine goes no further there.
bool justDecided();
// The machine's clock at which the challenge played is decided by its time
// limit, if it is still open; else none (sim::kNever). The page wakes there.
std::int64_t limitClock();

}  // namespace web::challenge
