#include "machines/sim/solve.h"

#include <poll.h>
#include <sched.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unordered_map>

#include "control/program.h"
#include "machines/sim/replay.h"
#include "machines/sim/sim.h"
#include "platform/key_names.h"
#include "platform/record.h"
#include "platform/user_values.h"
#include "state/run_state.h"

namespace sim::solve {
namespace {

using platform::keys::named;

// By worker index, as the keyboard handler takes them.
constexpr std::uint8_t kLower[record::kWorkers] = {named("1"), named("3"), named("5"), named("7")};
constexpr std::uint8_t kRaise[record::kWorkers] = {named("2"), named("4"), named("6"), named("8")};
constexpr std::uint8_t kToggle[record::kWorkers] = {named("P"), named("J"), named("K"), named("L")};
constexpr std::uint8_t kEsc = platform::keys::kEsc;
constexpr std::uint8_t kKeys[] = {kEsc,      kLower[0],  kRaise[0],  kLower[1],  kRaise[1],
                                  kLower[2], kRaise[2],  kLower[3],  kRaise[3],  kToggle[0],
                                  kToggle[1], kToggle[2], kToggle[3]};

// What can be done at a draw's moment, in the order the search tries them
// at one moment: Esc; a worker's quantum lowered to 0 in one go, or raised
// from 0 to 1; a worker stopped or restarted. A turn moves its one item
// with any quantum from 1 to 70 (its pause is longer than 70 ticks) and
// none with 0, so the other quanta make the same run.
enum class Act : std::uint8_t { esc, lower, raise, toggle };
struct Move {
    Act act;
    int worker;
};
constexpr Move kMoves[] = {{Act::esc, 0},    {Act::lower, 0},  {Act::lower, 1},  {Act::lower, 2},  {Act::lower, 3},
                           {Act::raise, 0},  {Act::raise, 1},  {Act::raise, 2},  {Act::raise, 3},  {Act::toggle, 0},
                           {Act::toggle, 1}, {Act::toggle, 2}, {Act::toggle, 3}};
constexpr int kNoMove = -1;

struct Press {
    Clock time;
    std::uint8_t code;
};

struct Hash {
    std::uint64_t a = 0, b = 0;
    bool operator==(const Hash&) const = default;
};
struct HashOf {
    std::size_t operator()(const Hash& h) const { return static_cast<std::size_t>(h.a); }
};

// What a replay found at the draw after its prefix. Plain data: a replay on
// another process hands it over as it is.
struct Replayed {
    bool reached = false;  // the draw after the prefix came
    bool passed = false;
    bool judged = true;    // false: the program did not start or broke off
    bool firstNow = true;  // the first draw at its moment
    bool quitting = false;
    std::uint8_t choices = 0;  // what the draw can take
    std::uint8_t workers[4] = {};
    std::uint8_t quanta[record::kWorkers] = {};
    Clock time = 0;
    Hash state;
};

struct Node {
    std::vector<std::uint8_t> draws;
    std::vector<Press> presses;
    int lastMove = kNoMove;  // the last move made at the node's moment
    Replayed at;
    std::size_t cost() const { return draws.size() + presses.size(); }
};

void put(std::string& out, const void* data, std::size_t n) { out.append(static_cast<const char*>(data), n); }
template <class T>
void put(std::string& out, T value) {
    put(out, &value, sizeof value);
}

Hash hashOf(const std::string& s) {
    // Two different 64-bit hashes: a collision of both in a search of
    // millions of states is beyond all odds.
    std::uint64_t h = 14695981039346656037ull;
    for (const char c : s) h = (h ^ static_cast<unsigned char>(c)) * 1099511628211ull;
    return {std::hash<std::string>{}(s), h};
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

// The processes a batch of replays is shared among: as many as the CPUs
// this process may run on, up to 8.
int processes() {
    cpu_set_t set;
    CPU_ZERO(&set);
    const int cpus = ::sched_getaffinity(0, sizeof set, &set) == 0 ? CPU_COUNT(&set) : 1;
    return std::clamp(cpus, 1, 8);
}

class Search {
public:
    Search(const teaching::Challenge& c, std::uint64_t seed, const std::vector<std::string>& args)
        : challenge_(c), seed_(seed), args_(args), until_(static_cast<long long>(c.limits.seconds)) {}

    Replayed replay(const Node& node) {
        Options options;
        options.args = args_;
        options.seed = seed_;
        options.constants = challenge_.constants;
        options.until = fromSeconds(static_cast<double>(until_));
        options.keepSoundUntil = 0;  // a replay needs none
        // Each key's moment as the solution file gives it.
        for (const Press& p : node.presses)
            pressKey(options, *platform::values::seconds(secondsText(p.time), kLatestSeconds), p.code);

        const std::unique_ptr<teaching::Judge> judge = challenge_.judge();
        teaching::Window window(*judge, until_ * record::kSecond);
        Watch watch(!judge->memory());
        record::RunModel model;
        model.addView(window);
        model.addView(watch);

        Replayed r;
        bool refused = false;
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
                // Never so for a prefix the search makes; a guard against
                // the program's abort.
                if (std::find(draw.workers.begin(), draw.workers.end(), w) == draw.workers.end()) {
                    refused = true;
                    stop();
                }
                drawnNow = static_cast<std::uint8_t>(drawnNow | 1u << (kind + w));
                return w;
            }
            r.reached = true;
            r.time = t;
            r.firstNow = drawnNow == 0;
            r.choices = static_cast<std::uint8_t>(std::min<std::size_t>(draw.workers.size(), 4));
            std::copy_n(draw.workers.begin(), r.choices, r.workers);
            const zolt::RunState& s = zolt::runState;
            for (int w = 0; w < record::kWorkers; ++w) r.quanta[w] = s.quantum[zolt::quantumSlot(zolt::workerThread(w))];
            r.quitting = s.quitRequested || kind != 0;
            r.state = hashOf(state(t, kind, drawnNow, options, *judge, watch));
            window.close(platform::events::now());
            model.finish(platform::events::now());
            r.passed = judge->verdict().passed;
            stop();
        };
        platform::events::recorder = &model;
        const Outcome outcome = run(options, [&] { zolt::runProgram(options.constants); });
        platform::events::recorder = nullptr;
        if (refused) return {};
        if (!outcome.stderrText.empty() || (outcome.exited && outcome.vectorChanges.empty())) r.judged = false;
        if (!r.reached) {
            model.finish(platform::events::now());
            r.passed = judge->verdict().passed;
        }
        return r;
    }

