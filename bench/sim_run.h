// One zolt-sim run on the bundled sample for the benchmarks, its standard
// output thrown away: what it used (CPU times, peak memory).
#pragma once

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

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

}  // namespace bench
