/*
 * Turns a seed into a fixed list of questions, fills in their answers and writes them as JSON.
 * questions() picks the moment, kind and subject of each. RecordAnswers gathers turn starts and
 * buffer counts while a run is recorded, and answerFromRecord() looks them up afterwards;
 * answerFromScreen() reads the other kinds from a snapshot of the page, which the caller must take
 * at the question's second. json() copies the stored answers as they are, so when answers are
 * wanted, both sources must have been applied first.
 */
#include "teaching/worksheet.h"

#include <algorithm>

#include "outputs/record/text.h"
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
// 120 / 8 = 15 seconds. The division is integral: a number of questions that does not divide
// kLatestSecond would leave the last seconds without questions.
constexpr int kSlot = kLatestSecond / kQuestions;  // one question in each slot of seconds
constexpr int kKinds = 4;
// In the order of Kind's enumerators, since json() indexes this table with the kind; kKinds also
// bounds the kinds that questions() can draw.
constexpr const char* kKindNames[kKinds] = {"buffer", "state", "turns", "quantum"};
constexpr const char* kEnglishNames[record::kWorkers] = {"Producer 1", "Consumer 1", "Producer 2", "Consumer 2"};

// The state panel's labels without their trailing blanks, as the logic
// writes them at column 66.
constexpr const char* kLabels[] = {"Не запущен", "Активен", "Ожидание", "Остановлен", "Время вышло"};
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

}  // namespace

std::vector<Question> questions(std::uint64_t seed) {
    Draws draws{seed};
    std::vector<Question> qs;
    for (int i = 0; i < kQuestions; ++i) {
        Question q;
        // Slot i covers seconds 15i + 1 to 15i + 15: 1 to 15 for the first, 106 to 120 for the
        // last. The slots do not overlap, which gives time order without sorting.
        q.seconds = i * kSlot + 1 + static_cast<int>(draws.next() % kSlot);
        q.kind = static_cast<Kind>(draws.next() % kKinds);
        // Buffers count from 1, workers from 0. Either way one number is drawn, so each question
        // uses three; changing their number or order changes the worksheet of every seed.
        q.subject = q.kind == Kind::buffer ? 1 + static_cast<int>(draws.next() % record::kBuffers)
                                           : static_cast<int>(draws.next() % record::kWorkers);
        qs.push_back(q);
    }
    return qs;
}

std::string stateShown(const platform::machine::PageSnapshot& page, int worker) {
    const std::string field = cellsText(page, zolt::stateRow(zolt::workerThread(worker)), kStateWidth);
    for (const std::string label : kLabels) {
        // A label must be followed by a blank or the field's end. "Активен " written over "Не
        // запущен" leaves "Активен ен", which still reads as "Активен". Sizes are in bytes on both
        // sides, so they agree.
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
    if (turn.begin <= at(kLatestSecond)) begins_[record::workerIndex(turn.worker)].push_back(turn.begin);
}

void RecordAnswers::buffer(std::uint8_t buffer, std::uint16_t count, record::Time time) {
    if (time <= at(kLatestSecond)) counts_[record::bufferIndex(buffer)].push_back({time, count});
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

std::string json(std::uint64_t seed, const std::vector<Question>& questions, bool answers) {
    std::string out = "{\"seed\": " + std::to_string(seed) + ", \"questions\": [";
    for (std::size_t i = 0; i < questions.size(); ++i) {
        const Question& q = questions[i];
        out += i ? ",\n  " : "\n  ";
        out += "{\"t\": " + std::to_string(q.seconds) + ", \"kind\": \"" + kKindNames[static_cast<int>(q.kind)] + "\", ";
        out += q.kind == Kind::buffer ? "\"buffer\": " : "\"worker\": ";
        out += std::to_string(q.subject) + ", \"text_ru\": ";
        record::appendJsonString(out, russianText(q));
        out += ", \"text_en\": ";
        record::appendJsonString(out, englishText(q));
        // Inserted unquoted, since the answer is already JSON; an unanswered question would leave
        // the member without a value.
        if (answers) out += ", \"answer\": " + q.answer;
        out += "}";
    }
    out += "\n]}\n";
    return out;
}

}  // namespace teaching
