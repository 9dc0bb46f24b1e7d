// Puzzles on the real program: a goal, a budget (choices of the scheduler's
// draw, keys, virtual time) and a judge that watches the run's record. Each
// is a file in the goal language (teaching/goal.h), the built-in ones too. A
// solution is replayed on the virtual-time machine; its verdict covers the
// run up to the end of the turn that follows its last choice, or the time
// limit, whichever comes first.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "outputs/record/run_model.h"
#include "state/constants.h"
#include "teaching/languages.h"
#include "teaching/student_seed.h"

namespace teaching {

struct Verdict {
    bool passed = false;
    // What the record showed, one line in each language, as the goals are.
    Texts why;
};

// Watches one run's record; asked for its verdict after finish(). Before
// finish() its verdict is a pass only where nothing later can undo it, so
// the page may say it before the end.
class Judge : public record::View {
public:
    virtual Verdict verdict() const = 0;
    // The moment from which the pass its verdict gives can no longer be
    // undone (it is told a little later, at the next moment); -1 for none.
    virtual record::Time passedAt() const { return -1; }
    // What a pass on the rest of the run still depends on of the record seen
    // so far, beyond the run's state at this moment: two judges of runs in
    // the same state at the same moment, with equal memories, pass or fail
    // alike whatever follows. The solver drops a run whose state and memory
    // it has seen; std::nullopt (cannot tell) makes it tell every record apart.
    virtual std::optional<std::string> memory() const { return std::nullopt; }
};

struct Limits {
    std::size_t maxChoices;
    std::size_t maxKeys;
    double seconds;  // virtual time the goal must be reached in
};

// The bounds of a challenge file's limits: a virtual day, as long as
// zolt-sim runs by default.
inline constexpr std::size_t kMostChoices = 100000;
inline constexpr std::size_t kMostKeys = 10000;
inline constexpr double kMostSeconds = 86400;

namespace goal {
class Formula;
}

struct Challenge {
    std::string id;
    Texts goal;  // in each language
    Limits limits;
    std::optional<std::uint64_t> seed;  // none: any seed, or each student's (perStudent)
    bool perStudent = false;
    // The make codes of the keys allowed; none: any key.
    std::shared_ptr<const std::vector<std::uint8_t>> keys;
    // The program's constants it is played with: a variant, or the program as written.
    zolt::Constants constants;
    std::string when;  // the goal's formula as written
    std::shared_ptr<const goal::Formula> formula;
    // A fresh judge of the goal, for one run.
    std::unique_ptr<Judge> judge() const;
};

// Not a challenge file: one line, "line L, column C: " and what was expected.
struct NotAChallenge {
    std::string message;
};

// A challenge file read: its challenge, or the fault that keeps it out (a
// NotAChallenge's message).
struct ChallengeFile {
    std::optional<Challenge> challenge;
    std::string fault;
};
// Reads a challenge file (JSON, teaching/challenge_file.cpp). `taken` says
// whether an id is another challenge's.
ChallengeFile readChallenge(std::string_view json, bool (*taken)(std::string_view id) = nullptr);
// The fault of a challenge file as the page and zolt-sim show it; "" for none.
std::string challengeFault(std::string_view json);
// Adds a teacher's challenge to the built-in ones; its fault ("" once added),
// for a taken id too. It may move the challenges: references to them made
// before do not hold.
std::string addChallenge(std::string_view json);

// What a judge is shown of a run: the record up to the time limit, and up to
// where it is closed (the draw after the last choice the budget allows).
class Window final : public record::View {
public:
    Window(Judge& judge, record::Time limit) : judge_(judge), limit_(limit) {}
    void close(record::Time time);
    bool closed() const { return closed_; }
    record::Time limit() const { return limit_; }
    void turn(const record::Turn& t) override;
    void activity(std::uint8_t worker, record::Activity a, record::Time t) override;
    void buffer(std::uint8_t buffer, std::uint16_t count, record::Time t) override;
    void key(std::uint8_t scanCode, record::Time t) override;
    void drain(record::Time t) override;
    void end(int exitCode, record::Time t) override;
    void choice(std::uint8_t worker, std::uint32_t place, record::Time t) override;
    void label(std::uint8_t worker, record::Label label, record::Time t) override;
    void value(int field, int value, record::Time t) override;
    void finish(record::Time t) override;

private:
    bool open(record::Time t) const { return !closed_ && t <= limit_; }
    Judge& judge_;
    record::Time limit_;
    bool closed_ = false;
};


// The budget's own verdicts, before any run: a seed other than the
// challenge's, more choices or keys than it allows.
std::optional<Verdict> overBudget(const Challenge& challenge, std::uint64_t seed, std::size_t choices,
                                  std::size_t keys, std::string_view student = {});

// The verdict on a solution's choice that its draw cannot take: a producer
// in the drain, which draws between the consumers alone.
Verdict refusedChoice(std::uint32_t place, std::uint8_t worker);

// The built-in challenges, then those added.
std::span<const Challenge> challenges();
const Challenge* findChallenge(std::string_view id);
// One line per challenge: id, the Russian goal, the English goal.
std::string listing();

struct Solution {
    std::string challenge;
    std::uint64_t seed = 0;
    std::vector<std::string> keys;   // "T:NAME", as zolt-sim --key takes them
    std::vector<std::uint8_t> draws;  // worker indexes 0-3
    std::string student = {};         // who made it; "" for none
};

// Not a solution: unreadable, not this file's JSON shape, unknown challenge.
struct NotASolution {
    std::string message;
};

// Exactly {"challenge": ID, "seed": N, "keys": [...], "draws": [...],
// "version": 1}, and "student": NAME if any, members in any order, each
// once; throws NotASolution.
Solution parseSolution(std::string_view json);
// The file parseSolution reads, on one line.
std::string solutionJson(const Solution& solution);

}  // namespace teaching
