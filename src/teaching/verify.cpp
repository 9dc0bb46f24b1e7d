// A solution's replay: the program on the virtual-time machine with the
// solution's seed, keys and draws, its record seen by the challenge's judge
// through a window that closes when the draws run out.
#include <algorithm>
#include <optional>
#include <string_view>

#include "control/program.h"
#include "machines/sim/cli.h"
#include "platform/record.h"
#include "teaching/challenges.h"

namespace teaching {
namespace {

// The program's first line of output, as zolt-sim shows its output.
std::string firstLine(const std::string& bytes) {
    for (std::size_t from = 0; from < bytes.size();) {
        const std::size_t end = std::min(bytes.find('\n', from), bytes.size());
        if (end > from) return sim::shownOutput(std::string_view(bytes).substr(from, end - from));
        from = end + 1;
    }
    return "no message";
}

// The program hooks its handlers as the last step of its start-up: a run that
// ended before it did never started, whatever the program said; a run-time
// error report means a run broken off by the file, not one to judge.
void notJudged(const sim::Outcome& outcome, const std::vector<std::string>& args) {
    const bool hooked = !outcome.vectorChanges.empty();
    if (outcome.exited && !hooked) {
        std::string with;
        for (const std::string& a : args) with += " " + sim::quoted(a);
        throw NotJudged{"the program did not start with" + with + ": " + firstLine(outcome.stdoutBytes)};
    }
    if (!outcome.stderrText.empty())
        throw NotJudged{"the run broke off: " + outcome.stderrText.substr(0, outcome.stderrText.find('\n'))};
}

}  // namespace

Verdict verify(const Challenge& challenge, const Solution& solution, const std::vector<std::string>& args) {
    const Limits& limits = challenge.limits;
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
    Window window(*judge, static_cast<record::Time>(limits.seconds) * record::kSecond);
    record::RunModel model;
    model.addView(window);
    std::optional<Verdict> refused;
    sim::Options& options = settings.options;
    options.choose = [&](const platform::machine::Draw& draw) -> std::optional<std::uint8_t> {
        if (draw.place > solution.draws.size()) {
            window.close(platform::events::now());
            return std::nullopt;
        }
        const std::uint8_t worker = solution.draws[draw.place - 1];
        if (std::find(draw.workers.begin(), draw.workers.end(), worker) == draw.workers.end()) {
            if (!refused) refused = refusedChoice(draw.place, worker);
            window.close(platform::events::now());
            return std::nullopt;
        }
        return worker;
    };
    platform::events::recorder = &model;
    const sim::Outcome outcome = sim::run(options, [] { zolt::runProgram(); });
    platform::events::recorder = nullptr;
    // The budget is judged too only on a run that started.
    notJudged(outcome, args);
    if (auto over = overBudget(challenge, solution.seed, solution.draws.size(), solution.keys.size(), solution.student))
        return *over;
    model.finish(platform::events::now());
    // A pass holds for the rest of the run: an entry its draw could not take
    // after the goal was reached is not judged.
    const Verdict verdict = judge->verdict();
    if (refused && !verdict.passed) return *refused;
    return verdict;
}

}  // namespace teaching
