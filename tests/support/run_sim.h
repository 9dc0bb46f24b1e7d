// zolt-sim run as its user runs it, for the tests that check what it prints
// and writes: standard input from /dev/null, standard output and standard
// error kept apart.
#pragma once

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

namespace simtest {

struct SimRun {
    int status = -1;  // exit code; -1 when it did not exit
    int signal = 0;   // the signal that ended it, if one did
    std::string out, err;
};

struct SimOptions {
    std::string dir;           // working folder; empty: the test's own
    long fileSizeLimit = -1;   // bytes a file may grow to, with SIGXFSZ ignored; -1: none
    // Standard output into this file (out then stays empty), or into this
    // descriptor, which the parent's side closes once the child has it.
    std::string stdoutPath;
    int stdoutFd = -1;
    // Called with the child's pid while it runs.
    std::function<void(pid_t)> whileRunning;
};

inline std::string takeFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::string s{std::istreambuf_iterator<char>(in), {}};
    std::remove(path.c_str());
    return s;
}

inline SimRun runSim(const std::string& binary, const std::vector<std::string>& args, const SimOptions& o = {}) {
    const char* tmp = std::getenv("TMPDIR");
    const std::string base = std::string(tmp && *tmp ? tmp : "/tmp") + "/zolt-sim-run-" + std::to_string(::getpid());
    const std::string outPath = base + ".out", errPath = base + ".err";
    const pid_t pid = ::fork();
    if (pid == 0) {
        if (!o.dir.empty() && ::chdir(o.dir.c_str()) != 0) ::_exit(127);
        if (o.fileSizeLimit >= 0) {
            std::signal(SIGXFSZ, SIG_IGN);
            const rlimit small{static_cast<rlim_t>(o.fileSizeLimit), static_cast<rlim_t>(o.fileSizeLimit)};
            ::setrlimit(RLIMIT_FSIZE, &small);
        }
        const std::string& out = o.stdoutPath.empty() ? outPath : o.stdoutPath;
        if (!std::freopen("/dev/null", "r", stdin) || !std::freopen(errPath.c_str(), "w", stderr)) ::_exit(127);
        if (o.stdoutFd >= 0 ? ::dup2(o.stdoutFd, STDOUT_FILENO) < 0 : !std::freopen(out.c_str(), "w", stdout))
            ::_exit(127);
        std::vector<char*> argv{const_cast<char*>(binary.c_str())};
        for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        ::execv(binary.c_str(), argv.data());
        ::_exit(127);
    }
    if (o.stdoutFd >= 0) ::close(o.stdoutFd);
    if (pid > 0 && o.whileRunning) o.whileRunning(pid);
    SimRun r;
    int status = 0;
    if (pid > 0 && ::waitpid(pid, &status, 0) == pid) {
        if (WIFEXITED(status)) r.status = WEXITSTATUS(status);
        if (WIFSIGNALED(status)) r.signal = WTERMSIG(status);
    }
    r.out = takeFile(outPath);
    r.err = takeFile(errPath);
    return r;
}

}  // namespace simtest
