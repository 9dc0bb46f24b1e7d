// A solution's replay: the program on the virtual-time machine with the
// solution's seed, keys and draws, its record seen by the challenge's judge
// through a window that closes when the draws run out.
#include <algorithm>

#include "control/program.h"
#include "machines/sim/cli.h"
#include "platform/record.h"
#include "teaching/challenges.h"

namespace teaching {
namespace {

using record::Activity;
using record::Time;

// Passes the record on up to `limit`, and until closed.
class Window final : public record::View {
public:
    Window(Judge& judge, Time limit) : judge_(judge), limit_(limit) {}
    void close(Time time) {
        if (!closed_) limit_ = std::min(limit_, time);
        closed_ = true;
    }
    void turn(const record::Turn& t) override {
        if (open(t.end)) judge_.turn(t);
    }
    void activity(std::uint8_t w, Activity a, Time t) override {
        if (open(t)) judge_.activity(w, a, t);
    }
    void buffer(std::uint8_t b, std::uint16_t c, Time t) override {
        if (open(t)) judge_.buffer(b, c, t);
    }
    void key(std::uint8_t s, Time t) override {
        if (open(t)) judge_.key(s, t);
    }
    void drain(Time t) override {
        if (open(t)) judge_.drain(t);
    }
    void end(int code, Time t) override {
        if (open(t)) judge_.end(code, t);
    }
    void choice(std::uint8_t w, std::uint32_t p, Time t) override {
        if (open(t)) judge_.choice(w, p, t);
    }
    void finish(Time t) override { judge_.finish(std::min(t, limit_)); }

private:
    bool open(Time t) const { return !closed_ && t <= limit_; }
    Judge& judge_;
    Time limit_;
    bool closed_ = false;
};

}  // namespace

Verdict verify(const Challenge& challenge, const Solution& solution, const std::vector<std::string>& args) {
    const Limits& limits = challenge.limits;
    if (challenge.seed && solution.seed != *challenge.seed)
        return {false, "the challenge is played with seed " + std::to_string(*challenge.seed) + ", the solution has " +
                           std::to_string(solution.seed)};
    if (solution.draws.size() > limits.maxChoices)
        return {false, std::to_string(solution.draws.size()) + " choices, over the budget of " +
                           std::to_string(limits.maxChoices)};
    if (solution.keys.size() > limits.maxKeys)
        return {false, std::to_string(solution.keys.size()) + " keys, over the budget of " +
                           std::to_string(limits.maxKeys)};

    // The keys as zolt-sim's own --key reads them.
    std::vector<std::string> line = {"--seed", std::to_string(solution.seed), "--until",
                                     std::to_string(static_cast<long long>(limits.seconds))};
    for (const std::string& key : solution.keys) {
        line.push_back("--key");
        line.push_back(key);
    }
    line.push_back("--");
    line.insert(line.end(), args.begin(), args.end());
    sim::cli::CommandLine settings;
    try {
        sim::cli::parse(line, settings);
    } catch (const sim::cli::UsageError& e) {
        throw NotASolution{"a key of the solution: " + e.message};
    }

    const std::unique_ptr<Judge> judge = challenge.judge();
    Window window(*judge, static_cast<Time>(limits.seconds) * record::kSecond);
    record::RunModel model;
    model.addView(window);
    std::string refused;
    sim::Options& options = settings.options;
    options.choose = [&](const platform::machine::Draw& draw) -> std::optional<std::uint8_t> {
        if (draw.place > solution.draws.size()) {
            window.close(platform::events::now());
            return std::nullopt;
        }
        const std::uint8_t worker = solution.draws[draw.place - 1];
        if (std::find(draw.workers.begin(), draw.workers.end(), worker) == draw.workers.end()) {
            if (refused.empty())
                refused = "choice " + std::to_string(draw.place) + " (" + std::to_string(worker) +
                          ") cannot be taken in the drain, which takes 1 or 3";
            window.close(platform::events::now());
            return std::nullopt;
        }
        return worker;
    };
    platform::events::recorder = &model;
    sim::run(options, [] { zolt::runProgram(); });
    platform::events::recorder = nullptr;
    model.finish(platform::events::now());
    if (!refused.empty()) return {false, refused};
    return judge->verdict();
}

}  // namespace teaching