    // Every node's replay, in order; shared among processes when there are
    // enough of them to pay for the processes.
    std::vector<Replayed> replay(const std::vector<Node>& nodes) {
        runs += nodes.size();
        const std::size_t n = std::min<std::size_t>(processes_, nodes.size() / 32);
        std::vector<Replayed> out(nodes.size());
        if (n <= 1 || !shared(nodes, n, out))
            for (std::size_t i = 0; i < nodes.size(); ++i) out[i] = replay(nodes[i]);
        return out;
    }

    // Whether the state is new, or seen only with fewer choices or keys left.
    bool fresh(const Hash& state, std::size_t choices, std::size_t keys) {
        auto& seen = seen_[state];
        for (const auto& [c, k] : seen)
            if (c <= choices && k <= keys) return false;
        seen.emplace_back(static_cast<std::uint16_t>(choices), static_cast<std::uint16_t>(keys));
        if (seen.size() == 1) ++states;
        return true;
    }

    std::uint64_t runs = 0, states = 0;

private:
    // Process k replays nodes k, k + n, k + 2n... and writes what each found
    // to its pipe. False when a process cannot be made or did not finish:
    // the caller replays them all itself.
    bool shared(const std::vector<Node>& nodes, std::size_t n, std::vector<Replayed>& out) {
        std::vector<pid_t> pids;
        std::vector<int> fds;
        bool whole = true;
        std::fflush(nullptr);
        for (std::size_t k = 0; k < n && whole; ++k) {
            int fd[2];
            if (::pipe(fd) != 0) {
                whole = false;
                break;
            }
            const pid_t pid = ::fork();
            if (pid == 0) {
                ::close(fd[0]);
                for (std::size_t i = k; i < nodes.size(); i += n) {
                    const Replayed r = replay(nodes[i]);
                    const char* p = reinterpret_cast<const char*>(&r);
                    for (std::size_t left = sizeof r; left > 0;) {
                        const ssize_t w = ::write(fd[1], p, left);
                        if (w < 0 && errno == EINTR) continue;
                        if (w <= 0) ::_exit(1);
                        p += w;
                        left -= static_cast<std::size_t>(w);
                    }
                }
                ::_exit(0);
            }
            ::close(fd[1]);
            if (pid < 0) {
                ::close(fd[0]);
                whole = false;
                break;
            }
            pids.push_back(pid);
            fds.push_back(fd[0]);
        }
        // Every pipe read as it fills, so that no process waits on a full one.
        std::vector<std::string> got(fds.size());
        std::vector<pollfd> polled;
        for (const int fd : fds) polled.push_back({fd, POLLIN, 0});
        for (std::size_t open = fds.size(); open > 0;) {
            if (::poll(polled.data(), polled.size(), -1) < 0) {
                if (errno == EINTR) continue;
                whole = false;
                break;
            }
            for (std::size_t k = 0; k < polled.size(); ++k) {
                if (polled[k].fd < 0 || !(polled[k].revents & (POLLIN | POLLHUP | POLLERR))) continue;
                char chunk[1 << 14];
                const ssize_t r = ::read(polled[k].fd, chunk, sizeof chunk);
                if (r < 0 && errno == EINTR) continue;
                if (r > 0) {
                    got[k].append(chunk, static_cast<std::size_t>(r));
                    continue;
                }
                if (r < 0) whole = false;
                ::close(polled[k].fd);
                polled[k].fd = -1;
                --open;
            }
        }
        for (const pollfd& p : polled)
            if (p.fd >= 0) ::close(p.fd);
        for (const pid_t pid : pids) {
            int status = 0;
            while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
            }
            whole = whole && WIFEXITED(status) && WEXITSTATUS(status) == 0;
        }
        if (!whole || pids.size() != n) return false;
        for (std::size_t k = 0; k < n; ++k) {
            const std::size_t count = (nodes.size() - k + n - 1) / n;
            if (got[k].size() != count * sizeof(Replayed)) return false;
            for (std::size_t j = 0; j < count; ++j)
                std::memcpy(&out[k + j * n], got[k].data() + j * sizeof(Replayed), sizeof(Replayed));
        }
        return true;
    }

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
        put(out, s.nextInTurn);
        // When the releases still to come fall, from now: a release changes
        // nothing but when a wait for an interrupt ends.
        std::vector<Clock> releases;
        for (const ScanByte& b : options.scanBytes)
            if (b.time > t) releases.push_back(b.time - t);
        std::sort(releases.begin(), releases.end());
        releases.erase(std::unique(releases.begin(), releases.end()), releases.end());
        for (const Clock r : releases) put(out, r);
        watch.append(out);
        if (const auto memory = judge.memory()) out += *memory;
        return out;
    }

    const teaching::Challenge& challenge_;
    std::uint64_t seed_;
    const std::vector<std::string>& args_;
    long long until_;
    std::size_t processes_ = static_cast<std::size_t>(processes());
    std::unordered_map<Hash, std::vector<std::pair<std::uint16_t, std::uint16_t>>, HashOf> seen_;
};

