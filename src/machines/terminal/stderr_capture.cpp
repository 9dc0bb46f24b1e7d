/*
 * Diverts standard error into a memory file while the screen is in use and replays it afterwards.
 * The saved descriptor doubles as the state: -1 means nothing is diverted, so giving back is then
 * a no-op.
 */
#include "machines/terminal/stderr_capture.h"

#include <atomic>
#include <fcntl.h>
#include <sys/mman.h>
#include <termios.h>
#include <unistd.h>

#include "platform/write_all.h"
#include "machines/terminal/tty.h"

namespace terminal::capture {
namespace {

std::atomic<int> savedStderr{-1};  // taken by whoever gives it back first
int buffer = -1;                   // set before savedStderr
bool isTerminal = false;           // set before any thread

}  // namespace

void configure() { isTerminal = ::isatty(STDERR_FILENO) && ::tcgetsid(STDERR_FILENO) == ::getsid(0); }

void keepOffScreen() {
    if (!::isatty(STDERR_FILENO)) return;
    const int memory = ::memfd_create("zolt-stderr", MFD_CLOEXEC);
    if (memory < 0) return;
    // The copy is numbered 3 or higher, so it never takes the place of a standard stream.
    const int saved = ::fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 3);
    if (saved < 0 || ::dup2(memory, STDERR_FILENO) < 0) {
        if (saved >= 0) ::close(saved);
        ::close(memory);
        return;
    }
    buffer = memory;
    savedStderr.store(saved);
}

void report(const char* p, std::size_t n, std::int64_t deadline) {
    if (isTerminal && tty::fd() >= 0)
        (void)tty::writeBounded(p, n, deadline, true);
    else
        (void)platform::writeAll(STDERR_FILENO, p, n);
}

void giveBack(std::int64_t deadline) {
    // The exchange lets one caller alone get the descriptor, so the text is not replayed twice.
    const int saved = savedStderr.exchange(-1);
    if (saved < 0) return;
    ::dup2(saved, STDERR_FILENO);
    // Writing left the offset, shared with the duplicate, at the end; reading needs it at 0.
    if (buffer >= 0 && ::lseek(buffer, 0, SEEK_SET) == 0) {
        char buf[4096];
        ssize_t n;
        std::size_t total = 0;
        // Stops at about 1 MiB, 256 full reads, or at the deadline.
        while (total < (1u << 20) && tty::monotonicNs() < deadline && (n = ::read(buffer, buf, sizeof buf)) > 0) {
            report(buf, static_cast<std::size_t>(n), deadline);
            total += static_cast<std::size_t>(n);
        }
    }
}

}  // namespace terminal::capture
