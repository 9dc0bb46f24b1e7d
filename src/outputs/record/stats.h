// The run's figures: per worker its turns by outcome, the items it moved and
// the seconds it spent in each activity; per buffer its mean count and the
// seconds it was full and empty; lines and squares shown per minute.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "outputs/record/run_model.h"
#include "state/constants.h"

namespace record {

class StatsView final : public View {
public:
    // How the line of the run's length begins: the table's first line but
    // for a variant's, which names the variant first.
    static constexpr const char* kRunLine = "Прогон ";
    // A variant's figures begin with the line that names it.
    explicit StatsView(const zolt::Constants& constants = zolt::kAsWritten) : constants_(constants) {}
    // A run forked with other constants is named by its own from then on.
    void rename(const zolt::Constants& constants) { constants_ = constants; }
    struct Worker {
        int turns = 0;  // every turn shown in the trace, an unfinished one too
        std::array<int, 4> outcomes{};  // by Outcome
        int items = 0;
        std::array<Time, kActivities> time{};  // by Activity
        Activity activity = Activity::ready;
        Time since = 0;
    };
    struct Buffer {
        double itemNanoseconds = 0;  // the count integrated over time
        Time full = 0, empty = 0;
        std::uint16_t count = 0;
        Time since = 0;
    };

    void turn(const Turn& turn) override;
    void activity(std::uint8_t worker, Activity activity, Time time) override;
    void buffer(std::uint8_t buffer, std::uint16_t count, Time time) override;
    void finish(Time time) override;

    const Worker& worker(std::uint8_t id) const { return workers_[workerIndex(id)]; }
    const Buffer& buffer(int b) const { return buffers_[bufferIndex(b)]; }
    // The table, once finish() has been called.
    const std::string& text() const { return text_; }
    // The same figures as a JSON object, once finish() has been called:
    // {"seconds", "workers": [{"name", "turns", "items", "wasted", "waited",
    // "stopped", "seconds": {"in_turn", "ready", "waiting", "stopped"}}],
    // "buffers": [{"name", "mean", "full", "empty"}], "table": text()},
    // seconds unrounded.
    std::string json() const;

private:
    void settle(Worker& w, Time time);
    void settle(Buffer& b, Time time);

    std::array<Worker, kWorkers> workers_{};
    std::array<Buffer, kBuffers> buffers_{};
    std::string text_;
    Time duration_ = 0;
    zolt::Constants constants_;
};

}  // namespace record
