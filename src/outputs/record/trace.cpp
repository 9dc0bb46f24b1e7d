#include "outputs/record/trace.h"

#include <algorithm>

#include "outputs/record/variant.h"
#include "platform/key_names.h"

namespace record {
namespace {

// Shares the number space of the worker tracks, so it must stay outside kFirstWorker to
// kLastWorker, or keys would land on a worker's track.
constexpr int kKeyboardTrack = 7;

// Nanoseconds as microseconds with three decimals: exact, and the same text
// on every machine.
void appendMicros(std::string& out, Time ns) {
    // The sign comes off first so that the remainder below is not negative: -1500 becomes
    // "-1.500".
    if (ns < 0) {
        out += '-';
        ns = -ns;
    }
    out += std::to_string(ns / 1000);
    // The three digits are written one by one to keep leading zeros: 1005 ns leaves 5, which gives
    // "1.005".
    const int frac = static_cast<int>(ns % 1000);
    out += '.';
    out += static_cast<char>('0' + frac / 100);
    out += static_cast<char>('0' + frac / 10 % 10);
    out += static_cast<char>('0' + frac % 10);
}

std::string hexByte(std::uint8_t b) {
    static const char* const kHex = "0123456789ABCDEF";
    // The high four bits pick the first digit, the low four the second: 0x9C gives 9 and C.
    return std::string("0x") + kHex[b >> 4] + kHex[b & 15];
}

// The states' names, as the statistics name their seconds.
const char* activityName(Activity a) {
    switch (a) {
        case Activity::inTurn: return "в ходе";
        case Activity::ready: return "готов";
        case Activity::waiting: return "ждёт";
        case Activity::stopped: return "остановлен";
    }
    return "?";
}

// Both events begin with a comma, so another event must already stand in the list; the constructor
// writes the process name first for that.
void metadata(std::string& out, int tid, const char* name, int sortIndex) {
    out += ",\n{\"ph\":\"M\",\"pid\":1,\"tid\":" + std::to_string(tid) +
           ",\"name\":\"thread_name\",\"args\":{\"name\":\"" + name + "\"}}";
    out += ",\n{\"ph\":\"M\",\"pid\":1,\"tid\":" + std::to_string(tid) +
           ",\"name\":\"thread_sort_index\",\"args\":{\"sort_index\":" + std::to_string(sortIndex) + "}}";
}

}  // namespace

// The names zolt-sim's --key takes.
std::string keyName(std::uint8_t code) { return std::string(platform::keys::nameOf(code)); }

TraceView::TraceView(std::string& out, const zolt::Constants& constants) : out_(out) {
    const std::string variant = variantText(constants);
    out_ += "{\"displayTimeUnit\":\"ms\",";
    if (!variant.empty()) out_ += "\"otherData\":{\"variant\":" + variantJson(constants) + "},";
    out_ += "\"traceEvents\":[\n";
    out_ += "{\"ph\":\"M\",\"pid\":1,\"name\":\"process_name\",\"args\":{\"name\":\"zolt\"}}";
    if (!variant.empty())
        out_ += ",\n{\"ph\":\"M\",\"pid\":1,\"name\":\"process_labels\",\"args\":{\"labels\":\"variant " + variant + "\"}}";
    for (std::uint8_t id = kFirstWorker; id <= kLastWorker; ++id) metadata(out_, id, workerName(id), id);
    metadata(out_, kKeyboardTrack, "Клавиатура", kKeyboardTrack);
}

// Writes an event up to its timestamp and leaves the object open: the caller adds its own fields
// and the closing brace. A `tid` of 0 leaves the field out, for events that belong to no track.
void TraceView::open(std::string_view phase, std::string_view name, int tid, Time time, std::string_view category) {
    out_ += ",\n{\"ph\":\"";
    out_ += phase;
    out_ += "\",\"pid\":1,";
    if (tid > 0) out_ += "\"tid\":" + std::to_string(tid) + ",";
    if (!category.empty()) {
        out_ += "\"cat\":\"";
        out_ += category;
        out_ += "\",";
    }
    out_ += "\"name\":\"";
    out_ += name;
    out_ += "\",\"ts\":";
    appendMicros(out_, time);
}

void TraceView::turn(const Turn& t) {
    if (closed_) return;
    writeHeld(t.worker);
    open("X", t.finished ? outcomeName(t.outcome) : "Не окончен", t.worker, t.begin, activityName(Activity::inTurn));
    out_ += ",\"dur\":";
    appendMicros(out_, t.end - t.begin);
    out_ += ",\"args\":{\"элементов\":" + std::to_string(t.items) + "}}";
    tracks_[workerIndex(t.worker)].turnWritten = true;
}

void TraceView::span(std::uint8_t worker, Activity activity, Time from, Time to) {
    if (to <= from) return;
    const char* name = activityName(activity);
    open("X", name, worker, from, name);
    out_ += ",\"dur\":";
    appendMicros(out_, to - from);
    out_ += "}";
}

void TraceView::writeHeld(std::uint8_t worker) {
    Track& track = tracks_[workerIndex(worker)];
    if (!track.held) return;
    track.held = false;
    span(worker, track.before, track.beforeSince, track.beforeUntil);
}

// The span of the worker's state up to `time`. A turn is its slice; a turn
// the model left out (it changed nothing) still took its time in the turn.
void TraceView::closeSpan(std::uint8_t worker, Time time) {
    writeHeld(worker);
    Track& track = tracks_[workerIndex(worker)];
    if (!(track.activity == Activity::inTurn && track.turnWritten)) span(worker, track.activity, track.since, time);
    track.since = std::max(track.since, time);
    track.turnWritten = false;
}

void TraceView::closeSpans(Time time) {
    // Both finish() and end() come here; the second call finds the spans closed and adds nothing.
    if (closed_) return;
    for (std::uint8_t id = kFirstWorker; id <= kLastWorker; ++id) closeSpan(id, time);
    closed_ = true;
}

void TraceView::activity(std::uint8_t worker, Activity a, Time time) {
    if (closed_) return;
    Track& track = tracks_[workerIndex(worker)];
    if (a == Activity::inTurn && track.activity == Activity::waiting) {
        // The wait is held until the turn shows whether it ends it: at once,
        // with the turn's first label, in the instant the turn begins.
        writeHeld(worker);
        track.held = true;
        track.before = track.activity;
        track.beforeSince = track.since;
        track.beforeUntil = std::max(track.since, time);
        track.activity = a;
        track.since = track.beforeUntil;
        track.turnWritten = false;
        return;
    }
    if (track.held && track.activity == Activity::inTurn && !track.turnWritten && a == track.before) {
        // A turn left out, which changed nothing: the wait goes on. On the
        // virtual-time machine it took no time; on the terminal its few
        // microseconds count to the wait.
        track.held = false;
        track.activity = a;
        track.since = track.beforeSince;
        return;
    }
    closeSpan(worker, time);
    track.activity = a;
}

// A label other than the wait's own: the turn of a worker that waited goes on.
void TraceView::label(std::uint8_t worker, Label label, Time) {
    if (!closed_ && label != Label::waiting) writeHeld(worker);
}

void TraceView::finish(Time time) { closeSpans(time); }

// Perfetto names a counter's track by the event's name and the argument's
// key; an empty key leaves the name as the screen has it.
void TraceView::buffer(std::uint8_t buffer, std::uint16_t count, Time time) {
    open("C", bufferName(buffer), 0, time);
    out_ += ",\"args\":{\"\":" + std::to_string(count) + "}}";
}

void TraceView::key(std::uint8_t scanCode, Time time) {
    // A release is the make code with the top bit set, so 0x81 releases 0x01. 0xE0 has that bit
    // too but is a prefix, and is looked up whole.
    const bool release = scanCode >= 0x80 && scanCode != 0xE0;
    const std::string name = keyName(release ? scanCode & 0x7F : scanCode);
    std::string title = name.empty() ? hexByte(scanCode) : name;
    if (release) title += " отпущена";
    open("i", title, kKeyboardTrack, time);
    out_ += ",\"s\":\"t\",\"args\":{\"скан-код\":\"" + hexByte(scanCode) + "\",\"клавиша\":\"" + name + "\"}}";
}

void TraceView::choice(std::uint8_t worker, std::uint32_t place, Time time) {
    // The track comes from workerThread(), while the argument shows the number as it was passed.
    open("i", "Выбор", zolt::workerThread(worker), time);
    out_ += ",\"s\":\"t\",\"args\":{\"индекс\":" + std::to_string(worker) + ",\"место\":" + std::to_string(place) + "}}";
}

void TraceView::drain(Time time) {
    open("i", "Выход: буферы опустошаются", 0, time);
    out_ += ",\"s\":\"g\"}";
}

void TraceView::end(int exitCode, Time time) {
    // Every state ends with the program, before its last instant.
    closeSpans(time);
    open("i", "Конец, код " + std::to_string(exitCode), 0, time);
    out_ += ",\"s\":\"g\"}";
}

}  // namespace record
