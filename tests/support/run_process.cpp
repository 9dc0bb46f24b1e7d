/*
 * Starts a child with its standard streams redirected and gathers what it writes through two
 * pipes. The input file and the pipes exist before the fork, the child sets up its group, folder,
 * limits and descriptors before execvp, and the parent drops its copies of the child's ends before
 * it reads. Both pipes are polled together, so a child that fills one while the other is idle does
 * not stall. The exit status is collected only after the reading is over.
 */
#include "run_process.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <thread>

namespace testsupport {

namespace {

// The input goes through an unlinked file, so that a program that reads
// little of it never leaves the test blocked on a pipe or killed by SIGPIPE.
int inputFile(const std::optional<std::string>& input) {
    if (!input) return ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    const char* tmp = std::getenv("TMPDIR");
    std::string path = std::string(tmp && *tmp ? tmp : "/tmp") + "/zolt-test-input-XXXXXX";
    const int fd = ::mkostemp(path.data(), O_CLOEXEC);
    if (fd < 0) return -1;
    ::unlink(path.c_str());
    // A write may take only part: of 10 bytes with 4 taken, the next call starts at byte 4. An
    // empty input skips the loop and leaves an empty file.
    for (std::size_t done = 0; done < input->size();) {
        const ssize_t n = ::write(fd, input->data() + done, input->size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            ::close(fd);
            return -1;
        }
        done += static_cast<std::size_t>(n);
    }
    ::lseek(fd, 0, SEEK_SET);
    // Rewound because the child shares this file offset; left at the end, its first read would
    // find end of file.
    return fd;
}

}  // namespace

RunResult run(const std::vector<std::string>& argv, const RunOptions& options) {
    RunResult r;
    if (argv.empty()) return r;
    const int in = inputFile(options.input);
    int out[2], err[2];
    if (in < 0 || ::pipe2(out, O_CLOEXEC) != 0 || ::pipe2(err, O_CLOEXEC) != 0) return r;
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);

    const pid_t pid = ::fork();
    if (pid == 0) {
        // A group of its own, so that the time limit reaches what it starts.
        ::setpgid(0, 0);
        if (!options.dir.empty() && ::chdir(options.dir.c_str()) != 0) ::_exit(127);
        if (options.fileSizeLimit >= 0) {
            // An ignored signal stays ignored across execvp, so a write past the limit fails with
            // EFBIG instead of ending the program.
            std::signal(SIGXFSZ, SIG_IGN);
            const rlimit small{static_cast<rlim_t>(options.fileSizeLimit), static_cast<rlim_t>(options.fileSizeLimit)};
            ::setrlimit(RLIMIT_FSIZE, &small);
        }
        int stdoutTo = out[1];
        if (!options.stdoutPath.empty()) {
            stdoutTo = ::open(options.stdoutPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
        } else if (options.stdoutFd >= 0) {
            stdoutTo = options.stdoutFd;
        }
        if (stdoutTo < 0 || ::dup2(in, 0) < 0 || ::dup2(stdoutTo, 1) < 0 || ::dup2(err[1], 2) < 0) ::_exit(127);
        // The program gets three descriptors, whatever the test process holds.
        ::close_range(3, ~0U, 0);
        ::execvp(args[0], args.data());
        ::_exit(127);
    }
    ::close(in);
    ::close(out[1]);
    ::close(err[1]);
    // As with the pipe ends above: while a writing copy stays open here, whoever reads the other
    // end of a pipe sees no end of file.
    if (options.stdoutFd >= 0) ::close(options.stdoutFd);
    if (pid < 0) {
        ::close(out[0]);
        ::close(err[0]);
        return r;
    }

    std::thread watcher;
    if (options.whileRunning) watcher = std::thread(options.whileRunning, pid);

    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                             std::chrono::duration<double>(options.timeoutSeconds));
    pollfd fds[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
    std::string* into[2] = {&r.out, &r.err};
    for (int open = 2; open > 0;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0) {
            r.timedOut = true;
            ::kill(-pid, SIGKILL);
            break;
        }
        if (::poll(fds, 2, static_cast<int>(left)) < 0 && errno != EINTR) break;
        for (int k = 0; k < 2; ++k) {
            // poll skips a negative descriptor and reports no events for it, so a finished pipe is
            // passed over. A hang-up without data does reach the read, which then returns 0 and
            // closes that side.
            if (fds[k].fd < 0 || fds[k].revents == 0) continue;
            char buf[4096];
            const ssize_t n = ::read(fds[k].fd, buf, sizeof buf);
            if (n > 0) {
                into[k]->append(buf, static_cast<std::size_t>(n));
            } else if (n == 0 || errno != EINTR) {
                ::close(fds[k].fd);
                fds[k].fd = -1;
                --open;
            }
        }
    }
    for (const pollfd& f : fds)
        if (f.fd >= 0) ::close(f.fd);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (watcher.joinable()) watcher.join();
    // A run cut off by the time limit keeps status -1 and signal 0, and timedOut alone tells of
    // it. Otherwise exit code 3 gives status 3 and signal 0.
    if (!r.timedOut && WIFEXITED(status)) r.status = WEXITSTATUS(status);
    if (!r.timedOut && WIFSIGNALED(status)) r.signal = WTERMSIG(status);
    return r;
}

RunResult runShell(const std::string& command, const RunOptions& options) {
    return run({"/bin/sh", "-c", command}, options);
}

}  // namespace testsupport
