// A solution's replay: the program on the virtual-time machine with the
// solution's seed, keys and draws, its record seen by the challenge's judge
// through a window that closes when the draws run out.
#include <algorithm>

#include "control/program.h"
#include "machines/sim/cli.h"
#include "platform/record.h"
#include "teaching/challenges.h"

namespace teaching {

Verdict verify(const Challenge& challenge, const Solution& solution, const std::vector<std::string>& args) {
    const Limits& limits = challenge.limits;
    // Costs are checked before anything is built or run: a solution over the challenge's budget
    // gets its verdict without a replay.
    if (auto over = overBudget(challenge, solution.seed, solution.draws.size(), solution.keys.size())) return *over;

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
        // A bad key is the solution's fault, so the parser's usage error becomes the same
        // exception that parseSolution() throws for a malformed file.
        throw NotASolution{"a key of the solution: " + e.message};
    }

    // Declared before the window, which is given a reference to it, so that the judge is destroyed
    // after the window.
    const std::unique_ptr<Judge> judge = challenge.judge();
    Window window(*judge, static_cast<record::Time>(limits.seconds) * record::kSecond);
    record::RunModel model;
    model.addView(window);
    std::string refused;
    sim::Options& options = settings.options;
    // Places count from 1: with three draws, places 1 to 3 read indices 0 to 2, and place 4 closes
    // the window at the current time and makes no choice. The lambda captures locals by reference,
    // so it must not be called after this function returns.
    options.choose = [&](const platform::machine::Draw& draw) -> std::optional<std::uint8_t> {
        if (draw.place > solution.draws.size()) {
            window.close(platform::events::now());
            return std::nullopt;
        }
        const std::uint8_t worker = solution.draws[draw.place - 1];
        if (std::find(draw.workers.begin(), draw.workers.end(), worker) == draw.workers.end()) {
            // Keeps the first refusal only; later ones would describe a run that has already left
            // the solution.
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
    // The recorder points at a local model, so it is cleared before that model goes out of scope.
    platform::events::recorder = nullptr;
    model.finish(platform::events::now());
    // A refused choice outranks whatever the judge concluded from the part it saw.
    if (!refused.empty()) return {false, refused};
    return judge->verdict();
}

}  // namespace teaching
