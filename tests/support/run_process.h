// Runs a program as its user would, for every test that starts one outside
// a terminal: standard output and standard error kept apart, standard input
// from /dev/null or given bytes, and a time limit after which the program
// and everything it started are killed.
#pragma once

#include <sys/types.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace testsupport {

struct RunOptions {
    std::string dir = "";              // working folder; empty: the test's own
    long fileSizeLimit = -1;           // bytes a file may grow to, with SIGXFSZ ignored; -1: none
    std::optional<std::string> input = std::nullopt;  // standard input; none: /dev/null
    double timeoutSeconds = 120;
    // Standard output into this file (out then stays empty), or onto this
    // descriptor, which the parent's side closes once the child has it.
    std::string stdoutPath = "";
    int stdoutFd = -1;
    // Called with the child's pid while it runs, on a thread of its own.
    std::function<void(pid_t)> whileRunning = nullptr;
};

struct RunResult {
    int status = -1;  // exit code; -1 when it did not exit
    int signal = 0;   // the signal that ended it, if one did
    std::string out, err;
    bool timedOut = false;
};

// argv[0] is the program, looked up in PATH unless it names a path.
RunResult run(const std::vector<std::string>& argv, const RunOptions& options = {});
// A command line for sh.
RunResult runShell(const std::string& command, const RunOptions& options = {});

}  // namespace testsupport
