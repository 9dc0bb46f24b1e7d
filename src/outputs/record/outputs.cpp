/*
 * Feeds the run's events to one RunModel, from which the requested outputs are made. The calls go
 * open, record for each event, finish, then commit. The first trace error stays in traceError_: it
 * ends the writing of the trace, while the chart and the statistics go on, and finish or commit
 * reports it.
 */
#include "outputs/record/outputs.h"

namespace record {
namespace {

// Written out in pieces of this size: few writes, little memory.
constexpr std::size_t kTracePiece = 1 << 20;

std::string cannotWrite(const std::string& path, const std::string& why) {
    return "--trace: cannot write '" + path + "': " + why;
}

}  // namespace

bool Outputs::open(std::string& error) {
    if (tracePath.empty() && !chart && !stats) return true;
    model_ = std::make_unique<RunModel>();
    if (!tracePath.empty()) {
        trace_ = std::make_unique<TraceOutput>(*model_);
        std::string why;
        if (!trace_->create(tracePath, true, why)) {
            error = cannotWrite(tracePath, why);
            // The trace was built on the model, so it goes first. With no model left, recorder()
            // returns null.
            trace_.reset();
            model_.reset();
            return false;
        }
    }
    if (chart) model_->addView(*(chart_ = std::make_unique<ChartView>()));
    if (stats) model_->addView(*(stats_ = std::make_unique<StatsView>()));
    return true;
}

void Outputs::record(const platform::events::Event& event) {
    model_->record(event);
    if (trace_ && traceError_.empty()) trace_->flush(kTracePiece, traceError_);
}

bool Outputs::finish(Time end, std::string& text, std::string& error) {
    if (!model_) return true;
    model_->finish(end);
    if (chart_) text += chart_->text();
    if (stats_) text += stats_->text();
    // Comes after model_->finish, which may still close a turn; size 0 leaves nothing waiting for
    // a full piece.
    if (trace_ && traceError_.empty()) trace_->flush(0, traceError_);
    return traceWritten(error);
}

bool Outputs::commit(std::string& error) {
    if (trace_ && traceError_.empty()) trace_->commit(traceError_);
    return traceWritten(error);
}

bool Outputs::traceWritten(std::string& error) {
    if (!trace_ || traceError_.empty()) return true;
    trace_->close();
    error = cannotWrite(tracePath, traceError_);
    return false;
}

}  // namespace record
