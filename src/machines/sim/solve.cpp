#include "machines/sim/solve.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <deque>
#include <unordered_map>

#include "control/program.h"
#include "machines/sim/sim.h"
#include "platform/key_names.h"
#include "platform/record.h"
#include "platform/user_values.h"
#include "state/run_state.h"

namespace sim::solve {
namespace {

using platform::keys::named;

constexpr std::uint8_t kKeys[] = {named("Esc"), named("1"), named("2"), named("3"), named("4"), named("5"),
                                  named("6"),   named("7"), named("8"), named("P"), named("J"), named("K"),
                                  named("L")};

struct Press {
    Clock time;
    std::uint8_t code;
};

// A prefix, and what its replay found at the draw after it.
struct Node {
    std::vector<std::uint8_t> draws;
    std::vector<Press> presses;
    Clock time = 0;
    std::vector<std::uint8_t> workers;  // what that draw can take
};

struct Replayed {
    bool reached = false;  // the draw after the prefix came
    bool passed = false;
    bool judged = true;    // false: the program did not start or broke off
    Clock time = 0;
    std::vector<std::uint8_t> workers;
    std::string state;
};

void put(std::string& out, const void* data, std::size_t n) { out.append(static_cast<const char*>(data), n); }
template <class T>
void put(std::string& out, T value) {
    put(out, &value, sizeof value);
}

// What the record holds of each worker that its future depends on: the
// label shown (a label written again over itself does not make a turn
// count) and the activity told. Without the judge's memory, every event
// it saw, so that only equal records are the same.
class Watch final : public record::View {
public:
    explicit Watch(bool everything) : everything_(everything) {}
    void label(std::uint8_t worker, platform::events::Label l, record::Time t) override {
        if (record::isWorker(worker)) labels_[record::workerIndex(worker)] = static_cast<std::uint8_t>(l);
        note('l', worker, static_cast<int>(l), t);
    }
    void activity(std::uint8_t worker, record::Activity a, record::Time t) override {
        if (record::isWorker(worker)) activities_[record::workerIndex(worker)] = static_cast<std::uint8_t>(a);
        note('a', worker, static_cast<int>(a), t);
    }
    void turn(const record::Turn& t) override { note('t', t.worker, static_cast<int>(t.outcome) * 2 + t.items, t.end); }
    void buffer(std::uint8_t b, std::uint16_t count, record::Time t) override { note('b', b, count, t); }
    void key(std::uint8_t code, record::Time t) override { note('k', code, 0, t); }
    void drain(record::Time t) override { note('d', 0, 0, t); }
    void end(int code, record::Time t) override { note('e', 0, code, t); }
    void choice(std::uint8_t worker, std::uint32_t place, record::Time t) override {
        note('c', worker, static_cast<int>(place), t);
    }
    void value(int field, int v, record::Time t) override { note('v', static_cast<std::uint8_t>(field), v, t); }

    void append(std::string& out) const {
        put(out, labels_, sizeof labels_);
        put(out, activities_, sizeof activities_);
        out += seen_;
    }

private:
    void note(char what, std::uint8_t subject, int value, record::Time t) {
        if (!everything_) return;
        seen_ += what;
        put(seen_, subject);
        put(seen_, value);
        put(seen_, t);
    }
    bool everything_;
    std::uint8_t labels_[record::kWorkers] = {};
    std::uint8_t activities_[record::kWorkers] = {};
    std::string seen_;
};

class Search {
public:
    Search(const teaching::Challenge& c, std::uint64_t seed, const std::vector<std::string>& args)
        : challenge_(c), seed_(seed), args_(args), until_(static_cast<long long>(c.limits.seconds)) {}

