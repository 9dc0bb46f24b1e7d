// The challenges for the page: their table as the module has it, and the
// challenge played, judged over the run's record through the same window as
// a replayed solution. The verdict is decided at the draw after the last
// choice of the budget, at the time limit, at the program's end, at once by
// a key over the budget, or as soon as the judge gives a pass.
#include "machines/web/web_challenges.h"

#include <emscripten/emscripten.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "platform/key_names.h"
#include "machines/sim/sim.h"
#include "platform/record.h"
#include "teaching/challenges.h"

extern "C" double zolt_reached();  // web_main.cpp's: in clocks

namespace web::challenge {
namespace {

using record::Time;

// The judge's window, with the keys counted against the budget. The model's
// own finish (the statistics call it) is not passed on: the verdict is
// decided once, here.
class Played final : public record::View {
public:
    Played(const teaching::Challenge& c, std::uint64_t s, std::string name)
        : challenge(c), seed(s), student(std::move(name)), judge(c.judge()), window(*judge, static_cast<Time>(c.limits.seconds) * record::kSecond) {}
    void turn(const record::Turn& t) override {
        window.turn(t);
        passedBy(t.end);
    }
    void activity(std::uint8_t w, record::Activity a, Time t) override {
        window.activity(w, a, t);
        passedBy(t);
    }
    void buffer(std::uint8_t b, std::uint16_t c, Time t) override {
        window.buffer(b, c, t);
        passedBy(t);
    }
    void key(std::uint8_t s, Time t) override {
        window.key(s, t);
        passedBy(t);  // a pass reached before the key, which the judge tells only now
        if (s >= 0x80 || verdict) return;  // releases and the E0h prefix are not keys of the budget
        if (auto over = teaching::overBudget(challenge, seed, 0, ++keys, student)) decide(t, *over);
    }
    void drain(Time t) override {
        window.drain(t);
        passedBy(t);
    }
    void end(int code, Time t) override {
        window.end(code, t);
        if (!verdict) decide(t);
    }
    void choice(std::uint8_t w, std::uint32_t p, Time t) override { window.choice(w, p, t); }
    void label(std::uint8_t w, record::Label l, Time t) override {
        window.label(w, l, t);
        passedBy(t);
    }
    void value(int field, int v, Time t) override {
        window.value(field, v, t);
        passedBy(t);
    }

    // A pass holds for the rest of the run once the judge gives it: the
    // page says so at once rather than at the end of the budget.
    void passedBy(Time t) {
        if (verdict || window.closed() || t > window.limit()) return;
        if (teaching::Verdict v = judge->verdict(); v.passed) {
            // Decided where the goal was reached, which the judge tells at
            // the next moment.
            const Time at = judge->passedAt() >= 0 ? std::min(judge->passedAt(), t) : t;
            window.close(at);
            decide(at, v);
        }
    }

    void refusedAt(Time t, std::size_t place, std::uint8_t worker) {
        if (verdict) return;
        window.close(t);
        decide(t);
        if (!verdict->passed) verdict = teaching::refusedChoice(static_cast<std::uint32_t>(place), worker);
    }

    void decide(Time t, std::optional<teaching::Verdict> given = std::nullopt) {
        window.finish(t);
        verdict = given ? *given : judge->verdict();
        decidedAt = t;
        fresh = true;
    }

    const teaching::Challenge challenge;  // a copy: adding a challenge moves the table
    const std::uint64_t seed;
    const std::string student;  // whose seed a per-student challenge is played on
    std::unique_ptr<teaching::Judge> judge;
    teaching::Window window;
    std::size_t keys = 0;
    std::optional<teaching::Verdict> verdict;
    Time decidedAt = 0;
    bool fresh = false;  // decided since the machine last asked (justDecided)
};

int chosen = -1;  // the index of the challenge played
std::string student;  // the student playing, "" for none
std::unique_ptr<Played> played;
std::string text;  // the last text handed to the page

const teaching::Challenge* at(int i) {
    const auto all = teaching::challenges();
    return i >= 0 && static_cast<std::size_t>(i) < all.size() ? &all[static_cast<std::size_t>(i)] : nullptr;
}
// A language's place in the list, from the page.
bool isLang(int lang) { return lang >= 0 && static_cast<std::size_t>(lang) < teaching::kLanguages.size(); }

// The record's time of the moment the machine has delivered everything up to.
Time reached() {
    const auto c = static_cast<std::int64_t>(zolt_reached());
    return c / sim::kClockHz * record::kSecond + c % sim::kClockHz * record::kSecond / sim::kClockHz;
}

// Decides once the window is closed or the machine has run to the time limit.
void checkLimit() {
    if (!played || played->verdict) return;
    const Time limit = played->window.limit();
    if (played->window.closed() || reached() >= limit) played->decide(limit);
}

}  // namespace

std::int64_t limitClock() {
    if (!played || played->verdict || played->window.closed()) return sim::kNever;
    // The first clock whose time, as reached() counts it, is at the limit.
    const Time limit = played->window.limit();
    return limit / record::kSecond * sim::kClockHz + (limit % record::kSecond * sim::kClockHz + record::kSecond - 1) / record::kSecond;
}

void begin(record::RunModel& model, std::uint64_t seed) {
    played.reset();
    if (!at(chosen)) return;
    played = std::make_unique<Played>(*at(chosen), seed, student);
    model.addView(*played);
    if (auto wrong = teaching::overBudget(played->challenge, seed, 0, 0, student)) played->decide(0, *wrong);
}

const zolt::Constants* constants() { return at(chosen) ? &at(chosen)->constants : nullptr; }

bool justDecided() {
    if (!played || !played->fresh) return false;
    played->fresh = false;
    return true;
}

void drawn(std::size_t place) {
    if (!played || played->verdict || place <= played->challenge.limits.maxChoices) return;
    played->window.close(platform::events::now());
    checkLimit();
}

void refused(std::size_t place, std::uint8_t worker) {
    if (played) played->refusedAt(platform::events::now(), place, worker);
}

}  // namespace web::challenge

