// zolt-soak: hours of virtual time with random keys, checked after every
// interrupt. Usage: zolt-soak [HOURS [SEED [TEXTFILE]]]
#include <cstdio>
#include <cstdlib>
#include <string>

#include "soak.h"

int main(int argc, char** argv) {
    // atof gives 0 for text that is no number, so the check below turns away "abc" as well as zero
    // and negative hours. Written as !(hours > 0), it also catches NaN.
    const double hours = argc > 1 ? std::atof(argv[1]) : 24;
    const unsigned long long seed = argc > 2 ? std::strtoull(argv[2], nullptr, 10) : 1;
    const std::string file = argc > 3 ? argv[3] : ZOLT_SAMPLES_DIR "/threads.txt";
    if (!(hours > 0)) {
        std::fprintf(stderr, "usage: zolt-soak [HOURS [SEED [TEXTFILE]]]\n");
        return 2;
    }
    const zolt::test::SoakReport r = zolt::test::runSoak(hours, seed, file);
    std::printf("virtual hours: %.2f (ended at %.1f s), seed %llu, key bytes %llu, checks %llu\n", hours,
                r.endSeconds, seed, static_cast<unsigned long long>(r.keyBytes),
                static_cast<unsigned long long>(r.checks));
    for (const auto& v : r.violations) std::printf("violation: %s\n", v.c_str());
    // All three are needed: a run cut off at its time limit has no violations and still fails. The
    // process returns 0 for passed, 1 for failed and 2 for wrong usage.
    const bool ok = r.exited && r.exitCode == 0 && r.violations.empty();
    std::printf("%s\n", ok ? "soak passed" : "soak FAILED");
    return ok ? 0 : 1;
}
