// A trace file that is a whole JSON document after every write: each piece
// of events goes where the closing brackets stood, followed by them again,
// in one write. However the program ends, even killed, the file parses.
#pragma once

#include <string>
#include <string_view>

namespace record {

class TraceFile {
public:
    TraceFile() = default;
    TraceFile(const TraceFile&) = delete;
    TraceFile& operator=(const TraceFile&) = delete;
    ~TraceFile();

    // Creates (or empties) the file at `path`. With `beside`, writes a new
    // file next to it instead, which commit() puts in its place and which is
    // removed unless committed. False with the reason in `error`.
    bool create(const std::string& path, bool beside, std::string& error);
    // `text` goes before `tail`. After a failed write the file keeps what it
    // had, whole, and takes nothing more; false then, with the reason.
    bool append(std::string_view text, std::string_view tail, std::string& error);
    bool commit(std::string& error);
    // Closes the file; one written beside its place is removed.
    void close();

private:
    int fd_ = -1;
    long long end_ = 0;  // where the tail begins
    bool failed_ = false;
    std::string path_, temporary_;
};

}  // namespace record
