// A long run of the whole program on the virtual-time machine under random
// key presses, with the run state and the status fields checked after every
// interrupt.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace zolt::test {

struct SoakReport {
    bool exited = false;
    int exitCode = -1;
    double endSeconds = 0;
    std::uint64_t checks = 0;
    std::uint64_t keyBytes = 0;
    std::vector<std::string> violations;  // the first few, with their time
};

// `hours` of virtual time with random keys; Esc comes five minutes before the end.
SoakReport runSoak(double hours, std::uint64_t seed, const std::string& textFile);

}  // namespace zolt::test
