#include "outputs/file/file.h"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <tuple>
#include <utility>
#include <vector>

#include "platform/write_all.h"

namespace file {

// A temporary name as a signal handler sees it: plain data in storage that
// is never freed, armed (dir >= 0) only while the name is ours.
struct Slot {
    std::atomic<int> dir{-1};
    char name[16] = {};
    Slot* next = nullptr;
    bool taken = false;  // by an Output; the main flow's own
};

namespace {

std::atomic<Slot*> slots{nullptr};
// A lock behind these atomics could be held by the very flow the handler interrupted, which would
// then wait forever.
static_assert(std::atomic<int>::is_always_lock_free && std::atomic<Slot*>::is_always_lock_free);

#ifdef O_PATH
// With O_PATH the folder needs no read permission; the descriptor serves only as the base for the
// *at() calls.
constexpr int kFolderFlags = O_PATH | O_DIRECTORY | O_CLOEXEC;
#else
constexpr int kFolderFlags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;
#endif

// Holds every signal back while it lives: a handler then never sees a name
// half made or half renamed.
class SignalsWait {
public:
    SignalsWait() {
        sigset_t all;
        sigfillset(&all);
        pthread_sigmask(SIG_BLOCK, &all, &old_);
    }
    // Puts back the saved mask instead of unblocking everything, so signals the caller had already
    // blocked stay blocked.
    ~SignalsWait() { pthread_sigmask(SIG_SETMASK, &old_, nullptr); }

private:
    sigset_t old_;
};

Slot* takeSlot() {
    // Slots given back are reused first, so the list grows only to the largest number in use at
    // once.
    for (Slot* s = slots.load(std::memory_order_acquire); s; s = s->next) {
        if (!s->taken) {
            s->taken = true;
            return s;
        }
    }
    Slot* s = new Slot;
    s->taken = true;
    s->next = slots.load(std::memory_order_relaxed);
    // The release store comes last: a handler that sees the new head also sees its `next` and its
    // unarmed `dir`.
    slots.store(s, std::memory_order_release);
    return s;
}

void giveBack(Slot*& s) {
    if (!s) return;
    // Disarmed before it is marked free, so a slot open to reuse never still points at the old
    // file.
    s->dir.store(-1, std::memory_order_release);
    s->taken = false;
    s = nullptr;
}

// Removes the slot's file, if it holds one, and gives the slot back.
void drop(Slot*& s) {
    if (!s) return;
    const int dir = s->dir.load(std::memory_order_acquire);
    if (dir >= 0) ::unlinkat(dir, s->name, 0);
    giveBack(s);
}

// ".zolt" and six letters or digits: eleven bytes, so that it fits in any
// folder where a file can be made at all.
void freshName(char* out) {
    static std::uint64_t counter = 0;
    timespec ts{};
    ::clock_gettime(CLOCK_REALTIME, &ts);
    // The counter makes two calls within one clock tick differ; the steps below spread those few
    // changed bits over the whole number.
    std::uint64_t x = static_cast<std::uint64_t>(ts.tv_nsec) ^ (static_cast<std::uint64_t>(ts.tv_sec) << 30) ^
                      (static_cast<std::uint64_t>(::getpid()) << 12) ^ (++counter * 0x9E3779B97F4A7C15ull);
    x ^= x >> 30;
    x *= 0xBF58476D1CE4E5B9ull;
    x ^= x >> 27;
    x *= 0x94D049BB133111EBull;
    x ^= x >> 31;
    static constexpr char kChars[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    std::memcpy(out, ".zolt", 5);
    for (int i = 0; i < 6; ++i) {
        // Takes base-62 digits, lowest first: x = 63 gives 'B' (63 % 62 = 1), then 'B' again (63 /
        // 62 = 1), then four times 'A'.
        out[5 + i] = kChars[x % 62];
        x /= 62;
    }
    out[11] = '\0';
}

// A new file under a fresh name in `dir`, its name in `s`; -1 with errno.
int createFresh(int dir, Slot* s) {
    for (int tries = 0; tries < 100; ++tries) {
        freshName(s->name);
        // Covers both the open and the arming below: a signal between them would leave a file that
        // no handler knows of. The name can be written earlier because `dir` is still -1 then.
        SignalsWait wait;
        const int fd = ::openat(dir, s->name, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd >= 0) {
            s->dir.store(dir, std::memory_order_release);
            return fd;
        }
        // Only a name already in use is worth another try; after 100 of them the caller gets
        // EEXIST.
        if (errno != EEXIST) return -1;
    }
    return -1;
}

bool isFolder(int dir, const std::string& name) {
    struct stat st {};
    return ::fstatat(dir, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(st.st_mode);
}

// The folder part of a path and the name in it.
std::pair<std::string, std::string> split(const std::string& path) {
    const auto slash = path.rfind('/');
    if (slash == std::string::npos) return {".", path};
    // "/x" gives "/" and "x"; "a/" gives "a" and an empty name, which create() refuses.
    return {slash == 0 ? "/" : path.substr(0, slash), path.substr(slash + 1)};
}

}  // namespace

std::string Failure::text() const {
    switch (kind) {
        case Kind::folder:
            return std::strerror(EISDIR);
        case Kind::notRegular:
            return "it is not a regular file";
        default:
            return std::strerror(number);
    }
}

Output::~Output() { discard(); }

bool Output::create(const std::string& path, Rules rules, Failure& why) {
    discard();
    path_ = path;
    std::string folder;
    std::tie(folder, base_) = split(path);
    const auto fail = [&](Failure::Kind kind, int number = 0) {
        why = {kind, number};
        discard();
        return false;
    };
    if (rules.standardOutput && isStandardOutput(path)) {
        fd_ = ::fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 3);
        if (fd_ < 0) return fail(Failure::Kind::system, errno);
        direct_ = stdout_ = true;
        return true;
    }
    if (base_.empty() || base_ == "." || base_ == "..") {
        struct stat st {};
        if (::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return fail(Failure::Kind::folder);
        return fail(Failure::Kind::system, errno ? errno : EISDIR);
    }
    dir_ = ::open(folder.c_str(), kFolderFlags);
    if (dir_ < 0) return fail(Failure::Kind::system, errno);
    struct stat st {};
    if (::fstatat(dir_, base_.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
        // A link is replaced, not followed, but only where it leads to a
        // regular file or nowhere: a link to a device, a FIFO or a folder
        // (as /dev/stdout is) stands for that, which is never renamed over.
        const bool link = S_ISLNK(st.st_mode);
        struct stat target = st;
        const bool leads = link && ::fstatat(dir_, base_.c_str(), &target, 0) == 0;
        if (S_ISDIR(target.st_mode)) return fail(Failure::Kind::folder);
        if (S_ISFIFO(target.st_mode) && rules.fifo) {
            // Not blocking on a FIFO that nothing reads: that is refused.
            fd_ = ::openat(dir_, base_.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC | (link ? 0 : O_NOFOLLOW));
            if (fd_ < 0) return fail(Failure::Kind::system, errno);
            if (::fstat(fd_, &st) != 0 || !S_ISFIFO(st.st_mode)) return fail(Failure::Kind::notRegular);
            direct_ = true;
            return true;
        }
        if ((!link || leads) && !S_ISREG(target.st_mode)) return fail(Failure::Kind::notRegular);
    } else if (errno != ENOENT) {
        return fail(Failure::Kind::system, errno);
    }
    temp_ = takeSlot();
    fd_ = createFresh(dir_, temp_);
    if (fd_ < 0) return fail(Failure::Kind::system, errno);
    if (rules.keepOld) {
        // Reserved now, so that putting back what was there cannot fail for
        // want of a name.
        backup_ = takeSlot();
        const int fd = createFresh(dir_, backup_);
        if (fd < 0) return fail(Failure::Kind::system, errno);
        ::close(fd);
    }
    return true;
}

bool Output::write(const void* data, std::size_t size) {
    // Standard output may also be written by stdio: what it holds goes first.
    if (stdout_ && std::fflush(stdout) != 0) return false;
    return fd_ >= 0 && platform::writeAll(fd_, data, size);
}

bool Output::close() {
    if (fd_ < 0) return true;
    const int r = ::close(fd_);
    // Forgotten whatever close() returned, so that discard() cannot close a number that may by
    // then belong to another file.
    fd_ = -1;
    return r == 0 || errno == EINTR;
}

bool Output::commit() {
    if (direct_ || !temp_) return true;
    // Between the rename and giveBack() the slot still names a file that has moved, so no handler
    // may run there.
    SignalsWait wait;
    if (::renameat(dir_, temp_->name, dir_, base_.c_str()) != 0) {
        if (isFolder(dir_, base_)) errno = EISDIR;
        return false;
    }
    giveBack(temp_);
    drop(backup_);
    return true;
}

void Output::discard() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    {
        SignalsWait wait;
        drop(temp_);
        drop(backup_);
    }
    if (dir_ >= 0) ::close(dir_);
    dir_ = -1;
    direct_ = stdout_ = false;
}

bool commitAll(std::span<Output* const> outputs, std::size_t& failed) {
    SignalsWait wait;
    std::size_t i = 0;
    int error = 0;
    for (; i < outputs.size(); ++i) {
        Output& o = *outputs[i];
        o.replaced_ = false;
        if (o.direct_ || !o.temp_) continue;
        const char* place = o.base_.c_str();
        if (o.backup_) {
            // Moves the old file over the empty one that create() reserved. ENOENT means there was
            // nothing to keep, and `replaced_` stays false.
            if (::renameat(o.dir_, place, o.dir_, o.backup_->name) == 0)
                o.replaced_ = true;
            else if (errno != ENOENT) {
                error = errno;
                break;
            }
        }
        if (::renameat(o.dir_, o.temp_->name, o.dir_, place) != 0) {
            error = errno;
            if (o.replaced_) ::renameat(o.dir_, o.backup_->name, o.dir_, place);
            o.replaced_ = false;
            break;
        }
        giveBack(o.temp_);
        o.renamed_ = true;
    }
    if (i == outputs.size()) return true;
    Output& o = *outputs[i];
    // A folder at the place gives ENOTDIR when it is moved onto the backup file and EISDIR when
    // the new file is moved onto it; both are reported as EISDIR.
    if ((error == ENOTDIR || error == EISDIR) && isFolder(o.dir_, o.base_)) error = EISDIR;
    // The failing output has undone its own step above, so only those before it are left: if index
    // 2 fails, 1 and then 0 are taken back.
    Output::takeBackFirst(outputs, i);
    failed = i;
    // Set last, because the renames and unlinks of taking back can change errno.
    errno = error;
    return false;
}

void settle(std::span<Output* const> outputs) {
    SignalsWait wait;
    for (Output* o : outputs) {
        drop(o->backup_);  // the file replaced
        // Makes a later takeBack() pass over this output.
        o->renamed_ = false;
    }
}

void takeBack(std::span<Output* const> outputs) {
    SignalsWait wait;
    Output::takeBackFirst(outputs, outputs.size());
}

void Output::takeBackFirst(std::span<Output* const> outputs, std::size_t count) {
    // Backwards, for outputs that share a place: the second one's backup holds the first one's
    // file, so it must return before the first one's backup restores the original.
    for (std::size_t j = count; j-- > 0;) {
        Output& o = *outputs[j];
        if (!o.renamed_) continue;
        const char* place = o.base_.c_str();
        if (o.replaced_ && ::renameat(o.dir_, o.backup_->name, o.dir_, place) == 0) {
            // The rename used up the backup name, so the slot is freed without an unlink.
            giveBack(o.backup_);
        } else {
            ::unlinkat(o.dir_, place, 0);
            if (!o.replaced_) drop(o.backup_);  // the name it kept free
        }
        o.renamed_ = o.replaced_ = false;
    }
}

// Uses only atomic loads and unlinkat(), and leaves the slots as they are for the main flow.
void removeTemporaries() {
    for (Slot* s = slots.load(std::memory_order_acquire); s; s = s->next) {
        const int dir = s->dir.load(std::memory_order_acquire);
        if (dir >= 0) ::unlinkat(dir, s->name, 0);
    }
}

bool isStandardOutput(const std::string& path) { return path == "-" || path == "/dev/stdout"; }

bool samePlace(const std::string& output, const std::string& other, bool read) {
    struct stat so {}, sx {};
    // Inode numbers are unique only within one device, so both must match.
    const auto same = [&] { return so.st_dev == sx.st_dev && so.st_ino == sx.st_ino; };
    if (::lstat(output.c_str(), &so) == 0) {
        if (::lstat(other.c_str(), &sx) == 0 && same()) return true;
        // If `other` is a link to `output`, lstat() sees two different entries; following the link
        // finds that reading it reads the file to be replaced.
        if (read && ::stat(other.c_str(), &sx) == 0 && same()) return true;
    }
    const auto [folderA, nameA] = split(output);
    const auto [folderB, nameB] = split(other);
    if (nameA != nameB) return false;
    // Comparing the folders themselves makes "x/new" and "./x/new" equal even before the file
    // exists.
    if (::stat(folderA.c_str(), &so) == 0 && ::stat(folderB.c_str(), &sx) == 0) return same();
    std::error_code ignored;
    // With a folder that cannot be examined only the spelling is left: "q/r/../f" and "q/f" count
    // as the same.
    return std::filesystem::absolute(output, ignored).lexically_normal() ==
           std::filesystem::absolute(other, ignored).lexically_normal();
}

}  // namespace file
