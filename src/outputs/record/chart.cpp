/*
 * Collects a run's worker activities, buffer counts and key presses as time-stamped points, then
 * renders them as one text chart. Activities and counts go through push, which keeps a series as a
 * list of changes, so a value holds until the next point or the end of the run. finish picks the
 * time scale with stepFor, uses spread to share each interval among the cells it touches, and
 * reduces a cell to one character. It must come after the other calls, because text_ is built
 * there from what they collected.
 */
#include "outputs/record/chart.h"

#include <algorithm>
#include <array>
#include <string_view>

#include "outputs/record/text.h"
#include "outputs/record/trace.h"

namespace record {
namespace {

constexpr Time kMs = 1000000;

// A buffer's count as one character: 0-9, then letters from A for 10 up to
// the capacity.
constexpr std::string_view kAllDigits = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
// A full buffer needs a character of its own, so the capacity must be a valid index here; the
// lower bound keeps true the legend's claim that letters start at 10.
static_assert(kBufferCapacity >= 10 && kBufferCapacity < kAllDigits.size());
constexpr std::string_view kCountDigits = kAllDigits.substr(0, kBufferCapacity + 1);

// Cell order of precedence when two activities fill a cell alike: what a
// worker does beats what it waits for.
constexpr Activity kPrecedence[kActivities] = {Activity::inTurn, Activity::waiting, Activity::stopped,
                                               Activity::ready};
const char* glyph(Activity a) {
    switch (a) {
        case Activity::inTurn: return "█";
        case Activity::ready: return "·";
        case Activity::waiting: return "░";
        case Activity::stopped: return "×";
    }
    return " ";
}

// m:ss, or h:mm:ss for runs of an hour or more; with decimals when one
// character stands for less than a second.
std::string clock(Time t, Time step, Time duration) {
    // The decimals follow the step so that neighbouring labels differ: a step of 200 ms gives one,
    // 50 ms gives two.
    const int decimals = step >= kSecond ? 0 : step >= 100 * kMs ? 1 : 2;
    const long long s = t / kSecond;
    char buf[48];
    if (duration >= 3600 * kSecond)
        std::snprintf(buf, sizeof buf, "%lld:%02lld:%02lld", s / 3600, s / 60 % 60, s % 60);
    else
        std::snprintf(buf, sizeof buf, "%lld:%02lld", s / 60, s % 60);
    std::string out = buf;
    if (decimals > 0) {
        // Cuts off instead of rounding, so nothing carries into the seconds: 1.25 s with two
        // decimals gives 250 ms / 10 ms = 25, printed as 0:01.25.
        const long long frac = t % kSecond / (decimals == 1 ? 100 * kMs : 10 * kMs);
        std::snprintf(buf, sizeof buf, ".%0*lld", decimals, frac);
        out += buf;
    }
    return out;
}

std::string stepText(Time step) {
    if (step < kSecond) return fixed(static_cast<double>(step) / kSecond, step >= 100 * kMs ? 1 : 2) + " с";
    const long long s = step / kSecond;
    if (s < 60) return std::to_string(s) + " с";
    if (s < 3600) return std::to_string(s / 60) + " мин";
    if (s < 86400) return std::to_string(s / 3600) + " ч";
    return std::to_string(s / 86400) + " сут";
}

// Calls f(cell, overlap) for each cell that [from, to) covers.
template <class F>
void spread(Time from, Time to, Time step, int cells, F&& f) {
    // Happens for points at or after the end of the run, since finish cuts `to` at the duration.
    if (to <= from) return;
    const int first = static_cast<int>(from / step);
    // `to` is exclusive, hence to - 1: with a step of 10, the interval from 5 to 20 gives cell 0
    // an overlap of 5 and cell 1 one of 10, and leaves cell 2 alone.
    const int last = std::min<long long>(cells - 1, (to - 1) / step);
    for (int c = first; c <= last; ++c) f(c, std::min(to, (c + 1) * step) - std::max(from, c * step));
}

}  // namespace

ChartView::ChartView() {
    // The point at time 0 lets push read back() without a check, and charts the time before the
    // first event as ready or as an empty buffer.
    for (auto& w : workers_) w.push_back({0, Activity::ready});
    for (auto& b : buffers_) b.push_back({0, std::uint16_t{0}});
}

template <class T>
void ChartView::push(std::vector<Point<T>>& points, Time time, T value) {
    // A change at the same moment, or stamped earlier, replaces the last value but keeps its time,
    // so times strictly increase. If that makes the last two points equal, the later one goes:
    // ready at 0, waiting at 5, ready at 5 leaves just the point at 0.
    if (points.back().time >= time) {
        points.back().value = value;
        if (points.size() >= 2 && points[points.size() - 2].value == value) points.pop_back();
        return;
    }
    if (points.back().value != value) points.push_back({time, value});
}

void ChartView::activity(std::uint8_t worker, Activity a, Time time) {
    push(workers_[workerIndex(worker)], time, a);
}

void ChartView::buffer(std::uint8_t buffer, std::uint16_t count, Time time) {
    // The run model passes buffer numbers on unchecked, so the array index is guarded here.
    if (buffer >= 1 && buffer <= kBuffers) push(buffers_[bufferIndex(buffer)], time, count);
}

void ChartView::key(std::uint8_t scanCode, Time time) {
    // Codes from 0x80 up, which a PC keyboard sends on release, leave no mark.
    if (scanCode < 0x80) keys_.push_back({time, scanCode});
}

Time ChartView::stepFor(Time duration) {
    static constexpr Time kSteps[] = {10 * kMs, 20 * kMs, 50 * kMs, 100 * kMs, 200 * kMs, 500 * kMs,
                                      1 * kSecond, 2 * kSecond, 5 * kSecond, 10 * kSecond, 15 * kSecond,
                                      20 * kSecond, 30 * kSecond, 60 * kSecond, 120 * kSecond, 300 * kSecond,
                                      600 * kSecond, 900 * kSecond, 1200 * kSecond, 1800 * kSecond,
                                      3600 * kSecond, 7200 * kSecond, 10800 * kSecond, 21600 * kSecond,
                                      43200 * kSecond, 86400 * kSecond};
    // Takes the smallest step whose cell count, rounded up, fits: 65 s would need 65 cells at 1 s,
    // one too many, so it gets 2 s and 33 cells.
    for (Time s : kSteps)
        if ((duration + s - 1) / s <= kCells) return s;
    Time s = 86400 * kSecond;
    while ((duration + s - 1) / s > kCells) s *= 2;
    return s;
}

void ChartView::finish(Time duration) {
    const Time step = stepFor(duration);
    // A run of zero length still gets one cell, which keeps the index cells - 1 valid.
    const int cells = std::max<int>(1, static_cast<int>((duration + step - 1) / step));
    const auto cellLength = [&](int c) { return std::min(duration, (c + 1) * step) - c * step; };
    const auto row = [](const char* label, const std::string& body) {
        std::string line = padRight(label, kLabelColumns) + body;
        // For a line of spaces alone, npos + 1 wraps to 0 and the whole line is erased.
        line.erase(line.find_last_not_of(' ') + 1);
        return line + "\n";
    };

    text_ = "Прогон " + clock(duration, step, duration) + ", один знак — " + stepText(step) + "\n";
    for (std::uint8_t id = kFirstWorker; id <= kLastWorker; ++id) {
        const auto& points = workers_[workerIndex(id)];
        std::vector<std::array<Time, kActivities>> share(cells, std::array<Time, kActivities>{});
        for (std::size_t i = 0; i < points.size(); ++i) {
            const Time to = i + 1 < points.size() ? points[i + 1].time : duration;
            spread(points[i].time, std::min(to, duration), step, cells,
                   [&](int c, Time t) { share[c][static_cast<int>(points[i].value)] += t; });
        }
        std::string body;
        for (int c = 0; c < cells; ++c) {
            Activity best = Activity::ready;
            Time most = -1;
            // The strict comparison lets the earlier entry of kPrecedence win a tie. A cell that
            // no interval reached ends with `most` at 0 and stays blank.
            for (Activity a : kPrecedence)
                if (share[c][static_cast<int>(a)] > most) most = share[c][static_cast<int>(a)], best = a;
            body += most > 0 ? glyph(best) : " ";
        }
        text_ += row(workerName(id), body);
    }

    std::string keys(cells, ' ');
    for (const auto& k : keys_) {
        // A key stamped at or after the end lands in the last cell.
        const int c = std::min<long long>(cells - 1, k.time / step);
        const std::string name = keyName(k.value);
        const char mark = k.value == 0x01 ? '*' : name.empty() ? '?' : name[0];
        keys[c] = keys[c] == ' ' ? mark : '+';
    }
    text_ += row(kKeysName, keys);

    for (std::uint8_t b = 1; b <= kBuffers; ++b) {
        const auto& points = buffers_[bufferIndex(b)];
        std::vector<double> sum(cells, 0.0);
        for (std::size_t i = 0; i < points.size(); ++i) {
            const Time to = i + 1 < points.size() ? points[i + 1].time : duration;
            spread(points[i].time, std::min(to, duration), step, cells,
                   [&](int c, Time t) { sum[c] += static_cast<double>(t) * points[i].value; });
        }
        std::string body;
        for (int c = 0; c < cells; ++c) {
            const Time length = cellLength(c);
            // The mean is weighted by time and rounded half up: 3 for 250 ms and 4 for 750 ms of a
            // 1 s cell make 3.75, shown as 4. Dividing by the real length matters in the last
            // cell, which can be shorter than a step.
            const int mean = length > 0 ? static_cast<int>(sum[c] / static_cast<double>(length) + 0.5) : 0;
            body += kCountDigits[std::clamp(mean, 0, int{kBufferCapacity})];
        }
        text_ += row(bufferName(b), body);
    }

    constexpr int kTickEvery = 16;
    std::string ticks, labels;
    for (int c = 0; c < cells; c += kTickEvery) {
        ticks += padRight("|", kTickEvery);
        labels += padRight(clock(c * step, step, duration), kTickEvery);
    }
    text_ += row("", ticks);
    text_ += row("", labels);
    text_ += "Потоки: █ в своём ходе, · готов, ░ ждёт, × остановлен\n";
    text_ += "Клавиши: её знак, * Esc, + несколько; буферы: элементов 0-9, A-" + std::string(1, kCountDigits.back()) +
             " = 10-" + std::to_string(kBufferCapacity) + "\n";
}

}  // namespace record
