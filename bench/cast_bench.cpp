// The cost of the cast on the virtual-time machine: zolt-sim runs the bundled
// sample without outputs and with `--cast` (and with `--trace --cast` for ten
// days), and the CPU times are compared in the same run. A day is 270816
// frames, nearly all header steps that change one row: a frame should cost
// about that row.
//
// Usage: cast_bench [repeats]   (5 by default; the median counts)
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "sim_run.h"

namespace {

using bench::cpuOf;
using bench::median;

const std::string kFiles = "/tmp/zolt-cast-bench-" + std::to_string(::getpid());

struct Case {
    const char* what;
    std::vector<std::string> length;   // the run's length
    std::vector<std::string> outputs;  // what is recorded
    double goal;
};

}  // namespace

int main(int argc, char** argv) {
    const int repeats = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    const std::string cast = kFiles + ".cast", trace = kFiles + ".json";
    const Case cases[] = {
        {"a virtual day at the defaults, --cast", {}, {"--cast", cast}, 2},
        {"ten virtual days at the defaults, --trace --cast", {"--until", "864000"}, {"--trace", trace, "--cast", cast},
         3},
    };
    std::printf("cast benchmark: median of %d runs, CPU time of zolt-sim\n", repeats);
    for (const Case& c : cases) {
        std::vector<double> plain, recorded;
        std::vector<std::string> all = c.length;
        all.insert(all.end(), c.outputs.begin(), c.outputs.end());
        // Side by side, so that the machine's other load weighs on both alike.
        for (int i = 0; i < repeats; ++i) {
            plain.push_back(cpuOf(c.length));
            recorded.push_back(cpuOf(all));
        }
        const double p = median(plain), r = median(recorded);
        std::printf("%s\n  unrecorded %.3f s   recorded %.3f s   ratio %.2f (goal <= %.0f)\n", c.what, p, r, r / p,
                    c.goal);
    }
    for (const std::string& f : {cast, trace}) std::filesystem::remove(f);
}
