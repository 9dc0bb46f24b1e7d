#include "outputs/record/trace_file.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace record {
namespace {

bool pwriteAll(int fd, const char* p, std::size_t n, long long at) {
    while (n > 0) {
        const ssize_t w = ::pwrite(fd, p, n, static_cast<off_t>(at));
        if (w < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        if (w == 0) {
            errno = ENOSPC;
            return false;
        }
        p += w;
        n -= static_cast<std::size_t>(w);
        at += w;
    }
    return true;
}

}  // namespace

TraceFile::~TraceFile() { close(); }

bool TraceFile::create(const std::string& path, bool beside, std::string& error) {
    close();
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
        // A device or a FIFO would be replaced by the rename, a folder refuse it.
        error = S_ISDIR(st.st_mode) ? std::strerror(EISDIR) : "it is not a regular file";
        return false;
    }
    if (beside) {
        std::vector<char> name(path.begin(), path.end());
        for (char c : std::string_view(".XXXXXX")) name.push_back(c);
        name.push_back('\0');
        fd_ = ::mkostemp(name.data(), O_CLOEXEC);
        if (fd_ >= 0) {
            temporary_ = name.data();
            // mkostemp makes it private; the trace gets the usual permissions.
            const mode_t mask = ::umask(0);
            ::umask(mask);
            (void)::fchmod(fd_, 0666 & ~mask);
        }
    } else {
        // Not blocking on a FIFO that nothing reads: it is refused below.
        fd_ = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NONBLOCK, 0666);
    }
    if (fd_ < 0) {
        error = errno == ENXIO ? "it is a FIFO" : std::strerror(errno);
        return false;
    }
    // The tail is written over as the trace grows, which needs a file.
    if (::fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode)) {
        error = "it is not a regular file";
        close();
        return false;
    }
    path_ = path;
    end_ = 0;
    failed_ = false;
    return true;
}

bool TraceFile::append(std::string_view text, std::string_view tail, std::string& error) {
    if (fd_ < 0 || failed_) return false;
    std::string piece;
    piece.reserve(text.size() + tail.size());
    piece.append(text).append(tail);
    if (pwriteAll(fd_, piece.data(), piece.size(), end_)) {
        end_ += static_cast<long long>(text.size());
        return true;
    }
    error = std::strerror(errno);
    failed_ = true;
    // The tail's bytes at end_ were written before, so they have their room:
    // put them back and drop whatever the failed write left behind them.
    if (end_ > 0 && pwriteAll(fd_, tail.data(), tail.size(), end_))
        (void)!::ftruncate(fd_, static_cast<off_t>(end_ + static_cast<long long>(tail.size())));
    return false;
}

bool TraceFile::commit(std::string& error) {
    if (fd_ < 0 || failed_) return false;
    if (temporary_.empty()) return true;
    if (::rename(temporary_.c_str(), path_.c_str()) != 0) {
        error = std::strerror(errno);
        return false;
    }
    temporary_.clear();
    return true;
}

void TraceFile::close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    if (!temporary_.empty()) ::unlink(temporary_.c_str());
    temporary_.clear();
}

}  // namespace record
