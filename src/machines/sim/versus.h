// zolt-sim --versus: the run and a second one with other options of the run,
// their figures side by side (as --stats counts them) and the first moment
// at which the two differ.
#pragma once

#include <optional>
#include <string>

#include "machines/sim/cli.h"

namespace sim::versus {

struct Comparison {
    std::string table;  // both figure tables side by side, then each run's end
    // The first virtual moment whose page or record differ in the two runs,
    // up to where the earlier stopped; none when they never do.
    std::optional<Clock> firstDifference;
};

// Runs `a` and then `b` (its options and the same program arguments). An
// entry of --draws that its draw cannot take ends the program with one line
// and status 2; a run that did not start or broke off throws NotJudged.
Comparison compare(cli::CommandLine& a, cli::CommandLine& b, const std::string& bOptions);

}  // namespace sim::versus
