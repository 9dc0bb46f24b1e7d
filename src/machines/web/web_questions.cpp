// The question mode's side in the module: the questions zolt-sim's
// --worksheet asks of the run (the seed's own, or a teacher's set), answered
// exactly as it answers them, but as the run goes rather than at its end.
#include "machines/web/web_questions.h"

#include <emscripten/emscripten.h>

#include <memory>
#include <string>
#include <vector>

#include "machines/sim/preview.h"
#include "outputs/record/text.h"
#include "teaching/answers.h"
#include "teaching/question_set.h"
#include "teaching/student_seed.h"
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
    explicit RunQuestions(int latest) : record(latest) {}
    std::uint64_t seed = 0;
    std::string id;  // teaching::kOwnQuestions, or the teacher's set's id
    std::vector<teaching::Question> questions;
    std::vector<char> reached;  // the run has been through the question's moment
    std::size_t picked = 0;     // the scan bytes of the run's script the questions were picked with
    teaching::RecordAnswers record;
    OpenTurns open;
};
std::unique_ptr<RunQuestions> run;
std::unique_ptr<teaching::QuestionSet> set;  // a teacher's, for the runs from now on
std::string text;  // the last text handed to the page
// A seek is a new start of the same run: its questions stay those the page
// asks, not those its script (now with the keys typed since) would pick.
bool keep = false;

}  // namespace

void prepareQuestions(sim::Options& options, record::RunModel& model) {
    std::vector<teaching::Question> questions;
    std::string id(teaching::kOwnQuestions);
    std::size_t picked = options.scanBytes.size();
    if (keep && run) {
        questions = std::move(run->questions);
        for (teaching::Question& q : questions) q.answer.clear();
        id = run->id;
        picked = run->picked;
    } else if (set) {
        questions = set->questions;
        id = set->id;
    } else {
        questions = sim::previewedQuestions(options);
    }
    run = std::make_unique<RunQuestions>(teaching::latestSecond(questions));
    run->seed = options.seed;
    run->id = std::move(id);
    run->picked = picked;
    run->questions = std::move(questions);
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

// The run's questions as zolt-sim's --worksheet asks them, without the
// answers ("" before a run); each has the moment it is asked. The text holds
// until the next call.
EMSCRIPTEN_KEEPALIVE const char* zolt_run_questions() {
    web::text = web::run ? teaching::json(web::run->seed, web::run->questions, false) : "";
    return web::text.c_str();
}

// A teacher's question set (its file's text) for the runs from now on, read
// as zolt-sim's --questions reads it; "" for the seed's own questions again.
// Gives the set as {"id": ..., "seed": N, "any" or "per-student",
// "questions": [...]}, its questions as zolt_run_questions will give them,
// or {"fault": LINE} with what is wrong and where, the set before kept. The
// run's seed is the page's to set: the set's own, or zolt_student_seed's.
EMSCRIPTEN_KEEPALIVE const char* zolt_question_set(const char* utf8) {
    using namespace web;
    text.clear();
    if (!*utf8) {
        set.reset();
        return "";
    }
    teaching::QuestionSet read;
    std::string fault;
    if (!teaching::readQuestionSet(utf8, read, fault)) {
        text = "{\"fault\": ";
        record::appendJsonString(text, fault);
        text += "}";
        return text.c_str();
    }
    set = std::make_unique<teaching::QuestionSet>(std::move(read));
    text = teaching::json(*set);
    return text.c_str();
}

// A student's seed as zolt-sim's --student gives it, in decimal digits: of
// `id` (a set's or a challenge's; "" for the seed's own questions) and the
// student's name (UTF-8).
EMSCRIPTEN_KEEPALIVE const char* zolt_student_seed(const char* id, const char* student) {
    web::text = std::to_string(teaching::studentSeed(*id ? id : "questions", student));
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

// What an answer file names as its questions: "questions" for the seed's
// own, or the id of the teacher's set the run asks ("" for a set without).
EMSCRIPTEN_KEEPALIVE const char* zolt_run_questions_id() { return web::run ? web::run->id.c_str() : ""; }

// Whether `given` (UTF-8, as typed) is the answer to question i, by the rule
// zolt-sim --grade grades answer files with: 1 right, 0 wrong, -1 while the
// run has not shown the answer.
EMSCRIPTEN_KEEPALIVE int zolt_answer_right(int i, const char* given) {
    const std::string answer = zolt_question_answer(i);
    if (answer.empty()) return -1;
    return teaching::answerRight(web::run->questions[static_cast<std::size_t>(i)].kind, given, answer) ? 1 : 0;
}

// Whether the next starts keep the run's questions (a seek: 1) or pick them
// afresh (a new run: 0).
EMSCRIPTEN_KEEPALIVE void zolt_questions_kept(int on) { web::keep = on != 0; }
// How many scan bytes of the run's script the questions were picked with:
// the first of those the page scripted, those typed since come after them.
EMSCRIPTEN_KEEPALIVE double zolt_questions_picked() { return web::run ? static_cast<double>(web::run->picked) : 0; }

}  // extern "C"
