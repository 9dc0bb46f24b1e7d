// The cost of recording a run on the virtual-time machine: zolt-sim runs one
// virtual day on the bundled sample without outputs and with every output it
// has, and the CPU times are compared; and the size of the trace per virtual
// hour.
//
// Usage: record_bench [repeats]   (5 by default; the median counts)
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "sim_run.h"

namespace {

const std::string kFiles = "/tmp/zolt-record-bench-" + std::to_string(::getpid());
const std::string kTrace = kFiles + ".json";

// The run record's outputs, and every output zolt-sim has: one more is one
// more line here.
const std::vector<std::string> kRecordOutputs = {"--trace", kTrace, "--chart", "--stats"};
const std::vector<std::string> kOtherOutputs = {
    "--png", "1800:" + kFiles + ".png",
    "--cast", kFiles + ".cast",
    "--wav", kFiles + ".wav",
};

struct Day {
    const char* what;
    std::vector<std::string> options;  // the length and the keys of the run
    bool everyOutput;                  // else the run record's outputs alone
};

// CPU seconds (user + system) of one zolt-sim run.
double cpuOf(const std::vector<std::string>& options) {
    const rusage usage = bench::runSim(options);
    const auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    const int repeats = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    const Day days[] = {
        // One WAV file holds 12.4 hours at most, and the sound and the cast
        // cost what their data costs to make: an hour tells the ratio.
        {"a virtual hour at the defaults, every output", {"--until", "3600"}, true},
        {"a virtual day at the defaults, the run record's outputs", {}, false},
        {"a virtual day with both producers stopped (the consumers wait), the run record's outputs",
         {"--key", "5:P", "--key", "6:K"}, false},
    };
    std::printf("record benchmark: median of %d runs, CPU time of zolt-sim\n", repeats);
    for (const Day& day : days) {
        std::vector<double> plain, recorded;
        std::vector<std::string> all = day.options;
        all.insert(all.end(), kRecordOutputs.begin(), kRecordOutputs.end());
        if (day.everyOutput) all.insert(all.end(), kOtherOutputs.begin(), kOtherOutputs.end());
        for (int i = 0; i < repeats; ++i) {
            plain.push_back(cpuOf(day.options));
            recorded.push_back(cpuOf(all));
        }
        const double p = median(plain), r = median(recorded);
        const auto bytes = static_cast<double>(std::filesystem::file_size(kTrace));
        const double hours = day.options.size() >= 2 && day.options[0] == "--until" ? std::stod(day.options[1]) / 3600 : 24;
        std::printf("%s\n  unrecorded %.3f s   recorded %.3f s   ratio %.2f%s\n"
                    "  trace %.0f KiB, %.1f KiB per virtual hour\n",
                    day.what, p, r, r / p, day.everyOutput ? "" : " (goal < 2)", bytes / 1024, bytes / 1024 / hours);
    }
    for (const char* ext : {".json", ".png", ".cast", ".wav"}) std::filesystem::remove(kFiles + ext);
}
