#include "machines/sim/versus.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <vector>

#include "control/program.h"
#include "machines/sim/replay.h"
#include "outputs/record/run_model.h"
#include "outputs/record/stats.h"
#include "outputs/record/text.h"
#include "platform/record.h"

namespace sim::versus {
namespace {

using platform::events::Event;
using platform::events::Kind;

constexpr std::uint64_t kFnvBasis = 14695981039346656037ull, kFnvPrime = 1099511628211ull;

void mix(std::uint64_t& h, const void* data, std::size_t n) {
    const auto* p = static_cast<const unsigned char*>(data);
    for (std::size_t i = 0; i < n; ++i) h = (h ^ p[i]) * kFnvPrime;
}
template <class T>
void mixValue(std::uint64_t& h, T v) {
    mix(h, &v, sizeof v);
}
// The page a word at a time: a page each moment of a virtual day costs
// too much byte by byte.
void mixPage(std::uint64_t& h, const platform::machine::PageSnapshot& page) {
    static_assert(platform::machine::PageSnapshot{}.size() % 8 == 0);
    for (std::size_t i = 0; i < page.size(); i += 8) {
        std::uint64_t w;
        std::memcpy(&w, page.data() + i, 8);
        h = (h ^ w) * kFnvPrime;
        h ^= h >> 29;
    }
}

// A moment at which something happened: the events stamped then and the
// page after them, in one number.
struct Moment {
    Clock time;
    std::uint64_t digest;
    bool operator==(const Moment&) const = default;
};

// The run's moments as they pass. The first run keeps them; the second
// holds its own against them as it goes and keeps nothing.
class Moments final : public platform::events::Recorder {
public:
    Moments(record::RunModel& model, const std::vector<Moment>* against) : model_(model), against_(against) {}

    void record(const Event& e) override {
        model_.record(e);
        // How a draw was made (by hand or by the generator) is no difference
        // in the run; what the draw did shows in the turns.
        if (e.kind == Kind::choice) return;
        mixValue(events_, e.time);
        mixValue(events_, static_cast<std::uint8_t>(e.kind));
        mixValue(events_, e.subject);
        mixValue(events_, e.value);
        happened_ = true;
    }

    // Everything stamped now has happened.
    void over(Clock now) {
        bool changed = false;
        if (const std::uint32_t writes = platform::machine::pageWriteCount(); writes != writes_ || !copy_.valid) {
            writes_ = writes;
            const platform::machine::PageSnapshot before = copy_.cells;
            platform::machine::updatePage(copy_);
            changed = copy_.cells != before;
        }
        if (!happened_ && !changed) return;
        std::uint64_t digest = events_;
        mixPage(digest, copy_.cells);
        add({now, digest});
        events_ = kFnvBasis;
        happened_ = false;
    }

    // The program ended at `now` with `exitCode`: a moment of its own.
    void ended(Clock now, int exitCode, const platform::machine::PageSnapshot& page) {
        std::uint64_t digest = events_;
        mixPage(digest, page);
        mixValue(digest, exitCode);
        add({now, digest});
    }

    // After the second run: where the two first differ, up to the earlier
    // stop (a stop by --until leaves its last moment unfinished).
    std::optional<Clock> difference(Clock aEnd, bool aExited, Clock bEnd, bool bExited) const {
        std::optional<Clock> found = found_;
        if (!found && next_ < against_->size()) found = (*against_)[next_].time;
        const auto before = [&](Clock t, Clock end, bool exited) { return exited ? t <= end : t < end; };
        if (found && before(*found, aEnd, aExited) && before(*found, bEnd, bExited)) return found;
        return std::nullopt;
    }

    std::vector<Moment> kept;

private:
    void add(const Moment& m) {
        if (!against_) {
            kept.push_back(m);
            return;
        }
        if (found_) return;
        if (next_ >= against_->size())
            found_ = m.time;
        else if (!((*against_)[next_] == m))
            found_ = std::min(m.time, (*against_)[next_].time);
        else
            ++next_;
    }

