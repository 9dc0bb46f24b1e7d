// The run record as the outputs see it: each worker's turns with their
// outcome, what each worker was doing from moment to moment, the buffers'
// counts, the keys, the chosen draws, the drain and the end. Built from the raw events of
// platform/record.h; machine-independent and single-threaded (a caller on
// several threads serializes its calls).
#pragma once

#include <cstdint>
#include <vector>

#include "platform/record.h"
#include "state/threads.h"

namespace record {

using platform::events::Event;
using platform::events::Label;
using platform::events::Outcome;
using Time = std::int64_t;  // nanoseconds

// The logic's workers (ThreadId 3 to 6) and buffers (1 and 2).
using zolt::bufferIndex;
using zolt::isWorker;
using zolt::kBufferCapacity;
using zolt::kBuffers;
using zolt::kFirstWorker;
using zolt::kLastWorker;
using zolt::kWorkers;
using zolt::workerIndex;
inline constexpr Time kSecond = 1000000000;

// A worker's name and a buffer's, as the screen shows them; "?" for any other
// number.
inline const char* workerName(std::uint8_t worker) { return isWorker(worker) ? zolt::workerName(worker) : "?"; }
inline const char* bufferName(std::uint8_t buffer) {
    return buffer >= 1 && buffer <= kBuffers ? zolt::bufferName(buffer) : "?";
}
// The name of the keys' row in the chart and the page's timeline.
inline constexpr char kKeysName[] = "Клавиши";
// The name of a turn's outcome, as in the trace.
const char* outcomeName(Outcome outcome);

// What a worker is doing: in its turn, or else as its state says (active
// counts as ready).
enum class Activity : std::uint8_t { inTurn, ready, waiting, stopped };
inline constexpr int kActivities = 4;

struct Turn {
    std::uint8_t worker;  // ThreadId
    Time begin, end;
    bool finished;        // false: the run was stopped during it
    Outcome outcome;      // when finished
    int items;            // moved during the turn, 0 or 1
};

class View {
public:
    virtual ~View() = default;
    virtual void turn(const Turn&) {}
    // Told only of changes; at time 0 every worker is ready.
    virtual void activity(std::uint8_t /*worker*/, Activity, Time) {}
    virtual void buffer(std::uint8_t /*buffer*/, std::uint16_t /*count*/, Time) {}
    virtual void key(std::uint8_t /*scanCode*/, Time) {}
    virtual void drain(Time) {}
    virtual void end(int /*exitCode*/, Time) {}
    // A scheduler's draw was chosen: worker index 0-3, the draw's place.
    virtual void choice(std::uint8_t /*worker*/, std::uint32_t /*place*/, Time) {}
    // A worker's state label was written (ThreadId 3-6), also over the same one.
    virtual void label(std::uint8_t /*worker*/, Label, Time) {}
    // A value the program holds for a field of the time panel (1-4 the
    // quanta, 5 and 6 the paces) changed: written there, or set by the
    // shutdown for the consumers without being written.
    virtual void value(int /*field*/, int /*value*/, Time) {}
    // The record is over: after the end, or where the run was stopped.
    virtual void finish(Time) {}
};

// A turn that changed nothing on the screen (a waiting worker drawn again
// while its buffer still blocks it) is left out: it takes no time, and how
// many of them come depends only on how often the scheduler draws.
class RunModel final : public platform::events::Recorder {
public:
    void addView(View& view) { views_.push_back(&view); }
    void record(const Event& event) override;
    // Closes a turn still open and tells the views that the record is over.
    void finish(Time time);
    // Tells `view`, a copy of one of the views, what finish(time) would
    // tell it, leaving this record open: the figures of a run still going.
    void finishCopy(View& view, Time time) const;
    bool ended() const { return ended_; }

private:
    struct Worker {
        Label label = Label::notStarted;
        Activity base = Activity::ready;   // as the state says
        Activity shown = Activity::ready;  // as told to the views
        bool inTurn = false;
        bool changed = false;  // something of it showed during the turn
        Time begin = 0;
        int items = 0;
    };

    Worker* worker(std::uint8_t id);
    void update(std::uint8_t id, Time time);
    void closeTurn(std::uint8_t id, Time time, bool finished, Outcome outcome);
    // The open turn, if any, as cut short at `time`.
    void closeOpenTurn(Time time);
    template <class F>
    void tell(F&& f) {
        for (View* v : views_) f(*v);
    }

    std::vector<View*> views_;
    Worker workers_[kWorkers];
    int open_ = -1;  // worker index of the open turn
    int values_[6] = {-1, -1, -1, -1, -1, -1};  // as told to the views; -1 none yet
    void setValue(int field, int value, Time time);
    bool ended_ = false;
    bool finished_ = false;
};

}  // namespace record
