// The cost of the solver's search: zolt-sim --solve both-full (26 choices,
// every state to that depth) against one run of the solution it finds, both
// in CPU time measured side by side in this run, and the real time of the
// search, which its processes share among the CPUs.
//
// Usage: solve_bench [repeats]   (3 by default; the median counts)
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "sim_run.h"

int main(int argc, char** argv) {
    const int repeats = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
    const std::vector<std::string> solve = {"--solve", "both-full"};
    const std::vector<std::string> solution = {
        "--until", "260", "--draws", "0,0,0,0,0,0,0,0,0,0,0,0,0,2,2,2,2,2,2,2,2,2,2,2,2,2"};
    std::vector<double> searchCpu, searchReal, runCpu;
    for (int i = 0; i < repeats; ++i) {
        const auto start = std::chrono::steady_clock::now();
        searchCpu.push_back(bench::cpuOf(solve));
        searchReal.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        runCpu.push_back(bench::cpuOf(solution));
    }
    const double cpu = bench::median(searchCpu), real = bench::median(searchReal), run = bench::median(runCpu);
    std::printf("solve both-full: %.2f s real, %.2f s CPU (%.1f CPUs at work)\n", real, cpu, cpu / real);
    std::printf("one run of its solution: %.4f s CPU; the search costs %.0f such runs\n", run, cpu / run);
    return 0;
}