    Replayed replay(const Node& node) {
        ++runs;
        Options options;
        options.args = args_;
        options.seed = seed_;
        options.until = fromSeconds(static_cast<double>(until_));
        // Keeping no sound beyond the last changes: a replay needs none.
        options.keepSoundUntil = 0;
        for (const Press& p : node.presses) pressKey(options, *platform::values::seconds(secondsText(p.time), kLatestSeconds), p.code);

        const std::unique_ptr<teaching::Judge> judge = challenge_.judge();
        const std::optional<std::string> memory0 = judge->memory();
        teaching::Window window(*judge, until_ * record::kSecond);
        Watch watch(!memory0);
        record::RunModel model;
        model.addView(window);
        model.addView(watch);

        Replayed r;
        Clock clock = -1;
        std::uint8_t drawnNow = 0;  // the draws at this clock, by kind and worker
        options.choose = [&](const platform::machine::Draw& draw) -> std::optional<std::uint8_t> {
            const Clock t = now();
            if (t != clock) {
                clock = t;
                drawnNow = 0;
            }
            const int kind = draw.kind == platform::DrawKind::drain ? 4 : 0;
            if (draw.place <= node.draws.size()) {
                const std::uint8_t w = node.draws[draw.place - 1];
                drawnNow = static_cast<std::uint8_t>(drawnNow | 1u << (kind + w));
                return w;
            }
            r.reached = true;
            r.time = t;
            r.workers.assign(draw.workers.begin(), draw.workers.end());
            r.state = state(t, kind, drawnNow, options, *judge, watch);
            window.close(platform::events::now());
            model.finish(platform::events::now());
            r.passed = judge->verdict().passed;
            stop();
        };
        platform::events::recorder = &model;
        const Outcome outcome = run(options, [] { zolt::runProgram(); });
        platform::events::recorder = nullptr;
        if (!outcome.stderrText.empty() || (outcome.exited && outcome.vectorChanges.empty())) r.judged = false;
        if (!r.reached) {
            model.finish(platform::events::now());
            r.passed = judge->verdict().passed;
        }
        return r;
    }

    // Whether the state is new, or seen only with fewer choices or keys left.
    bool fresh(const std::string& state, std::size_t choices, std::size_t keys) {
        auto& seen = seen_[Hash{std::hash<std::string>{}(state), fnv(state)}];
        for (const auto& [c, k] : seen)
            if (c <= choices && k <= keys) return false;
        seen.emplace_back(static_cast<std::uint16_t>(choices), static_cast<std::uint16_t>(keys));
        ++states;
        return true;
    }

    std::uint64_t runs = 0, states = 0;

private:
    std::string state(Clock t, int kind, std::uint8_t drawnNow, const Options& options, const teaching::Judge& judge,
                      const Watch& watch) {
        const zolt::RunState& s = zolt::runState;
        std::string out;
        put(out, t);
        put(out, static_cast<std::uint8_t>(kind));
        put(out, drawnNow);
        for (zolt::ThreadId id = zolt::kFirstWorker; id <= zolt::kLastWorker; ++id) {
            put(out, s.threadState[id].load());
            put(out, s.quantum[zolt::quantumSlot(id)].load());
        }
        put(out, s.textCount.load());
        put(out, s.squareCount.load());
        put(out, s.currentWorker.load());
        put(out, s.quitRequested.load());
        // The releases still to come, as time from now.
        for (const ScanByte& b : options.scanBytes)
            if (b.time > t) {
                put(out, b.time - t);
                put(out, b.byte);
            }
        watch.append(out);
        if (const auto memory = judge.memory()) out += *memory;
        return out;
    }

    struct Hash {
        std::size_t a;
        std::uint64_t b;
        bool operator==(const Hash&) const = default;
    };
    struct HashOf {
        std::size_t operator()(const Hash& h) const { return h.a; }
    };
    static std::uint64_t fnv(const std::string& s) {
        std::uint64_t h = 14695981039346656037ull;
        for (const char c : s) h = (h ^ static_cast<unsigned char>(c)) * 1099511628211ull;
        return h;
    }

