// Text files as the runtime offers them: open for reading with the result code
// read back, an end-of-file test that also stops before a Ctrl-Z, one
// character at a time, reopen by name at the start.
#include <array>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/machine.h"
#include "platform/platform.h"

namespace platform {
namespace {

int lastIoResult = 0;
bool ioChecks = true;

// Handles this process opened, so that an end of the process on the
// virtual-time machine (many runs in one process) closes them as an exit would.
std::array<int, 16> openHandles = [] {
    std::array<int, 16> a;
    a.fill(-1);
    return a;
}();

void noteOpened(int fd) {
    for (int& h : openHandles)
        if (h < 0) {
            h = fd;
            return;
        }
}

void closeHandle(int fd) {
    for (int& h : openHandles)
        if (h == fd) h = -1;
    ::close(fd);
}

int openForReading(const char* path) {
    // Non-blocking only for the open itself, so a FIFO without a writer cannot
    // hang the start; reads block as usual afterwards.
    int fd;
    do fd = ::open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    while (fd < 0 && errno == EINTR);
    if (fd < 0) return -(errno ? errno : EIO);
    struct stat st {};
    if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
        const int e = S_ISDIR(st.st_mode) ? EISDIR : errno;
        ::close(fd);
        return -(e ? e : EIO);
    }
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    return fd;
}

// Makes at least one byte available; false at the end of the data.
bool fill(TextFile& file) {
    if (file.position < file.filled) return true;
    if (file.handle < 0) machine::runtimeError(EBADF);
    ssize_t n;
    do n = ::read(file.handle, file.buffer.data(), file.buffer.size());
    while (n < 0 && errno == EINTR);
    if (n < 0) machine::runtimeError(errno ? errno : EIO);
    file.position = 0;
    file.filled = static_cast<std::uint16_t>(n);
    return n > 0;
}

}  // namespace

void machine::closeAllFiles() {
    for (int& h : openHandles)
        if (h >= 0) {
            ::close(h);
            h = -1;
        }
}

void assignFile(TextFile& file, const String& name) {
    if (file.handle >= 0) closeHandle(file.handle);
    file.handle = -1;
    file.name = name;
    file.position = file.filled = 0;
    // A name that came from the command line is opened by the argument's own
    // bytes, whatever code page 866 could show of it.
    std::string path(name.view());
    for (int i = 1; i <= paramCount(); ++i)
        if (paramStr(i) == name) path = machine::rawArgument(i);
    const std::size_t n = std::min(path.size(), file.path.size() - 1);
    std::memcpy(file.path.data(), path.data(), n);
    file.path[n] = '\0';
    // A NUL inside the name cannot name a file; keep it so the open fails.
    if (std::memchr(path.data(), '\0', path.size()) != nullptr) file.path[0] = '\0';
}

void resetFile(TextFile& file) {
    file.position = file.filled = 0;
    // Opened again by its name, not rewound: a file replaced meanwhile (as
    // editors save) shows its new text, one gone ends the run as an error.
    if (file.handle >= 0) {
        closeHandle(file.handle);
        file.handle = -1;
    }
    const int fd = file.path[0] ? openForReading(file.path.data()) : -ENOENT;
    if (fd < 0) {
        if (ioChecks) machine::runtimeError(-fd);
        lastIoResult = -fd;
        return;
    }
    noteOpened(fd);
    file.handle = fd;
    lastIoResult = 0;
}

void setIoChecks(bool on) { ioChecks = on; }

int ioResult() {
    const int r = lastIoResult;
    lastIoResult = 0;
    return r;
}

bool endOfFile(TextFile& file) {
    if (!fill(file)) return true;
    return file.buffer[file.position] == 0x1A;
}

std::uint8_t readChar(TextFile& file) {
    if (!fill(file)) return 0x1A;
    return file.buffer[file.position++];
}

}  // namespace platform
