#include "teaching/worksheet.h"

#include <algorithm>
#include <set>

#include "outputs/record/text.h"
#include "outputs/record/variant.h"
#include "state/threads.h"

namespace teaching {
namespace {

// splitmix64: a generator of the worksheet's own, so that the run's stays
// untouched.
struct Draws {
    std::uint64_t state;
    std::uint64_t next() {
        // Unsigned arithmetic wraps modulo 2^64, and the step is odd, so the state runs through
        // all 64-bit values before repeating. Any seed will do, 0 included.
        std::uint64_t z = (state += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
};

constexpr int kQuestions = 8;
constexpr int kSlot = kLatestSecond / kQuestions;  // one question in each slot of seconds
// One question in this many may be one the screen at its asking already
// answers, so that "never what the screen shows" is no rule to answer by.
constexpr std::uint64_t kCopyableOneIn = 6;
// A kind whose answers the screen does not already show take fewer values
// than this over a run is no choice: its shown ones join them.
constexpr std::size_t kFewestAnswers = 3;
constexpr std::size_t kShownOnlyWeight = 4;
constexpr const char* kEnglishNames[record::kWorkers] = {"Producer 1", "Consumer 1", "Producer 2", "Consumer 2"};

// The state and time panels' fields begin at column 66.
constexpr int kFieldColumn = 66;
// As wide as the longest label, "Время вышло", which then fills the field with no blank after it.
constexpr int kStateWidth = 11;
constexpr int kFirstQuantumRow = 12;

// Takes width cells, not bytes: a Cyrillic cell becomes two bytes of UTF-8, so the result can be
// longer than width.
std::string cellsText(const platform::machine::PageSnapshot& page, int row, int width) {
    std::string text;
    for (int c = kFieldColumn; c < kFieldColumn + width; ++c)
        platform::machine::appendUtf8(text, platform::machine::cellChar(page, c, row));
    return text;
}

std::string russianText(const Question& q) {
    const std::string t = " в момент t = " + std::to_string(q.seconds) + " с?";
    switch (q.kind) {
        case Kind::buffer: return "Сколько элементов в буфере " + std::to_string(q.subject) + t;
        case Kind::state:
            return std::string("Что написано в поле состояния потока «") + zolt::kWorkerNames[q.subject] + "»" + t;
        case Kind::turns:
            return std::string("Сколько ходов начал поток «") + zolt::kWorkerNames[q.subject] +
                   "» к моменту t = " + std::to_string(q.seconds) + " с?";
        case Kind::quantum:
            return std::string("Какой квант потока «") + zolt::kWorkerNames[q.subject] + "» показывает экран" + t;
    }
    return {};
}

std::string englishText(const Question& q) {
    const std::string t = " at t = " + std::to_string(q.seconds) + " s?";
    // For a buffer question the subject is a buffer's number, not a worker's index, so no name is
    // looked up.
    const std::string who = q.kind == Kind::buffer ? "" : kEnglishNames[q.subject];
    switch (q.kind) {
        case Kind::buffer: return "How many items are in buffer " + std::to_string(q.subject) + t;
        case Kind::state: return "What does the state field of " + who + " read" + t;
        case Kind::turns: return "How many turns has " + who + " begun by t = " + std::to_string(q.seconds) + " s?";
        case Kind::quantum: return "What quantum does the screen show for " + who + t;
    }
    return {};
}

record::Time at(int seconds) { return static_cast<record::Time>(seconds) * record::kSecond; }

// One possible question: its moment, kind and subject, and whether the
// screen at its asking already holds its answer.
struct Candidate {
    int seconds;
    Kind kind;
    int subject;
    std::string answer;
    bool copyable;
};

template <class T>
const T& pick(Draws& draws, const std::vector<const T*>& from) {
    return *from[draws.next() % from.size()];
}

}  // namespace

std::vector<Question> questions(std::uint64_t seed, const Preview& preview) {
    Draws draws{seed};
    std::vector<Question> qs;
    int kindsAsked[kKinds] = {};
    std::vector<std::string> answersGiven[kKinds];
    // The answers of each kind the screen at the asking does not show, over
    // the whole preview.
    std::set<std::string> hidden[kKinds];
    for (int t = kAskAhead; t <= kLatestSecond; ++t)
        for (int k = 0; k < kKinds; ++k)
            for (int subject = firstSubject(static_cast<Kind>(k)); subject <= lastSubject(static_cast<Kind>(k)); ++subject) {
                std::string answer = preview.answer(static_cast<Kind>(k), subject, t);
                if (answer != preview.answer(static_cast<Kind>(k), subject, t - kAskAhead)) hidden[k].insert(std::move(answer));
            }
    int previous = 0;
    for (int i = 0; i < kQuestions; ++i) {
        std::vector<Candidate> all;
        for (int t = std::max(i * kSlot + 1, previous + kAskAhead); t <= (i + 1) * kSlot; ++t) {
            for (int k = 0; k < kKinds; ++k) {
                const Kind kind = static_cast<Kind>(k);
                // A quantum that nothing changed is the same on every screen.
                if (kind == Kind::quantum && !preview.quantumChanged()) continue;
                for (int subject = firstSubject(kind); subject <= lastSubject(kind); ++subject) {
                    std::string answer = preview.answer(kind, subject, t);
                    const bool copyable = answer == preview.answer(kind, subject, t - kAskAhead);
                    all.push_back({t, kind, subject, std::move(answer), copyable});
                }
            }
        }
        // The kind asked least so far.
        int fewest = kQuestions;
        for (const Candidate& c : all) fewest = std::min(fewest, kindsAsked[static_cast<int>(c.kind)]);
        std::vector<const Candidate*> least;
        for (const Candidate& c : all)
            if (kindsAsked[static_cast<int>(c.kind)] == fewest) least.push_back(&c);
        const Kind kind = pick(draws, least).kind;
        // Its answers that the screen at the asking does not show; now and
        // then, or when those are too few to choose among, those it does show
        // too, so that "never what the screen shows" is no rule to answer by.
        const bool copyableToo = draws.next() % kCopyableOneIn == 0;
        const auto answersOf = [&](bool copies) {
            std::vector<std::string> out;
            for (const Candidate* c : least)
                if (c->kind == kind && (copies || !c->copyable) && std::find(out.begin(), out.end(), c->answer) == out.end())
                    out.push_back(c->answer);
            return out;
        };
        std::vector<std::string> answers = answersOf(copyableToo || hidden[static_cast<int>(kind)].size() < kFewestAnswers);
        if (answers.empty()) answers = answersOf(true);
        // The one this worksheet has given least for the kind: the answers
        // spread over what the run offers rather than over what it shows most.
        std::vector<std::string>& given = answersGiven[static_cast<int>(kind)];
        const auto timesGiven = [&given](const std::string& a) { return std::count(given.begin(), given.end(), a); };
        long fewestGiven = kQuestions;
        for (const std::string& a : answers) fewestGiven = std::min(fewestGiven, static_cast<long>(timesGiven(a)));
        std::erase_if(answers, [&](const std::string& a) { return timesGiven(a) > fewestGiven; });
        // An answer the screen always shows before it is asked (a worker
        // still waiting, say) stands more often in the draw: only copies
        // offer it, and only early in a run, too seldom for a spread.
        std::vector<const std::string*> drawn;
        for (const std::string& a : answers) {
            drawn.push_back(&a);
            if (!hidden[static_cast<int>(kind)].count(a)) drawn.insert(drawn.end(), kShownOnlyWeight - 1, &a);
        }
        const std::string answer = pick(draws, drawn);
        given.push_back(answer);
        // A question with that answer, one whose screen at the asking shows
        // another where there is one.
        std::vector<const Candidate*> withAnswer, notShown;
        for (const Candidate* c : least) {
            if (c->kind != kind || c->answer != answer) continue;
            withAnswer.push_back(c);
            if (!c->copyable) notShown.push_back(c);
        }
        const Candidate& c = pick(draws, notShown.empty() || copyableToo ? withAnswer : notShown);
        ++kindsAsked[static_cast<int>(c.kind)];
        qs.push_back({askedFor(c.seconds, previous), c.seconds, c.kind, c.subject, {}, {}});
        previous = c.seconds;
    }
    return qs;
}

void Preview::look(int second, const platform::machine::PageSnapshot& page) {
    Fields& f = seconds_.at(static_cast<std::size_t>(second));
    for (int w = 0; w < record::kWorkers; ++w) {
        f.state[w] = stateShown(page, w);
        f.quantum[w] = quantumShown(page, w);
    }
    f.seen = true;
}

const Preview::Fields& Preview::at(int second) const {
    for (int s = second; s > 0; --s)
        if (seconds_[s].seen) return seconds_[s];
    return seconds_[0];
}

std::string Preview::answer(Kind kind, int subject, int second) const {
    Question q{second, second, kind, subject, {}, {}};
    if (kind == Kind::buffer || kind == Kind::turns) {
        answerFromRecord(q, record_);
    } else if (kind == Kind::state) {
        record::appendJsonString(q.answer, at(second).state[subject]);
    } else {
        q.answer = std::to_string(at(second).quantum[subject]);
    }
    return q.answer;
}

bool Preview::quantumChanged() const {
    for (const Fields& f : seconds_)
        if (f.seen && f.quantum != seconds_[0].quantum) return true;
    return false;
}

std::string stateShown(const platform::machine::PageSnapshot& page, int worker) {
    const std::string field = cellsText(page, zolt::stateRow(zolt::workerThread(worker)), kStateWidth);
    for (const std::string label : kStateLabels) {
        if (field.compare(0, label.size(), label) == 0 && (field.size() == label.size() || field[label.size()] == ' '))
            return label;
    }
    // Not a label: the field's text, trimmed.
    const std::size_t first = field.find_first_not_of(' '), last = field.find_last_not_of(' ');
    return first == std::string::npos ? std::string() : field.substr(first, last - first + 1);
}

// Reads up to three digits and stops at the first other character: "20 " gives 20, a blank field
// 0.
int quantumShown(const platform::machine::PageSnapshot& page, int worker) {
    int value = 0;
    for (int c = kFieldColumn; c < kFieldColumn + 3; ++c) {
        const std::uint8_t ch = platform::machine::cellChar(page, c, kFirstQuantumRow + worker);
        if (ch < '0' || ch > '9') break;
        value = value * 10 + (ch - '0');
    }
    return value;
}

// Nothing after the last question is asked about: the record stays as small
// however long the run goes on.
void RecordAnswers::turn(const record::Turn& turn) {
    if (turn.begin <= at(latest_)) begins_[record::workerIndex(turn.worker)].push_back(turn.begin);
}

void RecordAnswers::buffer(std::uint8_t buffer, std::uint16_t count, record::Time time) {
    if (time <= at(latest_)) counts_[record::bufferIndex(buffer)].push_back({time, count});
}

// Binary search, so it relies on turns having been recorded in order of their begin. With begins
// at 0, 4 and 9 s, asking for second 4 gives 2, as a turn begun exactly then counts.
int RecordAnswers::turnsBegun(int worker, int seconds) const {
    const std::vector<record::Time>& b = begins_[worker];
    return static_cast<int>(std::upper_bound(b.begin(), b.end(), at(seconds)) - b.begin());
}

int RecordAnswers::count(int buffer, int seconds) const {
    int count = 0;  // the buffers start empty
    for (const Change& c : counts_[record::bufferIndex(buffer)]) {
        // Relies on changes arriving in time order. Of several changes at the same moment the last
        // one wins.
        if (c.time > at(seconds)) break;
        count = c.count;
    }
    return count;
}

// Kinds that need the screen are left untouched, so this and answerFromScreen() can both be
// applied to every question.
void answerFromRecord(Question& q, const RecordAnswers& record) {
    if (q.kind == Kind::buffer) q.answer = std::to_string(record.count(q.subject, q.seconds));
    if (q.kind == Kind::turns) q.answer = std::to_string(record.turnsBegun(q.subject, q.seconds));
}

void answerFromScreen(Question& q, const platform::machine::PageSnapshot& page) {
    if (q.kind == Kind::state) {
        // appendJsonString() adds to the string, so without this a second call would leave two
        // strings in one answer.
        q.answer.clear();
        record::appendJsonString(q.answer, stateShown(page, q.subject));
    }
    if (q.kind == Kind::quantum) q.answer = std::to_string(quantumShown(page, q.subject));
}

std::string questionText(const Question& q, Lang lang) {
    if (!q.text[lang].empty()) return q.text[lang];
    return lang == kRu ? russianText(q) : englishText(q);
}

std::string json(std::uint64_t seed, const std::vector<Question>& questions, bool answers, const std::string& id,
                 const zolt::Constants& constants) {
    return jsonWithSeed(std::to_string(seed), questions, answers, id, constants);
}

std::string jsonWithSeed(const std::string& seed, const std::vector<Question>& questions, bool answers,
                         const std::string& id, const zolt::Constants& constants) {
    std::string out = "{";
    if (!id.empty()) {
        out += "\"id\": ";
        record::appendJsonString(out, id);
        out += ", ";
    }
    out += "\"seed\": " + seed + ", ";
    if (constants != zolt::kAsWritten) out += "\"variant\": " + record::variantJson(constants) + ", ";
    out += "\"questions\": [";
    for (std::size_t i = 0; i < questions.size(); ++i) {
        const Question& q = questions[i];
        out += i ? ",\n  " : "\n  ";
        out += "{\"asked\": " + std::to_string(q.asked) + ", \"t\": " + std::to_string(q.seconds) + ", \"kind\": \"" +
               kKindNames[static_cast<int>(q.kind)] + "\", ";
        out += q.kind == Kind::buffer ? "\"buffer\": " : "\"worker\": ";
        out += std::to_string(q.subject);
        for (Lang l = 0; l < kLanguages.size(); ++l) {
            out += ", \"text_" + std::string(kLanguages[l]) + "\": ";
            record::appendJsonString(out, questionText(q, l));
        }
        if (answers) out += ", \"answer\": " + q.answer;
        out += "}";
    }
    out += "\n]}\n";
    return out;
}

}  // namespace teaching
