// zolt-sim run as its user runs it, for the tests that check what it prints
// and writes: standard input from /dev/null, standard output and standard
// error kept apart.
#pragma once

#include <string>
#include <vector>

#include "run_process.h"

namespace simtest {

using SimRun = testsupport::RunResult;
using SimOptions = testsupport::RunOptions;

inline SimRun runSim(const std::string& binary, const std::vector<std::string>& args, const SimOptions& o = {}) {
    std::vector<std::string> argv{binary};
    argv.insert(argv.end(), args.begin(), args.end());
    return testsupport::run(argv, o);
}

}  // namespace simtest
