// One zolt-sim run on the bundled sample for the benchmarks, its standard
// output thrown away: what it used (CPU times, peak memory).
#pragma once

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace bench {

inline rusage runSim(const std::vector<std::string>& options) {
    std::vector<std::string> args = {ZOLT_SIM_BINARY};
    args.insert(args.end(), options.begin(), options.end());
    args.insert(args.end(), {"--", "a", ZOLT_SAMPLE});
    std::fflush(stdout);
    const pid_t pid = ::fork();
    if (pid == 0) {
        if (!std::freopen("/dev/null", "w", stdout)) ::_exit(127);
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    int status = 0;
    rusage usage{};
    ::wait4(pid, &status, 0, &usage);
    return usage;
}

// CPU seconds (user + system) of one zolt-sim run.
inline double cpuOf(const std::vector<std::string>& options) {
    const rusage usage = runSim(options);
    const auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

inline double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

}  // namespace bench