    const teaching::Challenge& challenge_;
    std::uint64_t seed_;
    const std::vector<std::string>& args_;
    long long until_;
    std::unordered_map<Hash, std::vector<std::pair<std::uint16_t, std::uint16_t>>, HashOf> seen_;
};

teaching::Solution solutionOf(const teaching::Challenge& c, std::uint64_t seed, const Node& node) {
    teaching::Solution s{c.id, seed, {}, node.draws};
    for (const Press& p : node.presses) s.keys.push_back(secondsText(p.time) + ":" + std::string(platform::keys::nameOf(p.code)));
    return s;
}

}  // namespace

std::span<const std::uint8_t> keys() { return kKeys; }

std::string secondsText(std::int64_t clock) {
    char text[64];
    for (int decimals = 0;; ++decimals) {
        std::snprintf(text, sizeof text, "%.*f", decimals, toSeconds(clock));
        if (fromSeconds(std::strtod(text, nullptr)) == clock || decimals == 12) return text;
    }
}

Result solve(const teaching::Challenge& challenge, std::uint64_t seed, const std::vector<std::string>& args,
             const std::function<void(const Searched&)>& progress) {
    using Steady = std::chrono::steady_clock;
    const auto started = Steady::now();
    auto told = started;
    const teaching::Limits& limits = challenge.limits;
    if (challenge.seed) seed = *challenge.seed;
    Search search(challenge, seed, args);
    Result result;
    const auto searched = [&](std::size_t depth) {
        result.searched = {search.states, search.runs, depth,
                           std::chrono::duration<double>(Steady::now() - started).count()};
        return result.searched;
    };
    // A run that cannot be judged: the replay of the file says why.
    const auto notJudged = [&](const Node& node) {
        teaching::verify(challenge, solutionOf(challenge, seed, node), args);
        throw teaching::NotJudged{"the run broke off"};
    };

    Node root;
    const Replayed first = search.replay(root);
    if (!first.judged) notJudged(root);
    if (first.passed) {
        result.solution = solutionOf(challenge, seed, root);
        searched(0);
        return result;
    }
    std::vector<Node> level;
    if (first.reached && search.fresh(first.state, 0, 0)) level.push_back({{}, {}, first.time, first.workers});
    for (std::size_t depth = 1; !level.empty(); ++depth) {
        std::vector<Node> next;
        for (const Node& node : level) {
            std::vector<Node> children;
            if (node.draws.size() < limits.maxChoices)
                for (const std::uint8_t w : node.workers) {
                    Node child{node.draws, node.presses, 0, {}};
                    child.draws.push_back(w);
                    children.push_back(std::move(child));
                }
            // Keys at one moment in the table's order: any other order
            // leaves the program as it does.
            if (node.presses.size() < limits.maxKeys)
                for (const std::uint8_t code : kKeys) {
                    if (!node.presses.empty() && node.presses.back().time == node.time &&
                        std::find(std::begin(kKeys), std::end(kKeys), node.presses.back().code) >
                            std::find(std::begin(kKeys), std::end(kKeys), code))
                        continue;
                    Node child{node.draws, node.presses, 0, {}};
                    child.presses.push_back({node.time, code});
                    children.push_back(std::move(child));
                }
            for (Node& child : children) {
                const Replayed r = search.replay(child);
                if (!r.judged) notJudged(child);
                if (r.passed) {
                    result.solution = solutionOf(challenge, seed, child);
                    searched(depth);
                    return result;
                }
                if (r.reached && search.fresh(r.state, child.draws.size(), child.presses.size())) {
                    child.time = r.time;
                    child.workers = r.workers;
                    next.push_back(std::move(child));
                }
                if (progress && Steady::now() - told >= std::chrono::seconds(1)) {
                    told = Steady::now();
                    progress(searched(depth));
                }
            }
        }
        level = std::move(next);
        searched(depth);
    }
    return result;
}

}  // namespace sim::solve
