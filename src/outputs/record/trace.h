// The run record as a JSON trace in the Trace Event Format, which Perfetto's
// UI opens: a track per worker that shows, span after span, what the worker
// was doing: its turns (named by their outcome) and, between them, ready,
// waiting or stopped, each span's category its state; counters "Буфер 1" and
// "Буфер 2"; a track "Клавиатура" with an instant per scan code; a global
// instant where the drain begins and where the program ends; an instant
// "Выбор" on a worker's track where a draw chose it by hand. Timestamps in
// microseconds.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "outputs/record/run_model.h"
#include "state/constants.h"

namespace record {

// The key a make code belongs to ("Esc", "1", "P"); empty for other bytes.
std::string keyName(std::uint8_t makeCode);

class TraceView final : public View {
public:
    // Appends the opening of the trace to `out` at once; every event after
    // that as it comes. `out` + kTail is a whole JSON document at any time.
    // A variant is named in the trace's otherData and its process's labels.
    explicit TraceView(std::string& out, const zolt::Constants& constants = zolt::kAsWritten);
    static constexpr std::string_view kTail = "\n]}\n";

    void turn(const Turn& turn) override;
    void activity(std::uint8_t worker, Activity activity, Time time) override;
    void label(std::uint8_t worker, Label label, Time time) override;
    void buffer(std::uint8_t buffer, std::uint16_t count, Time time) override;
    void key(std::uint8_t scanCode, Time time) override;
    void choice(std::uint8_t worker, std::uint32_t place, Time time) override;
    void drain(Time time) override;
    void end(int exitCode, Time time) override;
    void finish(Time time) override;

private:
    // What a worker's track shows from `since` on; a span is written when it
    // ends. When a waiting worker's turn begins, its wait is held in `before`
    // until the turn's first label: a turn that is not written (the worker
    // drawn again while its buffer still blocks it) leaves the wait going,
    // so that a wait is one span however often it is drawn.
    struct Track {
        Activity activity = Activity::ready;
        Time since = 0;
        bool turnWritten = false;  // the turn in progress is written as its slice
        bool held = false;         // `before` is a span not yet written
        Activity before = Activity::ready;
        Time beforeSince = 0, beforeUntil = 0;
    };

    void open(std::string_view phase, std::string_view name, int tid, Time time, std::string_view category = {});
    void span(std::uint8_t worker, Activity activity, Time from, Time to);
    void writeHeld(std::uint8_t worker);
    void closeSpan(std::uint8_t worker, Time time);
    void closeSpans(Time time);
    std::string& out_;
    Track tracks_[kWorkers];
    bool closed_ = false;
};

}  // namespace record
