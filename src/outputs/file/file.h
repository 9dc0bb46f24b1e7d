// Every file either program writes goes through here: it is made under a
// short hidden name in the folder of its place (.zoltXXXXXX, which fits
// wherever the final name fits) and renamed over that place, so that a
// symbolic link planted there is replaced, never followed, and a reader never
// sees half a file. A FIFO, where the caller allows one, is written into
// directly: it holds no file to replace. Nothing but a regular file is ever
// renamed over: a device, a FIFO or a folder at the place, or behind a link
// there, is refused. Standard output ("-" or "/dev/stdout"), where the caller
// allows it, is written into directly.
#pragma once

#include <cstddef>
#include <span>
#include <string>

namespace file {

struct Slot;

// Why a file could not be had or written.
struct Failure {
    enum class Kind { none, system, folder, notRegular } kind = Kind::none;
    int number = 0;  // errno, for system
    // "Is a directory", "it is not a regular file" or strerror(number).
    std::string text() const;
};

class Output {
public:
    struct Rules {
        bool fifo = false;     // a FIFO at the path is written into (one that nothing reads is refused)
        bool keepOld = false;  // commitAll may put back the file it replaces
        bool standardOutput = false;  // "-" and "/dev/stdout" are standard output, written into
    };

    Output() = default;
    Output(const Output&) = delete;
    Output& operator=(const Output&) = delete;
    // What was not committed goes.
    ~Output();

    // Checks the place and creates the temporary file (with the usual
    // permissions). False with the reason in `why`.
    bool create(const std::string& path, Rules rules, Failure& why);
    int fd() const { return fd_; }
    const std::string& path() const { return path_; }
    // Every byte, or false with errno set.
    bool write(const void* data, std::size_t size);
    // Closes the descriptor; false with errno when the last writes failed.
    bool close();
    // Renames the file into place; it may stay open and keep growing there.
    // False with errno.
    bool commit();
    // The descriptor closed and the temporary file gone.
    void discard();

private:
    friend bool commitAll(std::span<Output* const>, std::size_t&);
    friend void settle(std::span<Output* const>);
    friend void takeBack(std::span<Output* const>);
    // Each of the first `count` renamed files goes, what it replaced comes back.
    static void takeBackFirst(std::span<Output* const> outputs, std::size_t count);

    int fd_ = -1;
    int dir_ = -1;         // the folder of the place, held open
    std::string path_, base_;
    Slot* temp_ = nullptr;    // the file being written
    Slot* backup_ = nullptr;  // reserved for the file it replaces
    bool direct_ = false;    // a FIFO or standard output, written into
    bool stdout_ = false;    // standard output: what stdio holds goes first
    bool renamed_ = false;   // by commitAll, not yet settled
    bool replaced_ = false;  // and the file it replaced is kept aside
};

// Renames every file into place or none: when one rename fails, the files
// already renamed are taken back and what they replaced is put back. Signals
// wait meanwhile. False with errno and the failing file's index in `failed`.
// After a success what the files replaced is kept aside until settle() drops
// it or takeBack() puts it back (a signal meanwhile drops it).
bool commitAll(std::span<Output* const> outputs, std::size_t& failed);
void settle(std::span<Output* const> outputs);
void takeBack(std::span<Output* const> outputs);

// Async-signal-safe: removes every temporary file not yet renamed into place
// (and every kept old file whose replacement is in place).
void removeTemporaries();

// Whether `path` names standard output for an output that allows it.
bool isStandardOutput(const std::string& path);

// Whether writing `output` would replace `other`, or the file `other` reads
// when `read`: the same file where both exist (for the output its own entry,
// as a link there is replaced, not followed), else the same name in the
// same folder.
bool samePlace(const std::string& output, const std::string& other, bool read);

}  // namespace file
