// The judge sees the run through a window that closes when the solution's
// draws run out.
#include "machines/sim/replay.h"

#include <algorithm>
#include <optional>
#include <string_view>

#include "control/program.h"
#include "machines/sim/cli.h"
#include "machines/sim/sim.h"
#include "platform/record.h"
#include "platform/visible_text.h"

namespace sim {
namespace {

// The program's first line of output, as zolt-sim shows its output.
std::string firstLine(const std::string& bytes) {
    for (std::size_t from = 0; from < bytes.size();) {
        const std::size_t end = std::min(bytes.find('\n', from), bytes.size());
        if (end > from) return shownOutput(std::string_view(bytes).substr(from, end - from));
        from = end + 1;
    }
    return "no message";
}

}  // namespace

// The program hooks its handlers as the last step of its start-up: a run that
// ended before it did never started, whatever the program said; a run-time
// error report means a run broken off by the file, not one to judge.
void throwIfNotJudged(const Outcome& outcome, const std::vector<std::string>& args) {
    const bool hooked = !outcome.vectorChanges.empty();
    if (outcome.exited && !hooked) {
        std::string with;
        for (const std::string& a : args) with += " " + platform::quoted(a);
        throw NotJudged{"the program did not start with" + with + ": " + firstLine(outcome.stdoutBytes)};
    }
    if (!outcome.stderrText.empty())
        throw NotJudged{"the run broke off: " + outcome.stderrText.substr(0, outcome.stderrText.find('\n'))};
}

teaching::Verdict replay(const teaching::Challenge& challenge, const teaching::Solution& solution,
                         const std::vector<std::string>& args) {
    const teaching::Limits& limits = challenge.limits;
    Options options;
    options.seed = solution.seed;
    options.constants = challenge.constants;
    // The run goes on to the whole second of the time limit, as the window does.
    options.until = fromSeconds(static_cast<double>(static_cast<long long>(limits.seconds)));
    options.args = args;
    try {
        for (const std::string& key : solution.keys) cli::addKey(options, key);
    } catch (const cli::UsageError& e) {
        throw teaching::NotASolution{"a key of the solution: " + e.message};
    }

    const std::unique_ptr<teaching::Judge> judge = challenge.judge();
    teaching::Window window(*judge, static_cast<record::Time>(limits.seconds) * record::kSecond);
    record::RunModel model;
    model.addView(window);
    std::optional<teaching::Verdict> refused;
    options.choose = [&](const platform::machine::Draw& draw) -> std::optional<std::uint8_t> {
        if (draw.place > solution.draws.size()) {
            window.close(platform::events::now());
            return std::nullopt;
        }
        const std::uint8_t worker = solution.draws[draw.place - 1];
        if (std::find(draw.workers.begin(), draw.workers.end(), worker) == draw.workers.end()) {
            if (!refused) refused = teaching::refusedChoice(draw.place, worker);
            window.close(platform::events::now());
            return std::nullopt;
        }
        return worker;
    };
    platform::events::recorder = &model;
    const Outcome outcome = run(options, [&] { zolt::runProgram(options.constants); });
    platform::events::recorder = nullptr;
    // The budget is judged too only on a run that started.
    throwIfNotJudged(outcome, args);
    if (auto over = teaching::overBudget(challenge, solution.seed, solution.draws.size(), solution.keys.size(),
                                         solution.student))
        return *over;
    model.finish(platform::events::now());
    // A pass holds for the rest of the run: an entry its draw could not take
    // after the goal was reached is not judged.
    const teaching::Verdict verdict = judge->verdict();
    if (refused && !verdict.passed) return *refused;
    return verdict;
}

}  // namespace sim
