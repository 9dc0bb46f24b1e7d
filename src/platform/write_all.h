// Writes every byte to a file descriptor, going on after interruptions by a
// signal. Async-signal-safe, so the signal paths may use it too.
#pragma once

#include <cerrno>
#include <cstddef>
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

}  // namespace platform
