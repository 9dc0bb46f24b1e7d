// The question mode's side in the module: the questions zolt-sim's
// --worksheet asks of the run's seed, answered exactly as it answers them,
// but as the run goes rather than at its end.
#include "machines/web/web_questions.h"

#include <emscripten/emscripten.h>

#include <memory>
#include <string>
#include <vector>

#include "machines/sim/preview.h"
#include "teaching/worksheet.h"

namespace web {
namespace {

constexpr record::Time kNoTurn = -1;

// The turn each worker is in, if any: a turn begun by a moment is in the
// record only once it has ended, and until then the turns begun by that
// moment are not known.
class OpenTurns final : public record::View {
public:
    void activity(std::uint8_t worker, record::Activity a, record::Time t) override {
        begins[record::workerIndex(worker)] = a == record::Activity::inTurn ? t : kNoTurn;
    }
    bool openBy(record::Time t) const {
        for (record::Time b : begins)
            if (b != kNoTurn && b <= t) return true;
        return false;
    }
    record::Time begins[record::kWorkers] = {kNoTurn, kNoTurn, kNoTurn, kNoTurn};
};

struct RunQuestions {
    std::uint64_t seed = 0;
    std::vector<teaching::Question> questions;
    std::vector<char> reached;  // the run has been through the question's moment
    teaching::RecordAnswers record;
    OpenTurns open;
};
std::unique_ptr<RunQuestions> run;
std::string text;  // the last text handed to the page

}  // namespace

void prepareQuestions(sim::Options& options, record::RunModel& model) {
    run = std::make_unique<RunQuestions>();
    run->seed = options.seed;
    run->questions = sim::previewedQuestions(options);
    run->reached.assign(run->questions.size(), 0);
    model.addView(run->record);
    model.addView(run->open);
    for (std::size_t i = 0; i < run->questions.size(); ++i) {
        options.probes.push_back({sim::fromSeconds(run->questions[i].seconds), [i] {
                                      teaching::Question& q = run->questions[i];
                                      if (teaching::readsScreen(q.kind))
                                          teaching::answerFromScreen(q, platform::machine::snapshotPage());
                                      run->reached[i] = 1;
                                  }});
    }
}

}  // namespace web

extern "C" {

// The run's questions as zolt-sim's --worksheet asks them of its seed,
// without the answers ("" before a run). The text holds until the next call.
EMSCRIPTEN_KEEPALIVE const char* zolt_run_questions() {
    web::text = web::run ? teaching::json(web::run->seed, web::run->questions, false) : "";
    return web::text.c_str();
}

// The answer to question i as the worksheet gives it (JSON: a number or a
// string), once the run has shown it; "" until then. A question of turns is
// answered once every turn begun by its moment has ended.
EMSCRIPTEN_KEEPALIVE const char* zolt_question_answer(int i) {
    using namespace web;
    if (!run || i < 0 || static_cast<std::size_t>(i) >= run->questions.size() || !run->reached[i]) return "";
    teaching::Question& q = run->questions[static_cast<std::size_t>(i)];
    if (!teaching::readsScreen(q.kind)) {
        const record::Time at = static_cast<record::Time>(q.seconds) * record::kSecond;
        if (q.kind == teaching::Kind::turns && run->open.openBy(at)) return "";
        teaching::answerFromRecord(q, run->record);
    }
    text = q.answer;
    return text.c_str();
}

}  // extern "C"
