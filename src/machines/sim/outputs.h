// zolt-sim's picture, recording and sound files: --png T:FILE, --png-aspect,
// --cast FILE and --wav FILE. Each file is written whole under a temporary
// name beside it and renamed into place only when every output succeeded, so
// a failed run leaves no part of any of them behind.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "outputs/cast/cast.h"
#include "machines/sim/sim.h"

namespace sim {

// A value the user gave, quoted for a message, its controls made visible.
std::string quoted(const std::string& value);
// The refusal of a screen's time (`label`, as typed) that lies beyond `end`.
std::string afterTheEnd(const char* option, const std::string& label, Clock end);

class Outputs {
public:
    Outputs();
    ~Outputs();

    // The options' values; a malformed one ends the program with status 2.
    void addPicture(const std::string& value);  // --png T:FILE, T a time or "end"
    void setAspect() { aspect_ = true; }         // --png-aspect
    void setCast(const std::string& path);
    void setWav(const std::string& path);
    // Before the run: creates the temporary files and sets up the probes and
    // the frame sampling. Ends the program with status 2 when a file cannot
    // be created or a time lies beyond `options.until`.
    void prepare(Options& options);
    // After the run: checks that every picture's time was reached, writes and
    // renames every file. Ends the program with status 2 on any failure.
    void finish(const Outcome& outcome);

private:
    struct File;
    struct Picture {
        double seconds;
        std::string label;
        File* file;
        bool atEnd;  // the last screen of the run
        bool taken = false;
        platform::machine::PageSnapshot page{};
    };

    [[noreturn]] void fail(const std::string& message);
    File* addFile(const char* option, const std::string& path);

    std::vector<std::unique_ptr<File>> files_;
    std::vector<Picture> pictures_;
    bool aspect_ = false;
    File* cast_ = nullptr;
    File* wav_ = nullptr;
    std::unique_ptr<cast::Recorder> recorder_;
};

}  // namespace sim
