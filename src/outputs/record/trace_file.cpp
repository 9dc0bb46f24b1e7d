/*
 * Keeps a growing file closed by its tail: each append writes new text over the old tail, with the
 * tail again behind it. The offset `end_` moves on only after the whole piece is written. create()
 * comes first; a failed append then blocks further appends, commit() and end() until the next
 * create().
 */
#include "outputs/record/trace_file.h"

#include <cerrno>
#include <cstring>
#include <unistd.h>

namespace record {
namespace {

// Goes on after short writes and interrupted calls; on false, errno holds the reason.
bool pwriteAll(int fd, const char* p, std::size_t n, long long at) {
    while (n > 0) {
        const ssize_t w = ::pwrite(fd, p, n, static_cast<off_t>(at));
        if (w < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        // A write of nothing sets no errno, so one is supplied, and the loop cannot run forever.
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

bool TraceFile::create(const std::string& path, bool keepOld, std::string& error) {
    close();
    file::Failure why;
    if (!file_.create(path, {.fifo = false, .keepOld = keepOld}, why)) {
        error = why.text();
        return false;
    }
    end_ = 0;
    failed_ = false;
    return true;
}

bool TraceFile::append(std::string_view text, std::string_view tail, std::string& error) {
    const int fd = file_.fd();
    if (fd < 0 || failed_) return false;
    std::string piece;
    piece.reserve(text.size() + tail.size());
    piece.append(text).append(tail);
    if (pwriteAll(fd, piece.data(), piece.size(), end_)) {
        // Counts the text alone: 100 bytes with a tail of 4 make a file of 104, and the next piece
        // starts at 100.
        end_ += static_cast<long long>(text.size());
        return true;
    }
    // Read before the repair below, whose own calls may change errno.
    error = std::strerror(errno);
    failed_ = true;
    // The tail's bytes at end_ were written before, so they have their room:
    // put them back and drop whatever the failed write left behind them.
    if (end_ > 0 && pwriteAll(fd, tail.data(), tail.size(), end_))
        (void)!::ftruncate(fd, static_cast<off_t>(end_ + static_cast<long long>(tail.size())));
    return false;
}

bool TraceFile::commit(std::string& error) {
    if (failed_) return false;
    if (!file_.commit()) {
        error = std::strerror(errno);
        return false;
    }
    return true;
}

bool TraceFile::end(std::string& error) {
    if (failed_) return false;
    if (!file_.close()) {
        error = std::strerror(errno);
        failed_ = true;
        return false;
    }
    return true;
}

void TraceFile::close() { file_.discard(); }

}  // namespace record
