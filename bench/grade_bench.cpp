// The cost of grading a class: zolt-sim --grade on a folder of 200 files
// (50 passing and 50 failing solutions of fill-buffer-1, 100 answer files of
// question mode, each on a seed of its own) against a plain run of the
// virtual time they stand for, measured side by side in this run. A file
// stands for the virtual time its judge watches: a challenge's time limit
// (600 s), the latest question's moment (120 s at most; 120 s here).
//
// Usage: grade_bench [repeats]   (5 by default; the median counts, and the
// fastest grading is shown too)
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "sim_run.h"

namespace {

namespace fs = std::filesystem;

constexpr int kSolutions = 100, kAnswers = 100;
constexpr double kSolutionSeconds = 600, kAnswerSeconds = 120;

std::string draws(int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += i ? ",0" : "0";
    return out;
}

// The folder of the class, a file a student.
fs::path makeClass() {
    const fs::path dir = fs::temp_directory_path() / ("zolt-grade-bench-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    for (int i = 0; i < kSolutions; ++i)
        std::ofstream(dir / ("solution-" + std::to_string(i) + ".json"))
            << "{\"challenge\": \"fill-buffer-1\", \"seed\": " << i + 1 << ", \"keys\": [], \"draws\": ["
            << draws(i % 2 ? 12 : 13) << "], \"student\": \"s" << i << "\", \"version\": 1}\n";
    for (int i = 0; i < kAnswers; ++i)
        std::ofstream(dir / ("answers-" + std::to_string(i) + ".json"))
            << "{\"seed\": " << i + 1 << ", \"student\": \"a" << i
            << "\", \"questions\": \"questions\", \"answers\": [{\"t\": 11, \"answer\": 1}], \"version\": 1}\n";
    return dir;
}

}  // namespace

int main(int argc, char** argv) {
    const int repeats = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    const fs::path dir = makeClass();
    const double virtualSeconds = kSolutions * kSolutionSeconds + kAnswers * kAnswerSeconds;
    const std::vector<std::string> grade = {"--grade", dir.string()};
    const std::vector<std::string> plain = {"--until", std::to_string(static_cast<long long>(virtualSeconds))};
    std::vector<double> gradeReal, gradeCpu, plainCpu;
    for (int i = 0; i < repeats; ++i) {
        const auto start = std::chrono::steady_clock::now();
        gradeCpu.push_back(bench::cpuOf(grade));
        gradeReal.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        plainCpu.push_back(bench::cpuOf(plain));
    }
    fs::remove_all(dir);
    const double real = bench::median(gradeReal), cpu = bench::median(gradeCpu), run = bench::median(plainCpu);
    std::printf("a plain run of their %.0f virtual seconds: %.4f s CPU\n", virtualSeconds, run);
    // The processes share the CPUs with whatever else runs: the fastest
    // grading is the one the least disturbed.
    const double fastest = *std::min_element(gradeReal.begin(), gradeReal.end());
    std::printf("grading the %d files: %.4f s real (%.2f of the plain run; fastest %.4f s, %.2f), %.4f s CPU (%.2f)\n",
                kSolutions + kAnswers, real, real / run, fastest, fastest / run, cpu, cpu / run);
    return 0;
}
