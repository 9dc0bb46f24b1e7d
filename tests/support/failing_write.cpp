// Preloaded into zolt by the tests: once the file named by
// ZOLT_TEST_FAIL_WRITE exists, the next write to a terminal fails with EIO.
// The file is removed as it fails, so that exactly one write fails and the
// ones after it (the terminal's restoration) go through.
#include <cerrno>
#include <cstdlib>
#include <dlfcn.h>
#include <unistd.h>

extern "C" ssize_t write(int fd, const void* data, size_t size) {
    using Write = ssize_t (*)(int, const void*, size_t);
    static const Write real = reinterpret_cast<Write>(dlsym(RTLD_NEXT, "write"));
    static const char* const flag = std::getenv("ZOLT_TEST_FAIL_WRITE");
    if (flag != nullptr && isatty(fd) && unlink(flag) == 0) {
        errno = EIO;
        return -1;
    }
    return real(fd, data, size);
}
