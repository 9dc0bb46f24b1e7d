/*
 * Holds the table of challenges and gives the verdicts that need no run, with each reason in
 * Russian and English. The table is built on first use from the built-in files and grows through
 * addChallenge(), which reads a file against the ids already there; lookups hand out pointers into
 * it, good until the next addition. For a run, a Window stands between the record and the judge:
 * it passes events on until it is closed or the limit is past, then finishes the judge no later
 * than that limit.
 */
#include "teaching/challenges.h"

#include <algorithm>
#include <cstdio>

#include "outputs/record/text.h"
#include "teaching/builtin_challenges.h"
#include "teaching/goal.h"
#include "teaching/words.h"

namespace teaching {
namespace {

using record::Activity;
using record::Time;
using words::en;
using words::ru;

// The words of the reasons, in both languages. Workers are named as the
// screen names them, in Russian inside «», and in English as the goals do.
constexpr const char* kWorkersEn[record::kWorkers] = {"producer 1", "consumer 1", "producer 2", "consumer 2"};
std::string workerRu(int index) { return std::string("«") + zolt::kWorkerNames[index] + "»"; }
std::string workerEn(int index) { return kWorkersEn[index]; }

Verdict judged(bool passed, std::string whyRu, std::string whyEn) {
    Verdict v{passed, {}};
    v.why[kRu] = std::move(whyRu);
    v.why[kEn] = std::move(whyEn);
    return v;
}

// The built-in challenges, then the teacher's.
std::vector<Challenge>& table() {
    // Built at the first call and kept for the rest of the program, so no other static object has
    // to be set up before it.
    static std::vector<Challenge> all = [] {
        std::vector<Challenge> builtIn;
        // Read without takenId, which would call table() again while this static is still being
        // built.
        for (const std::string_view file : kBuiltInChallenges) builtIn.push_back(*readChallenge(file).challenge);
        return builtIn;
    }();
    return all;
}

bool takenId(std::string_view id) { return findChallenge(id) != nullptr; }

}  // namespace

std::unique_ptr<Judge> Challenge::judge() const { return goal::judge(formula, keys); }

std::string addChallenge(std::string_view json) {
    ChallengeFile file = readChallenge(json, takenId);
    // The fault is empty exactly when there is a challenge, so returning it afterwards also
    // reports success.
    if (file.challenge) table().emplace_back(std::move(*file.challenge));
    return file.fault;
}

std::string challengeFault(std::string_view json) { return readChallenge(json, takenId).fault; }

void Window::close(Time time) {
    // The first close counts: with a limit of 60, close(40) makes it 40, and a later close(30)
    // changes nothing. Once closed, events are dropped even if their time is within the limit.
    if (!closed_) limit_ = std::min(limit_, time);
    closed_ = true;
}
void Window::turn(const record::Turn& t) {
    // A turn is judged by its end, so one that begins within the limit and ends after it is not
    // shown at all.
    if (open(t.end)) judge_.turn(t);
}
void Window::activity(std::uint8_t w, Activity a, Time t) {
    if (open(t)) judge_.activity(w, a, t);
}
void Window::buffer(std::uint8_t b, std::uint16_t c, Time t) {
    if (open(t)) judge_.buffer(b, c, t);
}
void Window::key(std::uint8_t s, Time t) {
    if (open(t)) judge_.key(s, t);
}
void Window::drain(Time t) {
    if (open(t)) judge_.drain(t);
}
void Window::end(int code, Time t) {
    if (open(t)) judge_.end(code, t);
}
void Window::choice(std::uint8_t w, std::uint32_t p, Time t) {
    if (open(t)) judge_.choice(w, p, t);
}
void Window::label(std::uint8_t w, record::Label l, Time t) {
    if (open(t)) judge_.label(w, l, t);
}
void Window::value(int field, int v, Time t) {
    if (open(t)) judge_.value(field, v, t);
}
// Passed on even when closed, because the judge gives its verdict after finish(). The time is held
// to the limit: a run ending at 90 with a limit of 60 finishes at 60.
void Window::finish(Time t) { judge_.finish(std::min(t, limit_)); }

std::optional<Verdict> overBudget(const Challenge& challenge, std::uint64_t seed, std::size_t choices,
                                  std::size_t keys, std::string_view student) {
    const Limits& limits = challenge.limits;
    // Checks the seed first, then choices, then keys, and tells the first fault. std::nullopt
    // means that the solution is within the budget and may be run.
    if (challenge.perStudent && student.empty())
        return judged(false, "задача решается с зерном каждого ученика, а в решении не указан ученик",
                      "the challenge is played with each student's own seed, and the solution names no student");
    if (challenge.perStudent && seed != studentSeed(challenge.id, student)) {
        const std::string own = std::to_string(studentSeed(challenge.id, student)), has = std::to_string(seed);
        const std::string who = std::string(student);
        return judged(false, "задача решается с зерном каждого ученика: у «" + who + "» это " + own +
                                 ", а у решения зерно " + has,
                      "the challenge is played with each student's own seed: " + who + "'s is " + own +
                          ", the solution has " + has);
    }
    // The file's reader sets either a fixed seed or perStudent, so this check and the one above do
    // not both apply to a challenge it made.
    if (challenge.seed && seed != *challenge.seed)
        return judged(false,
                       "задача решается с зерном " + std::to_string(*challenge.seed) + ", а у решения зерно " +
                           std::to_string(seed),
                       "the challenge is played with seed " + std::to_string(*challenge.seed) +
                           ", the solution has " + std::to_string(seed));
    // Russian needs three forms of the noun (1 выбор, 2 выбора, 5 выборов) and English two, so the
    // caller passes them all.
    const auto over = [](std::size_t n, std::size_t budget, const char* one, const char* few, const char* many,
                         const char* oneEn, const char* otherEn) {
        const auto count = static_cast<long long>(n), most = static_cast<long long>(budget);
        return judged(false, ru(count, one, few, many) + ", а бюджет — " + ru(most, one, few, many),
                       en(count, oneEn, otherEn) + ", over the budget of " + std::to_string(most));
    };
    // Using the budget up exactly is allowed: with 3 choices, 3 pass and 4 do not.
    if (choices > limits.maxChoices)
        return over(choices, limits.maxChoices, "выбор", "выбора", "выборов", "choice", "choices");
    if (keys > limits.maxKeys) return over(keys, limits.maxKeys, "клавиша", "клавиши", "клавиш", "key", "keys");
    return std::nullopt;
}

Verdict refusedChoice(std::uint32_t place, std::uint8_t worker) {
    const std::string n = std::to_string(place), w = std::to_string(worker);
    // Keeps the index inside the tables of names; the message still gives the worker's number as
    // it came.
    const int i = worker < record::kWorkers ? worker : 0;
    return judged(false,
                  "выбор " + n + " (" + w + ", поток " + workerRu(i) +
                      ") невозможен при завершении: оно выбирает между потребителями, 1 или 3",
                  "choice " + n + " (" + w + ", " + workerEn(i) + ") cannot be taken in the drain, which takes 1 or 3");
}

std::span<const Challenge> challenges() { return table(); }

const Challenge* findChallenge(std::string_view id) {
    for (const Challenge& c : table())
        if (id == c.id) return &c;
    return nullptr;
}

std::string listing() {
    std::string out;
    for (const Challenge& c : table()) {
        out += c.id;
        for (const std::string& goal : c.goal) out += "\t" + goal;
        out += "\n";
    }
    return out;
}

}  // namespace teaching
