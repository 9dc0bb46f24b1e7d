/*
 * Spreads numbered pieces of work over forked children and gathers their bytes in the parent. Each
 * child writes to its own pipe and exits with its result; one poll loop reads all the pipes until
 * each ends, and only then are the children reaped.
 */
#include "machines/sim/processes.h"

#include <poll.h>
#include <sched.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <vector>

namespace sim {

int processes() {
    cpu_set_t set;
    CPU_ZERO(&set);
    const int cpus = ::sched_getaffinity(0, sizeof set, &set) == 0 ? CPU_COUNT(&set) : 1;
    return std::clamp(cpus, 1, 8);
}

bool writeAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t w = ::write(fd, bytes.data(), bytes.size());
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) return false;
        bytes.remove_prefix(static_cast<std::size_t>(w));
    }
    return true;
}

bool shareAmong(std::size_t n, const std::function<bool(std::size_t k, int fd)>& work,
                const std::function<void(std::size_t k, std::string_view bytes)>& got) {
    std::vector<pid_t> pids;
    std::vector<pollfd> polled;
    bool whole = true;
    // fork copies unwritten stdio buffers; emptied first, they cannot be printed again by a child
    // that flushes.
    std::fflush(nullptr);
    for (std::size_t k = 0; k < n; ++k) {
        int fd[2];
        if (::pipe(fd) != 0) {
            whole = false;
            break;
        }
        const pid_t pid = ::fork();
        if (pid == 0) {
            ::close(fd[0]);
            // Read ends of earlier children, inherited here; kept open, they would hide from a
            // sibling that the parent had stopped reading.
            for (const pollfd& p : polled) ::close(p.fd);
            ::_exit(work(k, fd[1]) ? 0 : 1);
        }
        ::close(fd[1]);
        if (pid < 0) {
            ::close(fd[0]);
            whole = false;
            break;
        }
        pids.push_back(pid);
        polled.push_back({fd[0], POLLIN, 0});
    }
    for (std::size_t open = polled.size(); open > 0;) {
        if (::poll(polled.data(), polled.size(), -1) < 0) {
            if (errno == EINTR) continue;
            whole = false;
            break;
        }
        for (std::size_t k = 0; k < polled.size(); ++k) {
            if (polled[k].fd < 0 || !(polled[k].revents & (POLLIN | POLLHUP | POLLERR))) continue;
            char chunk[1 << 14];
            const ssize_t r = ::read(polled[k].fd, chunk, sizeof chunk);
            if (r < 0 && errno == EINTR) continue;
            if (r > 0) {
                // Pieces are cut at any byte, at most 16384 long, and may have been handed over
                // before a failure makes the result false.
                got(k, std::string_view(chunk, static_cast<std::size_t>(r)));
                continue;
            }
            if (r < 0) whole = false;
            ::close(polled[k].fd);
            // poll skips a negative descriptor, so index k keeps matching the child's number.
            polled[k].fd = -1;
            --open;
        }
    }
    // After a failed poll, this makes a child blocked on a full pipe fail its write, so the wait
    // below can end.
    for (const pollfd& p : polled)
        if (p.fd >= 0) ::close(p.fd);
    for (const pid_t pid : pids) {
        int status = 0;
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
        whole = whole && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }
    return whole && pids.size() == n;
}

}  // namespace sim
