// The whole run as an 80-column text chart: a row per worker (in its turn,
// ready, waiting, stopped), a row of keys, a row of each buffer's count, a
// time scale chosen so that the run fits, and a legend.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "outputs/record/run_model.h"

namespace record {

class ChartView final : public View {
public:
    static constexpr int kLabelColumns = 16;
    static constexpr int kCells = 80 - kLabelColumns;

    ChartView();
    void activity(std::uint8_t worker, Activity activity, Time time) override;
    void buffer(std::uint8_t buffer, std::uint16_t count, Time time) override;
    void key(std::uint8_t scanCode, Time time) override;
    void finish(Time time) override;

    // The chart, once finish() has been called.
    const std::string& text() const { return text_; }
    // The time one character stands for, to fit `duration` into kCells.
    static Time stepFor(Time duration);

private:
    template <class T>
    struct Point {
        Time time;
        T value;
    };
    // Keeps one point per moment, and none that repeats the one before.
    template <class T>
    static void push(std::vector<Point<T>>& points, Time time, T value);

    std::vector<Point<Activity>> workers_[kWorkers];
    std::vector<Point<std::uint16_t>> buffers_[kBuffers];
    std::vector<Point<std::uint8_t>> keys_;
    std::string text_;
};

}  // namespace record
