// A trace file that is a whole JSON document after every write: each piece
// of events goes where the closing brackets stood, followed by them again,
// in one write. However the program ends, even killed, the file parses.
#pragma once

#include <string>
#include <string_view>

#include "outputs/file/file.h"

namespace record {

class TraceFile {
public:
    TraceFile() = default;
    TraceFile(const TraceFile&) = delete;
    TraceFile& operator=(const TraceFile&) = delete;
    ~TraceFile();

    // Creates the file beside `path`, which commit() puts in its place and
    // which is removed unless committed; with `keepOld`, file::commitAll can
    // put back the file it replaces. False with the reason in `error`.
    bool create(const std::string& path, bool keepOld, std::string& error);
    // `text` goes before `tail`. After a failed write the file keeps what it
    // had, whole, and takes nothing more; false then, with the reason.
    bool append(std::string_view text, std::string_view tail, std::string& error);
    // A file in its place takes further appends there.
    bool commit(std::string& error);
    // Closes the descriptor; false with the reason when the last writes failed.
    bool end(std::string& error);
    // Closes the file; one not yet in its place is removed.
    void close();
    file::Output& output() { return file_; }

private:
    file::Output file_;
    long long end_ = 0;  // where the tail begins
    bool failed_ = false;
};

}  // namespace record
