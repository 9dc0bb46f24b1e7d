/*
 * Adds up the figures of a run by charging elapsed time to whatever state was in force. An event
 * that changes a worker's activity or a buffer's count first settles the interval since the last
 * change, then stores the new state, so events must come in time order. Finished turns only raise
 * counters. finish() settles everything up to the end and builds the table, and json() then writes
 * the same counters with that table inside, so it belongs after finish().
 */
#include "outputs/record/stats.h"

#include "outputs/record/variant.h"

#include <algorithm>

#include "outputs/record/text.h"

namespace record {
namespace {

// Widths in characters, not bytes, since the padding counts UTF-8 characters. A longer text is not
// cut and pushes the rest of its line to the right.
constexpr std::size_t kName = 16, kColumn = 12;

std::string seconds(Time t) { return fixed(static_cast<double>(t) / kSecond, 1); }
// The mean is weighted by time: a count of 1 held for 3 s of a 4 s run gives 0.75. A run of no
// length has nothing to divide by, so the current count stands for it.
double mean(const StatsView::Buffer& b, Time duration) {
    return duration > 0 ? b.itemNanoseconds / static_cast<double>(duration) : b.count;
}
// Nine digits: a nanosecond's worth of a second.
std::string exact(Time t) { return fixed(static_cast<double>(t) / kSecond, 9); }

}  // namespace

// Must run before the activity is replaced, or the interval would go to the new one. A time at or
// before `since` adds nothing and never moves `since` back, so settling twice at one instant is
// harmless.
void StatsView::settle(Worker& w, Time time) {
    if (time > w.since) w.time[static_cast<int>(w.activity)] += time - w.since;
    w.since = std::max(w.since, time);
}

void StatsView::settle(Buffer& b, Time time) {
    if (time > b.since) {
        const Time d = time - b.since;
        // The area under the count: 2 items for 3 ns add 6. mean() divides it by the duration.
        b.itemNanoseconds += static_cast<double>(d) * b.count;
        if (b.count == kBufferCapacity) b.full += d;
        if (b.count == 0) b.empty += d;
    }
    b.since = std::max(b.since, time);
}

void StatsView::turn(const Turn& t) {
    Worker& w = workers_[workerIndex(t.worker)];
    ++w.turns;
    // An unfinished turn has no outcome to count, though it still counts as a turn and its item is
    // kept. The outcomes can therefore sum to less than `turns`.
    if (t.finished) ++w.outcomes[static_cast<int>(t.outcome)];
    w.items += t.items;
}

// A worker ready since 0 that starts to wait at 2 s gets 2 s of ready here; its waiting is charged
// at the next change or at the end.
void StatsView::activity(std::uint8_t worker, Activity a, Time time) {
    Worker& w = workers_[workerIndex(worker)];
    settle(w, time);
    w.activity = a;
}

void StatsView::buffer(std::uint8_t buffer, std::uint16_t count, Time time) {
    // Checked before the number becomes an index into buffers_.
    if (buffer < 1 || buffer > kBuffers) return;
    Buffer& b = buffers_[bufferIndex(buffer)];
    settle(b, time);
    b.count = count;
}

// Times count from 0, so the end time is also the length. The open intervals are settled before
// any figure is read, and the text is built anew, so a repeated call replaces the table.
void StatsView::finish(Time duration) {
    duration_ = duration;
    for (Worker& w : workers_) settle(w, duration);
    for (Buffer& b : buffers_) settle(b, duration);
    const double total = static_cast<double>(duration) / kSecond;
    const auto cells = [](std::initializer_list<std::string> values) {
        std::string line;
        for (const std::string& v : values) line += padLeft(v, kColumn);
        return line + "\n";
    };
    const auto name = [](const char* n) { return padRight(n, kName); };

    const std::string variant = variantText(constants_);
    text_ = variant.empty() ? "" : "Вариант: " + variant + "\n";
    text_ += kRunLine + fixed(total, 1) + " с\n";
    // The turns by how they ended. Every ordinary turn ends "Время вышло"
    // after its item, so those are counted by their items; "впустую" are the
    // turns whose time ran out with nothing moved (a quantum of 0), "ожидание"
    // those its buffer blocked, "остановлен" those a stop ended.
    text_ += name("Ходы") + cells({"всего", "элементов", "впустую", "ожидание", "остановлен"});
    for (std::uint8_t id = kFirstWorker; id <= kLastWorker; ++id) {
        const Worker& w = worker(id);
        text_ += name(workerName(id)) + cells({std::to_string(w.turns), std::to_string(w.items),
                                               std::to_string(w.outcomes[static_cast<int>(Outcome::timeOut)]),
                                               std::to_string(w.outcomes[static_cast<int>(Outcome::waited)]),
                                               std::to_string(w.outcomes[static_cast<int>(Outcome::stopped)])});
    }
    // The headings follow the order of Activity, whose values index `time` below; reordering the
    // enum would put seconds under the wrong heading.
    text_ += name("Секунды") + cells({"в ходе", "готов", "ждёт", "остановлен"});
    for (std::uint8_t id = kFirstWorker; id <= kLastWorker; ++id) {
        const Worker& w = worker(id);
        text_ += name(workerName(id)) +
                 cells({seconds(w.time[0]), seconds(w.time[1]), seconds(w.time[2]), seconds(w.time[3])});
    }
    text_ += name("Буферы") + cells({"среднее", "полон, с", "пуст, с"});
    for (std::uint8_t b = 1; b <= kBuffers; ++b) {
        const Buffer& f = buffer(b);
        text_ += name(bufferName(b)) + cells({fixed(mean(f, duration), 2), seconds(f.full), seconds(f.empty)});
    }
    const double minutes = total / 60;
    // 30 items in 90 s are 30 / 1.5 = 20.00 a minute; a run of no length shows 0.00.
    const auto perMinute = [&](int n) { return fixed(minutes > 0 ? n / minutes : 0.0, 2); };
    text_ += "Показано в минуту: строк " + perMinute(worker(zolt::kTextConsumer).items) + ", квадратов " +
             perMinute(worker(zolt::kSquareConsumer).items) + "\n";
}

// Uses the duration kept by finish(), and nine decimals where the table rounds to one, so a reader
// can compute from these values without the table's rounding.
std::string StatsView::json() const {
    std::string out = "{\"seconds\":" + exact(duration_) + ",\"workers\":[";
    for (std::uint8_t id = kFirstWorker; id <= kLastWorker; ++id) {
        const Worker& w = worker(id);
        if (id > kFirstWorker) out += ',';
        out += "{\"name\":";
        appendJsonString(out, workerName(id));
        out += ",\"turns\":" + std::to_string(w.turns) + ",\"items\":" + std::to_string(w.items) +
               ",\"wasted\":" + std::to_string(w.outcomes[static_cast<int>(Outcome::timeOut)]) +
               ",\"waited\":" + std::to_string(w.outcomes[static_cast<int>(Outcome::waited)]) +
               ",\"stopped\":" + std::to_string(w.outcomes[static_cast<int>(Outcome::stopped)]) +
               ",\"seconds\":{\"in_turn\":" + exact(w.time[0]) + ",\"ready\":" + exact(w.time[1]) +
               ",\"waiting\":" + exact(w.time[2]) + ",\"stopped\":" + exact(w.time[3]) + "}}";
    }
    out += "],\"buffers\":[";
    for (std::uint8_t b = 1; b <= kBuffers; ++b) {
        const Buffer& f = buffer(b);
        if (b > 1) out += ',';
        out += "{\"name\":";
        appendJsonString(out, bufferName(b));
        out += ",\"mean\":" + fixed(mean(f, duration_), 6) + ",\"full\":" + exact(f.full) +
               ",\"empty\":" + exact(f.empty) + "}";
    }
    out += "],\"table\":";
    appendJsonString(out, text_);
    return out + "}";
}

}  // namespace record
