// The judge sees the run through a window that closes when the solution's
// draws run out.
#include "machines/sim/replay.h"

#include <algorithm>
#include <optional>
#include <string_view>

#include "control/program.h"
#include "machines/sim/cli.h"
#include "machines/sim/preview.h"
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
        // Once the window is closed, or the pass can no longer be undone,
        // the judge sees nothing that matters: the run stops there rather
        // than going on to the time limit.
        if (draw.place > solution.draws.size() || judge->passedAt() >= 0) {
            window.close(platform::events::now());
            stop();
        }
        const std::uint8_t worker = solution.draws[draw.place - 1];
        if (std::find(draw.workers.begin(), draw.workers.end(), worker) == draw.workers.end()) {
            if (!refused) refused = teaching::refusedChoice(draw.place, worker);
            window.close(platform::events::now());
            stop();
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

void checkStarts(const std::vector<std::string>& args) {
    Options options;
    options.args = args;
    // The start-up is over well within a second; the run needs no more.
    options.until = fromSeconds(1);
    options.keepSoundUntil = 0;
    throwIfNotJudged(run(options, [] { zolt::runProgram(); }), args);
}

namespace {

// The moment the program ended, if it did.
class EndSeen final : public record::View {
public:
    void end(int, record::Time t) override { at = t; }
    record::Time at = -1;
};

}  // namespace

bool answerRun(const teaching::AnswerFile& file, const teaching::QuestionSet* set,
               const std::vector<std::string>& args, std::vector<teaching::Question>& answered, std::string& fault) {
    Options options, picking;
    options.seed = file.seed;
    options.constants = file.constants;
    options.args = args;
    options.keepSoundUntil = 0;
    try {
        for (std::size_t i = 0; i < file.keys.size(); ++i) {
            if (i == file.picked) picking = options;
            cli::addKey(options, file.keys[i]);
        }
    } catch (const cli::UsageError& e) {
        fault = "a key of the file: " + e.message;
        return false;
    }
    if (file.picked == file.keys.size()) picking = options;
    EndSeen end;
    const auto keep = [&](std::vector<teaching::Question> qs) {
        answered.clear();
        for (teaching::Question& q : qs)
            if (end.at < 0 || static_cast<record::Time>(q.seconds) * record::kSecond <= end.at)
                answered.push_back(std::move(q));
        return true;
    };
    // The seed's own questions without draws by hand or keys pressed later:
    // the preview is that very run, and its answers are the run's.
    if (!set && file.draws.empty() && file.picked == file.keys.size()) {
        const auto seen = std::make_unique<teaching::Preview>();
        preview(options, *seen, &end);
        std::vector<teaching::Question> qs = teaching::questions(file.seed, *seen);
        for (teaching::Question& q : qs) q.answer = seen->answer(q.kind, q.subject, q.seconds);
        return keep(std::move(qs));
    }
    std::vector<teaching::Question> qs = set ? set->questions : previewedQuestions(picking);
    const int latest = teaching::latestSecond(qs);
    options.until = fromSeconds(latest);
    for (teaching::Question& q : qs)
        if (teaching::readsScreen(q.kind))
            options.probes.push_back({fromSeconds(q.seconds), [&q] {
                                          teaching::answerFromScreen(q, platform::machine::snapshotPage());
                                      }});
    bool refused = false;
    options.choose = [&](const platform::machine::Draw& draw) -> std::optional<std::uint8_t> {
        if (draw.place > file.draws.size()) return std::nullopt;
        const std::uint8_t worker = file.draws[draw.place - 1];
        if (std::find(draw.workers.begin(), draw.workers.end(), worker) != draw.workers.end()) return worker;
        fault = "draw " + std::to_string(draw.place) + " (" + std::to_string(worker) + ") of the file cannot be taken";
        refused = true;
        stop();
    };
    teaching::RecordAnswers record(latest);
    record::RunModel model;
    model.addView(record);
    model.addView(end);
    platform::events::recorder = &model;
    const Outcome outcome = run(options, [&] { zolt::runProgram(options.constants); });
    platform::events::recorder = nullptr;
    throwIfNotJudged(outcome, args);
    if (refused) return false;
    model.finish(platform::events::now());
    for (teaching::Question& q : qs) teaching::answerFromRecord(q, record);
    return keep(std::move(qs));
}

}  // namespace sim
