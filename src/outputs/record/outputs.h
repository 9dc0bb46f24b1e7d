// zolt-sim's outputs of the run record: the trace file (--trace), the chart
// (--chart) and the statistics (--stats). All of them come from one model of
// the run, so they combine freely.
#pragma once

#include <memory>
#include <string>

#include "outputs/record/chart.h"
#include "outputs/record/stats.h"
#include "outputs/record/trace_output.h"

namespace record {

class Outputs final : public platform::events::Recorder {
public:
    std::string tracePath;  // empty: no trace
    bool chart = false, stats = false;

    // Before the run: the trace is written beside its place until the run is
    // over. False with one line naming the option in `error`.
    bool open(std::string& error);
    // The recorder to set for the run; null when no output is asked for.
    platform::events::Recorder* recorder() { return model_ ? this : nullptr; }
    void record(const platform::events::Event& event) override;
    // After the run, which ended or stopped at `end`: the trace written in
    // full, the chart and the statistics in `text`. False with one line in
    // `error`; the trace is then removed.
    bool finish(Time end, std::string& text, std::string& error);
    // Puts the trace in its place; until then, and after a failure, the file
    // beside it goes with this object.
    bool commit(std::string& error);

private:
    bool traceWritten(std::string& error);

    std::unique_ptr<RunModel> model_;
    std::unique_ptr<TraceOutput> trace_;
    std::unique_ptr<ChartView> chart_;
    std::unique_ptr<StatsView> stats_;
    std::string traceError_;
};

}  // namespace record
