// A seed's worksheet: questions about the run at chosen moments, and their
// answers taken from the run's record and its screens. The page asks each
// question at its own moment, before the one it is about, and the screen it
// stands at then does not already show the answer: the questions are picked
// on a preview of the run (the seed with its scripted keys), with a small
// generator of their own over the seed, so that asking them never touches
// the run's generator. A teacher's question set takes their place with the
// same answers and grading.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "outputs/record/run_model.h"
#include "platform/pc_model.h"
#include "state/constants.h"
#include "teaching/languages.h"

namespace teaching {

enum class Kind : std::uint8_t {
    buffer,   // the items in buffer `subject` (1 or 2)
    state,    // the label in the state field of worker `subject` (0 to 3)
    turns,    // the turns worker `subject` has begun
    quantum,  // the value in the quantum field of worker `subject`
};
inline constexpr int kKinds = 4;
inline constexpr const char* kKindNames[kKinds] = {"buffer", "state", "turns", "quantum"};

// The buffers (1, 2) or the workers (0 to 3) a question of the kind is about.
inline int firstSubject(Kind kind) { return kind == Kind::buffer ? 1 : 0; }
inline int lastSubject(Kind kind) { return kind == Kind::buffer ? record::kBuffers : record::kWorkers - 1; }

struct Question {
    int asked;    // the page asks it standing at this second, the screen as it is then
    int seconds;  // about the screen at this virtual second: after everything stamped then
    Kind kind;
    int subject;
    Texts text;  // a teacher's wording in each language; empty: the worksheet's own
    std::string answer;  // as JSON (a number or a string); empty until answered
};

// The latest second a generated question asks about, and how long before
// its moment it is asked.
inline constexpr int kLatestSecond = 120;
inline constexpr int kAskAhead = 5;
// The moment a question about `seconds` is asked when nothing else says:
// kAskAhead before it, but not before the moment of the question before it
// (`previous`), whose answer the page shows first.
inline int askedFor(int seconds, int previous) {
    const int ahead = seconds - kAskAhead;
    return ahead > previous ? ahead : previous;
}

// The labels a state field shows, without their trailing blanks.
inline constexpr const char* kStateLabels[] = {"Не запущен", "Активен", "Ожидание", "Остановлен", "Время вышло"};

// Whether the answer needs the screen at the question's moment.
inline bool readsScreen(Kind kind) { return kind == Kind::state || kind == Kind::quantum; }

// The label a worker's state field shows: the label at the field's start,
// without its trailing blank, whatever an earlier longer label left behind it.
std::string stateShown(const platform::machine::PageSnapshot& page, int worker);
// The number a worker's quantum field shows.
int quantumShown(const platform::machine::PageSnapshot& page, int worker);

// Collects what the answers from the record need: when each turn began and
// each buffer's counts, up to the latest second asked about.
class RecordAnswers final : public record::View {
public:
    explicit RecordAnswers(int latestSecond = kLatestSecond) : latest_(latestSecond) {}
    void turn(const record::Turn& turn) override;
    void buffer(std::uint8_t buffer, std::uint16_t count, record::Time time) override;
    // Turns the worker (0 to 3) began at or before `seconds`.
    int turnsBegun(int worker, int seconds) const;
    // The buffer's count (1 or 2) on the screen at `seconds`.
    int count(int buffer, int seconds) const;

private:
    struct Change {
        record::Time time;
        int count;
    };
    int latest_;
    std::vector<record::Time> begins_[record::kWorkers];
    std::vector<Change> counts_[record::kBuffers];
};

// Fills the answer of a question that the record answers.
void answerFromRecord(Question& q, const RecordAnswers& record);
// Fills the answer of a question that the screen at its moment answers.
void answerFromScreen(Question& q, const platform::machine::PageSnapshot& page);

// A run seen at every whole second up to kLatestSecond, as the page would
// show it: what the generator picks its questions on.
class Preview {
public:
    // Add to the run's record.
    RecordAnswers& record() { return record_; }
    // The screen at `second` (0 to kLatestSecond); seconds never looked at
    // (the run ended before them) keep the last screen seen.
    void look(int second, const platform::machine::PageSnapshot& page);
    // The answer a question of this kind and subject has at `second`.
    std::string answer(Kind kind, int subject, int second) const;
    // Whether the quantum shown of some worker changed during the preview.
    bool quantumChanged() const;

private:
    struct Fields {
        std::array<std::string, record::kWorkers> state;
        std::array<int, record::kWorkers> quantum{};
        bool seen = false;
    };
    const Fields& at(int second) const;
    RecordAnswers record_;
    std::array<Fields, kLatestSecond + 1> seconds_{};
};

// The seed's questions on its preview, in time order, each asked kAskAhead
// seconds before its moment and after the one before it; the same seed and
// preview give the same ones.
std::vector<Question> questions(std::uint64_t seed, const Preview& preview);

// The question's text in a language: the teacher's wording, else
// the worksheet's own.
std::string questionText(const Question& q, Lang lang);

// {"seed": N, "questions": [...]}, one question a line; with the answers or
// without them. A set's id, if it has one, comes first.
// A variant's worksheet names it: "variant": {"pause": 200, ...} after the seed.
std::string json(std::uint64_t seed, const std::vector<Question>& questions, bool answers, const std::string& id = {},
                 const zolt::Constants& constants = zolt::kAsWritten);
// The same with the seed as JSON text (a number, "any" or "per-student").
std::string jsonWithSeed(const std::string& seed, const std::vector<Question>& questions, bool answers,
                         const std::string& id = {}, const zolt::Constants& constants = zolt::kAsWritten);

}  // namespace teaching