teaching::Solution solutionOf(const teaching::Challenge& c, std::uint64_t seed, const std::string& student,
                              const Node& node) {
    teaching::Solution s{c.id, seed, {}, node.draws};
    s.student = student;
    for (const Press& p : node.presses)
        s.keys.push_back(secondsText(p.time) + ":" + std::string(platform::keys::nameOf(p.code)));
    return s;
}

// The node's children: a draw for each worker its draw can take, and at
// the first draw of a moment, each move (after the moves made at it, in
// their order) that the budget's keys allow.
std::vector<Node> childrenOf(const Node& node, const teaching::Limits& limits) {
    std::vector<Node> out;
    if (node.draws.size() < limits.maxChoices)
        for (std::size_t i = 0; i < node.at.choices; ++i) {
            Node child{node.draws, node.presses, kNoMove, {}};
            child.draws.push_back(node.at.workers[i]);
            out.push_back(std::move(child));
        }
    if (!node.at.firstNow) return out;
    const std::size_t keysLeft = limits.maxKeys - node.presses.size();
    // A key can put the next draw off (a quantum lowered to 0 in the turn it
    // ends makes that turn pause again): the order holds at its own moment.
    const bool sameMoment = !node.presses.empty() && node.presses.back().time == node.at.time;
    for (int m = sameMoment ? std::max(node.lastMove, 0) : 0; m < static_cast<int>(std::size(kMoves)); ++m) {
        const Move move = kMoves[m];
        const int q = node.at.quanta[move.worker];
        std::uint8_t code = 0;
        std::size_t presses = 1;
        switch (move.act) {
            case Act::esc:
                if (node.at.quitting) continue;
                code = kEsc;
                break;
            case Act::lower:
                if (q == 0) continue;
                code = kLower[move.worker];
                presses = static_cast<std::size_t>(q);
                break;
            case Act::raise:
                if (q != 0) continue;
                code = kRaise[move.worker];
                break;
            case Act::toggle: code = kToggle[move.worker]; break;
        }
        if (presses > keysLeft) continue;
        Node child{node.draws, node.presses, m, {}};
        child.presses.insert(child.presses.end(), presses, Press{node.at.time, code});
        out.push_back(std::move(child));
    }
    return out;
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
             const std::function<void(const Searched&)>& progress, const std::string& student) {
    using Steady = std::chrono::steady_clock;
    const auto started = Steady::now();
    auto told = started;
    const teaching::Limits& limits = challenge.limits;
    if (challenge.seed) seed = *challenge.seed;
    if (challenge.perStudent) seed = teaching::studentSeed(challenge.id, student);
    Search search(challenge, seed, args);
    Result result;
    std::size_t depth = 0;
    const auto searched = [&] {
        result.searched = {search.states, search.runs, depth,
                           std::chrono::duration<double>(Steady::now() - started).count()};
        return result.searched;
    };
    const auto tell = [&] {
        if (progress && Steady::now() - told >= std::chrono::seconds(1)) {
            told = Steady::now();
            progress(searched());
        }
    };
    // A run that cannot be judged: the replay of its file says why.
    const auto notJudged = [&](const Node& node) {
        sim::replay(challenge, solutionOf(challenge, seed, student, node), args);
        throw sim::NotJudged{"the run broke off"};
    };

    // The nodes by their cost, choices and keys together: a move of many
    // presses goes that many buckets on, so the first pass taken out of
    // the lowest bucket is a shortest solution.
    std::vector<std::vector<Node>> buckets(limits.maxChoices + limits.maxKeys + 1);
    std::vector<std::optional<Node>> passes(buckets.size());  // the first of each cost
    const auto passed = [&](const Node& node) {
        result.solution = solutionOf(challenge, seed, student, node);
        searched();
        return result;
    };
    Node root;
    root.at = search.replay(std::vector<Node>{root}).front();
    if (!root.at.judged) notJudged(root);
    if (root.at.passed) return passed(root);
    if (root.at.reached && search.fresh(root.at.state, 0, 0)) buckets[0].push_back(root);
    for (std::size_t cost = 0; cost < buckets.size(); ++cost) {
        if (passes[cost]) return passed(*passes[cost]);
        std::vector<Node> level = std::move(buckets[cost]);
        // In pieces, so that a pass one step on ends the search soon.
        constexpr std::size_t kPiece = 4096;
        for (std::size_t from = 0; from < level.size(); from += kPiece) {
            std::vector<Node> children;
            for (std::size_t i = from; i < std::min(level.size(), from + kPiece); ++i)
                for (Node& child : childrenOf(level[i], limits)) children.push_back(std::move(child));
            const std::vector<Replayed> replayed = search.replay(children);
            for (std::size_t i = 0; i < children.size(); ++i) {
                Node& child = children[i];
                child.at = replayed[i];
                depth = std::max(depth, child.cost());
                if (!child.at.judged) notJudged(child);
                if (child.at.passed) {
                    // Nothing cheaper is left once the next cost has one.
                    if (child.cost() == cost + 1 && !passes[cost + 1]) return passed(child);
                    if (!passes[child.cost()]) passes[child.cost()] = child;
                    continue;
                }
                if (child.at.reached && search.fresh(child.at.state, child.draws.size(), child.presses.size()))
                    buckets[child.cost()].push_back(std::move(child));
            }
            tell();
        }
    }
    searched();
    return result;
}

}  // namespace sim::solve