    record::RunModel& model_;
    const std::vector<Moment>* against_;
    std::uint64_t events_ = kFnvBasis;
    bool happened_ = false;
    platform::machine::PageCopy copy_;
    std::uint32_t writes_ = 0;
    std::size_t next_ = 0;
    std::optional<Clock> found_;
};

struct Side {
    std::string stats;
    std::string end;  // "exit N" or "running at t=T"
    Outcome outcome;
};

Side runSide(cli::CommandLine& settings, Moments& moments, record::RunModel& model, record::StatsView& stats) {
    Options options = settings.options;
    if (settings.draws.used())
        options.choose = [&settings](const platform::machine::Draw& draw) {
            try {
                return settings.draws.choose(draw);
            } catch (const cli::UsageError& e) {
                std::fprintf(stderr, "zolt-sim: %s\n", e.message.c_str());
                std::exit(2);
            }
        };
    options.keepSoundUntil = 0;  // no output needs the tones
    options.afterMoment = [&moments] { moments.over(now()); };
    model.addView(stats);
    platform::events::recorder = &moments;
    Side side;
    side.outcome = run(options, [&options] { zolt::runProgram(options.constants); });
    throwIfNotJudged(side.outcome, options.args);
    if (side.outcome.exited) moments.ended(side.outcome.endTime, side.outcome.exitCode, side.outcome.page);
    platform::events::recorder = nullptr;
    model.finish(platform::events::now());
    side.stats = stats.text();
    char line[64];
    if (side.outcome.exited)
        std::snprintf(line, sizeof line, "exit %d\n", side.outcome.exitCode);
    else
        std::snprintf(line, sizeof line, "running at t=%.4f\n", toSeconds(side.outcome.endTime));
    side.end = line;
    return side;
}

std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
}

}  // namespace

Comparison compare(cli::CommandLine& a, cli::CommandLine& b, const std::string& bOptions) {
    record::RunModel aModel, bModel;
    record::StatsView aStats(a.options.constants), bStats(b.options.constants);
    Moments aMoments(aModel, nullptr);
    const Side aSide = runSide(a, aMoments, aModel, aStats);
    Moments bMoments(bModel, &aMoments.kept);
    const Side bSide = runSide(b, bMoments, bModel, bStats);

    Comparison c;
    c.firstDifference = bMoments.difference(aSide.outcome.endTime, aSide.outcome.exited, bSide.outcome.endTime,
                                            bSide.outcome.exited);
    // Side by side, "|" between lines alike and "≠" between lines that differ.
    std::vector<std::string> left = lines(aSide.stats + aSide.end), right = lines(bSide.stats + bSide.end);
    // A variant's table has a line more at its top: the tables' own lines
    // meet from the first line every table has.
    const auto runLine = [](const std::vector<std::string>& v) {
        return static_cast<std::size_t>(std::find_if(v.begin(), v.end(), [](const std::string& l) {
                                            return l.rfind(record::StatsView::kRunLine, 0) == 0;
                                        }) - v.begin());
    };
    const std::size_t l0 = runLine(left), r0 = runLine(right);
    left.insert(left.begin(), r0 > l0 ? r0 - l0 : 0, "");
    right.insert(right.begin(), l0 > r0 ? l0 - r0 : 0, "");
    left.insert(left.begin(), "A");
    right.insert(right.begin(), "B: " + platform::visibleText(bOptions, true));
    std::size_t width = 0;
    for (const std::string& l : left) width = std::max(width, record::columns(l));
    for (std::size_t i = 0; i < std::max(left.size(), right.size()); ++i) {
        const std::string l = i < left.size() ? left[i] : "", r = i < right.size() ? right[i] : "";
        c.table += record::padRight(l, width) + (i == 0 || l == r ? " | " : " ≠ ") + r + "\n";
    }
    return c;
}

}  // namespace sim::versus
