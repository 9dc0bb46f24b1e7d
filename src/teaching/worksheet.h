// A seed's worksheet: questions about the run at chosen moments, and their
// answers taken from the run's record and its screens. The questions come
// from a small generator of their own over the seed, so that asking them
// never touches the run's generator.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "outputs/record/run_model.h"
#include "platform/pc_model.h"

namespace teaching {

enum class Kind : std::uint8_t {
    buffer,   // the items in buffer `subject` (1 or 2)
    state,    // the label in the state field of worker `subject` (0 to 3)
    turns,    // the turns worker `subject` has begun
    quantum,  // the value in the quantum field of worker `subject`
};

struct Question {
    int seconds;  // the screen at this virtual second: after everything stamped then
    Kind kind;
    int subject;
    std::string answer;  // as JSON (a number or a string); empty until answered
};

// The latest second a question asks about.
inline constexpr int kLatestSecond = 120;

// The seed's questions, in time order; the same seed gives the same ones.
std::vector<Question> questions(std::uint64_t seed);

// Whether the answer needs the screen at the question's moment.
inline bool readsScreen(Kind kind) { return kind == Kind::state || kind == Kind::quantum; }

// The label a worker's state field shows: the label at the field's start,
// without its trailing blank, whatever an earlier longer label left behind it.
std::string stateShown(const platform::machine::PageSnapshot& page, int worker);
// The number a worker's quantum field shows.
int quantumShown(const platform::machine::PageSnapshot& page, int worker);

// Collects what the answers from the record need: when each turn began and
// each buffer's counts.
class RecordAnswers final : public record::View {
public:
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
    std::vector<record::Time> begins_[record::kWorkers];
    std::vector<Change> counts_[record::kBuffers];
};

// Fills the answer of a question that the record answers.
void answerFromRecord(Question& q, const RecordAnswers& record);
// Fills the answer of a question that the screen at its moment answers.
void answerFromScreen(Question& q, const platform::machine::PageSnapshot& page);

// {"seed": N, "questions": [...]}, one question a line; with the answers or
// without them.
std::string json(std::uint64_t seed, const std::vector<Question>& questions, bool answers);

}  // namespace teaching