using web::challenge::at;

extern "C" {

// ---- The table: ids, goals (by the language's place in teaching::kLanguages,
// as in the page's list), budgets and seeds.
EMSCRIPTEN_KEEPALIVE int zolt_challenge_count() { return static_cast<int>(teaching::challenges().size()); }
EMSCRIPTEN_KEEPALIVE const char* zolt_challenge_id(int i) { return at(i) ? at(i)->id.c_str() : ""; }
EMSCRIPTEN_KEEPALIVE const char* zolt_challenge_goal(int i, int lang) {
    return at(i) && web::challenge::isLang(lang) ? at(i)->goal[static_cast<teaching::Lang>(lang)].c_str() : "";
}
EMSCRIPTEN_KEEPALIVE int zolt_challenge_max_choices(int i) { return at(i) ? static_cast<int>(at(i)->limits.maxChoices) : 0; }
EMSCRIPTEN_KEEPALIVE int zolt_challenge_max_keys(int i) { return at(i) ? static_cast<int>(at(i)->limits.maxKeys) : 0; }
EMSCRIPTEN_KEEPALIVE double zolt_challenge_seconds(int i) { return at(i) ? at(i)->limits.seconds : 0; }
// The fixed seed as decimal digits, "" for any seed; the text holds until the next call.
EMSCRIPTEN_KEEPALIVE const char* zolt_challenge_seed(int i) {
    web::challenge::text = at(i) && at(i)->seed ? std::to_string(*at(i)->seed) : "";
    return web::challenge::text.c_str();
}

// 1 for a challenge played with each student's own seed, as zolt_student_seed gives it.
EMSCRIPTEN_KEEPALIVE int zolt_challenge_per_student(int i) { return at(i) && at(i)->perStudent ? 1 : 0; }

// ---- The challenge played by the runs from now on (-1: none), and the
// student playing it (UTF-8, "" for none): a per-student challenge is judged
// on that student's seed, as --verify judges a solution with "student".
EMSCRIPTEN_KEEPALIVE void zolt_challenge_play(int i) { web::challenge::chosen = at(i) ? i : -1; }
EMSCRIPTEN_KEEPALIVE void zolt_challenge_student(const char* utf8) { web::challenge::student = utf8 ? utf8 : ""; }

// ---- A teacher's challenge file: its fault as one line ("" for none, the
// same words as zolt-sim's), and the file added to the table, its index
// returned (-1 for a fault).
EMSCRIPTEN_KEEPALIVE const char* zolt_challenge_fault(const char* json) {
    web::challenge::text = teaching::challengeFault(json ? json : "");
    return web::challenge::text.c_str();
}
EMSCRIPTEN_KEEPALIVE int zolt_challenge_add(const char* json) {
    if (!teaching::addChallenge(json ? json : "").empty()) return -1;
    return static_cast<int>(teaching::challenges().size()) - 1;
}
// The verdict: -1 not yet decided (or no challenge), 0 failed, 1 passed.
EMSCRIPTEN_KEEPALIVE int zolt_challenge_verdict() {
    web::challenge::checkLimit();
    const auto& p = web::challenge::played;
    return p && p->verdict ? (p->verdict->passed ? 1 : 0) : -1;
}
// The judge's one line once decided, in the language at that place of the
// list; the text holds until the next call.
EMSCRIPTEN_KEEPALIVE const char* zolt_challenge_why(int lang) {
    const auto& p = web::challenge::played;
    web::challenge::text =
        p && p->verdict && web::challenge::isLang(lang) ? p->verdict->why[static_cast<teaching::Lang>(lang)] : "";
    return web::challenge::text.c_str();
}
// The moment the verdict was decided, in virtual seconds (-1 before).
EMSCRIPTEN_KEEPALIVE double zolt_challenge_decided() {
    const auto& p = web::challenge::played;
    return p && p->verdict ? static_cast<double>(p->decidedAt) / record::kSecond : -1;
}

// The name zolt-sim's --key takes for a make code, "" for none.
EMSCRIPTEN_KEEPALIVE const char* zolt_key_name(int code) {
    web::challenge::text = std::string(platform::keys::nameOf(code));
    return web::challenge::text.c_str();
}

}  // extern "C"
