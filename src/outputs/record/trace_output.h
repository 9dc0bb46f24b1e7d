// The trace of a run model written into a trace file as the run goes.
#pragma once

#include <string>

#include "outputs/record/trace.h"
#include "outputs/record/trace_file.h"

namespace record {

class TraceOutput {
public:
    explicit TraceOutput(RunModel& model, const zolt::Constants& constants = zolt::kAsWritten)
        : view_(pending_, constants) {
        model.addView(view_);
    }

    bool create(const std::string& path, bool keepOld, std::string& error) {
        return file_.create(path, keepOld, error) && flush(0, error);
    }
    // Writes what has gathered once it is at least `bytes` long.
    bool flush(std::size_t bytes, std::string& error) {
        if (pending_.size() < bytes || pending_.empty()) return true;
        const bool ok = file_.append(pending_, TraceView::kTail, error);
        pending_.clear();
        return ok;
    }
    bool commit(std::string& error) { return file_.commit(error); }
    bool end(std::string& error) { return file_.end(error); }
    void close() { file_.close(); }
    file::Output& output() { return file_.output(); }

private:
    std::string pending_;
    TraceView view_;
    TraceFile file_;
};

}  // namespace record
