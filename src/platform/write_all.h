// Writes every byte to a file descriptor, going on after interruptions by a
// signal. Async-signal-safe, so the signal paths may use it too.
#pragma once

#include <cerrno>
#include <cstddef>
#include <poll.h>
#include <unistd.h>

namespace platform {

inline bool writeAll(int fd, const void* data, std::size_t size) {
    const char* p = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t n = ::write(fd, p, size);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        p += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

// The same for a descriptor opened non-blocking, whose reader may stop
// taking data: waits for room in slices of 20 ms and asks `giveUp()` after
// each; when it says so, false with errno EAGAIN. Async-signal-safe when
// `giveUp` is.
template <class GiveUp>
bool writeAllOrGiveUp(int fd, const void* data, std::size_t size, GiveUp giveUp) {
    const char* p = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t n = ::write(fd, p, size);
        if (n >= 0) {
            p += n;
            size -= static_cast<std::size_t>(n);
            continue;
        }
        if (errno == EINTR) continue;
        if (errno != EAGAIN && errno != EWOULDBLOCK) return false;
        if (giveUp()) {
            errno = EAGAIN;
            return false;
        }
        pollfd room{fd, POLLOUT, 0};
        (void)::poll(&room, 1, 20);
    }
    return true;
}

}  // namespace platform
