// zolt-sim's memory against the length of a run: ten virtual days on the
// bundled sample with no output, with a trace and a cast, each written as
// the run goes, and with every worker stopped and the draws printed, and the
// peak resident memory of each.
//
// Usage: memory_bench [days]   (10 by default)
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "sim_run.h"

namespace {

const std::string kFiles = "/tmp/zolt-memory-bench-" + std::to_string(::getpid());

// Peak resident memory of one zolt-sim run, in KiB.
long peakKiB(const std::vector<std::string>& options) {
    return bench::runSim(options).ru_maxrss;
}

}  // namespace

int main(int argc, char** argv) {
    const int days = argc > 1 ? std::max(1, std::atoi(argv[1])) : 10;
    const std::string until = std::to_string(days * 86400);
    const struct {
        const char* what;
        std::vector<std::string> options;
        long goalMiB;
    } runs[] = {
        {"no output", {}, 16},
        {"--trace --cast", {"--trace", kFiles + ".json", "--cast", kFiles + ".cast"}, 32},
        // Every worker stopped: millions of draws a day that move no time.
        {"--print-draws, all stopped",
         {"--key", "1:P", "--key", "1:J", "--key", "1:K", "--key", "1:L", "--print-draws"}, 16},
    };
    std::printf("memory benchmark: %d virtual days of zolt-sim, peak resident memory\n", days);
    for (const auto& r : runs) {
        std::vector<std::string> options = {"--until", until};
        options.insert(options.end(), r.options.begin(), r.options.end());
        const long kib = peakKiB(options);
        std::printf("  %-26s %.1f MiB (goal < %ld MiB)\n", r.what, static_cast<double>(kib) / 1024, r.goalMiB);
    }
    for (const char* ext : {".json", ".cast"}) std::filesystem::remove(kFiles + ext);
}
