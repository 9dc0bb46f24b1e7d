// The cost of the run and of recording it on the virtual-time machine:
// zolt-sim runs one virtual day on the bundled sample, and each figure is a
// ratio of CPU times measured side by side in this run: a day with the run
// record's outputs against the same day without; a day whose workers wait or
// are stopped against a day at the defaults; an hour with every output
// against the plain hour. And the size of the trace.
//
// Usage: record_bench [repeats]   (5 by default; the median counts)
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "sim_run.h"

namespace {

using bench::cpuOf;
using bench::median;

const std::string kFiles = "/tmp/zolt-record-bench-" + std::to_string(::getpid());
const std::string kTrace = kFiles + ".json";

using Options = std::vector<std::string>;

// The run record's outputs, and every output zolt-sim has: one more is one
// more line here.
const Options kRecordOutputs = {"--trace", kTrace, "--chart", "--stats"};
const Options kOtherOutputs = {
    "--png", "1800:" + kFiles + ".png",
    "--cast", kFiles + ".cast",
    "--wav", kFiles + ".wav",
};

const Options kDefaults = {};
const Options kProducersStopped = {"--key", "5:P", "--key", "6:K"};
const Options kAllStopped = {"--key", "1:I", "--key", "1:O", "--key", "1:P",
                             "--key", "1:J", "--key", "1:K", "--key", "1:L"};
// One WAV file holds 12.4 hours at most, and the sound and the cast cost
// what their data costs to make: an hour tells the ratio.
const Options kHour = {"--until", "3600"};

Options with(Options options, const Options& more) {
    options.insert(options.end(), more.begin(), more.end());
    return options;
}

double kib(const std::string& path) { return static_cast<double>(std::filesystem::file_size(path)) / 1024; }

}  // namespace

int main(int argc, char** argv) {
    const int repeats = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    struct Run {
        const char* name;
        Options options;
    };
    const std::vector<Run> runs = {
        {"day", kDefaults},
        {"day recorded", with(kDefaults, kRecordOutputs)},
        {"waiting", kProducersStopped},
        {"waiting recorded", with(kProducersStopped, kRecordOutputs)},
        {"stopped", kAllStopped},
        {"hour", kHour},
        {"hour every output", with(with(kHour, kRecordOutputs), kOtherOutputs)},
    };
    // Side by side, round after round, so that the machine's other load
    // weighs on every run alike.
    std::map<std::string, std::vector<double>> cpu;
    double dayTrace = 0, waitingTrace = 0;
    for (int i = 0; i < repeats; ++i)
        for (const Run& r : runs) {
            cpu[r.name].push_back(cpuOf(r.options));
            if (r.name == std::string("day recorded")) dayTrace = kib(kTrace);
            if (r.name == std::string("waiting recorded")) waitingTrace = kib(kTrace);
        }
    std::map<std::string, double> m;
    for (const auto& [name, times] : cpu) m[name] = median(times);
    const auto line = [&](const char* what, const char* of, const char* base, const char* goal) {
        std::printf("%s\n  %.3f s / %.3f s = %.2f%s\n", what, m[of], m[base], m[of] / m[base], goal);
    };

    std::printf("record benchmark: median of %d runs, CPU time of zolt-sim\n", repeats);
    line("a virtual day at the defaults, the run record's outputs against none", "day recorded", "day", " (goal < 2)");
    line("a virtual day with both producers stopped (the consumers wait), the run record's outputs against none",
         "waiting recorded", "waiting", " (goal < 2)");
    line("a virtual day with both producers stopped against a day at the defaults, no outputs", "waiting", "day",
         " (goal <= 3)");
    line("a virtual day with every thread stopped against a day at the defaults, no outputs", "stopped", "day",
         " (goal <= 3)");
    line("a virtual hour at the defaults, every output (also --png, --cast, --wav) against none",
         "hour every output", "hour", "");
    std::printf("trace of a virtual day\n  defaults %.0f KiB, %.1f KiB per virtual hour\n"
                "  both producers stopped %.1f KiB (goal < 3072), %.4f of the default day's\n",
                dayTrace, dayTrace / 24, waitingTrace, waitingTrace / dayTrace);
    for (const char* ext : {".json", ".png", ".cast", ".wav"}) std::filesystem::remove(kFiles + ext);
}
