/*
 * Turns a run's event stream into a two-language account of why the four workers are active,
 * waiting or stopped. The event methods update the workers and buffers they concern and stamp the
 * times; explain() then reads that state without altering it, and json() writes the result out.
 * Events must come in the order of the run: a key press has to reach key() before the label or
 * drain it causes, because both take lastMake_ as the responsible key. The field's text, the held
 * state and the buffer's blocking are kept apart, since a shorter label, a drain or the partner's
 * turn can change one without the others.
 */
#include "teaching/explain.h"

#include <algorithm>
#include <cstdio>
#include <string_view>
#include <vector>

#include "outputs/record/text.h"
#include "platform/key_names.h"
#include "platform/timer_clock.h"
#include "platform/utf8.h"
#include "state/threads.h"
#include "teaching/words.h"

namespace teaching {
namespace {

using record::Label;
using record::Time;

// These values index kStateNames, and 0 is also Worker's initial state, so the order of both must
// stay in step.
constexpr int kActive = 0, kWaiting = 1, kStopped = 2;
constexpr const char* kStateNames[] = {"active", "waiting", "stopped"};
// Indexed by record::workerIndex. The producer of a pair stands directly before its consumer, the
// same order explainOne() relies on to find a worker's partner.
constexpr const char* kEnglishNames[record::kWorkers] = {"producer 1", "consumer 1", "producer 2", "consumer 2"};

// Maps what was written on the screen to a state. Labels without a case of their own fall to
// active, notStarted among them, which agrees with a fresh Worker's state 0.
int stateOf(Label label) {
    switch (label) {
        case Label::waiting: return kWaiting;
        case Label::stopped: return kStopped;
        default: return kActive;
    }
}

// A label's characters, one view each (the labels are static text).
std::vector<std::string_view> characters(const char* utf8) {
    // The views point into the caller's bytes and copy nothing, so the text must outlive the cells
    // that keep them.
    const std::string_view text(utf8);
    std::vector<std::string_view> out;
    for (std::size_t i = 0; i < text.size();) {
        char32_t c;
        // The minimum of 1 keeps the loop moving: should the decoder report a length of 0, the
        // byte at i becomes a cell by itself instead of stalling the scan.
        const std::size_t n = std::max<std::size_t>(1, platform::decodeUtf8(text, i, c));
        out.push_back(text.substr(i, n));
        i += n;
    }
    return out;
}

// For an all-blank or empty string find_last_not_of gives npos, and npos + 1 wraps to 0, so the
// result is the empty string.
std::string trimmed(const std::string& s) { return s.substr(0, s.find_last_not_of(' ') + 1); }
std::string labelWords(Label label) { return trimmed(platform::events::labelText(label)); }

double seconds(Time t) { return static_cast<double>(t) / record::kSecond; }
// Times in the texts: tenths of a second are enough to find the moment.
std::string at(Time t) { return record::fixed(seconds(t), 1); }

std::string keyName(int code) {
    const std::string_view name = platform::keys::nameOf(code);
    if (!name.empty()) return std::string(name);
    // A make code is below 0x80 and takes five bytes with the terminator, such as 0x5A; the size
    // given to snprintf cuts anything longer, such as the -1 of an unset key.
    char hex[8];
    std::snprintf(hex, sizeof hex, "0x%02X", code);
    return hex;
}

std::string ticksRu(int q) { return teaching::words::ru(q, "тик", "тика", "тиков"); }
std::string ticksEn(int q) { return teaching::words::en(q, "tick", "ticks"); }
// One tick lasts kTickDivisor cycles of the timer's input clock, so q ticks take q * divisor /
// frequency seconds. The cast comes first so that the division keeps its fraction.
std::string tickSeconds(int q) {
    return record::fixed(static_cast<double>(q) * platform::timer::kTickDivisor / platform::timer::kInputHz, 1);
}

// Seconds as the texts tell a pause: "10", "0.2".
std::string pauseSeconds(Time pause) {
    // Three decimals hold a whole number of milliseconds exactly. Then the zeros go: "10.000"
    // becomes "10." and then "10", "0.200" becomes "0.2", and "0.000" ends as "0" because the
    // search stops at the point.
    std::string s = record::fixed(seconds(pause), 3);
    s.erase(s.find_last_not_of('0') + 1);
    if (s.back() == '.') s.pop_back();
    return s;
}

// The timer's ticks from the run's start to `t`.
long long ticksBy(Time t) {
    // The product of a time and the input frequency is formed in long double, out of reach of
    // integer overflow. The cast drops the fraction, so a tick counts only once it is complete.
    return static_cast<long long>(static_cast<long double>(t) * platform::timer::kInputHz /
                                  (static_cast<long double>(platform::timer::kTickDivisor) * record::kSecond));
}

// Both languages of one explanation, built side by side.
struct Words {
    // add() takes both languages in one call, so a sentence cannot be extended in one and
    // forgotten in the other.
    std::string ru, en;
    void add(const std::string& r, const std::string& e) {
        ru += r;
        en += e;
    }
};

}  // namespace

// The pause is converted once from milliseconds to the record's units, so that it can be added
// directly to event times later.
Explainer::Explainer(const zolt::Constants& constants)
    : pause_(static_cast<Time>(constants.pauseMs) * (record::kSecond / 1000)) {
    const auto notStarted = characters(platform::events::labelText(Label::notStarted));
    for (Worker& w : workers_) {
        // Blanks first, so that cells beyond the end of a label are defined one-character views
        // and the joined field can be trimmed.
        w.cells.fill(" ");
        for (std::size_t i = 0; i < notStarted.size() && i < w.cells.size(); ++i) w.cells[i] = notStarted[i];
    }
    // Both counts begin at 0, so a consumer starts out blocked and a producer does not. With any
    // other start settleBlock() would miss or invent the first change and misdate blockSince.
    for (std::uint8_t id = record::kFirstWorker; id <= record::kLastWorker; ++id)
        of(id).wouldBlock = !zolt::isProducer(id);  // the buffers start empty
}

// A repeated state returns early and keeps its first cause and time. A worker already stopped by
// its key when the drain comes therefore still names that key, not the shutdown.
void Explainer::setState(Worker& w, int state, Cause cause, Time time) {
    if (w.state == state) return;
    w.state = state;
    w.cause = cause;
    w.stateSince = time;
    // The latest press is copied, not referred to, so later keys do not alter the explanation.
    // Other causes reset it to code -1.
    w.by = cause == Cause::key ? lastMake_ : KeyPress{};
}

// Recomputes whether the worker's next turn would block, from the count already stored in
// buffers_.
void Explainer::settleBlock(std::uint8_t id, Time time) {
    Worker& w = of(id);
    const int count = buffers_[record::bufferIndex(zolt::bufferOf(id))].count;
    const bool blocks = zolt::isProducer(id) ? count >= record::kBufferCapacity : count == 0;
    // blockSince dates the last flip, not the last count. For a consumer, going from 2 items to 1
    // changes nothing here, while going from 1 to 0 sets the flag and the time.
    if (blocks == w.wouldBlock) return;
    w.wouldBlock = blocks;
    w.blockSince = time;
}

// Keeps just the latest reported turn; the explanation of a ready worker draws on its times,
// outcome and item count.
void Explainer::turn(const record::Turn& turn) {
    Worker& w = of(turn.worker);
    w.hadTurn = true;
    w.last = turn;
}

void Explainer::activity(std::uint8_t id, record::Activity activity, Time time) {
    Worker& w = of(id);
    const bool inTurn = activity == record::Activity::inTurn;
    // A repeated activity must not restart the clock, so turnSince changes only when the worker
    // enters or leaves its turn.
    if (inTurn == w.inTurn) return;
    w.inTurn = inTurn;
    w.turnSince = time;
    // Cleared on entry because explainOne() takes a turn without an item as one of quantum 0; a
    // flag left from the previous turn would hide that.
    if (inTurn) w.itemInTurn = false;
}

void Explainer::buffer(std::uint8_t b, std::uint16_t count, Time time) {
    // Buffers are numbered from 1. Other numbers are dropped before they can be turned into an
    // index.
    if (b < 1 || b > record::kBuffers) return;
    Buffer& buf = buffers_[record::bufferIndex(b)];
    buf.count = count;
    buf.since = time;
    for (std::uint8_t id = record::kFirstWorker; id <= record::kLastWorker; ++id) {
        // One count concerns both workers of the buffer: an item put in by the producer can
        // unblock the consumer, so each of the two is settled again.
        if (zolt::bufferOf(id) != b) continue;
        Worker& w = of(id);
        // A count reported while this worker's turn is under way is taken as an item it moved.
        // itemAt is later the start of the pause after that item.
        if (w.inTurn) {
            w.itemInTurn = true;
            w.itemAt = time;
        }
        // Has to follow the store of buf.count above, which it reads.
        settleBlock(id, time);
    }
}

void Explainer::key(std::uint8_t scanCode, Time time) {
    // Codes with the top bit set are key releases. Skipping them keeps the press as the cause:
    // after 0x1E and its release 0x9E, lastMake_ still holds 0x1E.
    if (scanCode < 0x80) lastMake_ = {scanCode, time};
}

void Explainer::drain(Time time) {
    drained_ = true;
    drainAt_ = time;
    // Saved separately, because keys pressed after the shutdown began go on replacing lastMake_.
    drainKey_ = lastMake_;
    // Producers become stopped and consumers active by the state alone; the cells and labels stay
    // as they were, which explainOne() later points out as a mismatch.
    for (std::uint8_t id = record::kFirstWorker; id <= record::kLastWorker; ++id)
        setState(of(id), zolt::isProducer(id) ? kStopped : kActive, Cause::drain, time);
}

// The workers' states are left untouched; ended_ alone makes explainOne() put the program's end
// before any other reason.
void Explainer::end(int exitCode, Time time) {
    ended_ = true;
    endAt_ = time;
    exitCode_ = exitCode;
}

void Explainer::label(std::uint8_t id, Label label, Time time) {
    if (!record::isWorker(id)) return;
    Worker& w = of(id);
    const auto text = characters(platform::events::labelText(label));
    bool changed = false;
    // Writes just the cells the label covers, as the screen does. Characters of an earlier, longer
    // label stay to the right, and anything past the last cell is dropped.
    for (std::size_t i = 0; i < text.size() && i < w.cells.size(); ++i) {
        changed = changed || w.cells[i] != text[i];
        w.cells[i] = text[i];
    }
    // Writing the same characters again leaves shownSince alone, while labelAt below moves with
    // each label written.
    if (changed) w.shownSince = time;
    w.label = label;
    w.labelAt = time;
    // A turn moves a worker between active and waiting; only its key stops
    // one or starts it again.
    const int state = stateOf(label);
    // The old state counts as well as the new one: waiting to stopped and stopped to waiting are
    // both put down to a key, waiting to active to a turn. It must be read before setState()
    // replaces it.
    const bool byKey = state == kStopped || w.state == kStopped;
    setState(w, state, byKey ? Cause::key : Cause::turn, time);
}

// Fields 1 to kWorkers are the quanta in worker order, so field 3 belongs to index 2. Other fields
// are ignored, and the time is not kept.
void Explainer::value(int field, int value, Time) {
    if (field >= 1 && field <= record::kWorkers) workers_[field - 1].quantum = value;
}

// Works from the stored state alone, so it can be asked at any point of the run and as often as
// wanted.
std::array<WorkerWhy, record::kWorkers> Explainer::explain() const {
    std::array<WorkerWhy, record::kWorkers> out;
    for (std::uint8_t id = record::kFirstWorker; id <= record::kLastWorker; ++id)
        explainOne(id, out[record::workerIndex(id)]);
    return out;
}

// Copies the facts first, then takes one main reason in fixed precedence: program ended, stopped,
// waiting, in its turn, ready. A remark about the field's text may follow. The order matters,
// since a stopped worker may also be in its turn and a ready one may also face a blocking buffer.
void Explainer::explainOne(std::uint8_t id, WorkerWhy& out) const {
    const int index = record::workerIndex(id);
    const Worker& w = workers_[index];
    const int b = zolt::bufferOf(id);
    const Buffer& buf = buffers_[record::bufferIndex(b)];
    const bool producer = zolt::isProducer(id);
    const std::string cap = std::to_string(record::kBufferCapacity);
    const std::string bRu = "буфер " + std::to_string(b), bEn = "buffer " + std::to_string(b);
    const std::string countRu = std::to_string(buf.count) + " из " + cap, countEn = std::to_string(buf.count) + " of " + cap;
    const std::string pause = pauseSeconds(pause_);

    out.worker = index;
    out.shown.clear();
    // Joined from the cells, not taken from w.label, so leftovers of earlier labels are included.
    for (const std::string_view c : w.cells) out.shown += c;
    out.shown = trimmed(out.shown);
    const std::string label = labelWords(w.label);
    out.label = label;
    out.state = kStateNames[w.state];
    out.inTurn = w.inTurn;
    out.buffer = buf.count;
    out.wouldBlock = w.wouldBlock;
    out.quantum = w.quantum;
    out.since = seconds(w.stateSince);
    out.shownSince = seconds(w.shownSince);
    out.turnSince = seconds(w.turnSince);
    out.bufferSince = seconds(buf.since);
    out.blockSince = seconds(w.blockSince);

    Words why;
    // The words for the worker's side of its buffer: full for a producer, empty for a consumer.
    const auto blockedBuffer = [&](const std::string& ruFull, const std::string& ruEmpty, const std::string& enFull,
                                   const std::string& enEmpty) {
        why.add(producer ? ruFull : ruEmpty, producer ? enFull : enEmpty);
    };
    // Built on each call but appended only when drained_ is set; until then drainKey_ is empty and
    // the sentence has no meaning.
    const std::string drainRu = "Завершение (" + keyName(drainKey_.code) + " в " + at(drainAt_) +
                                " с) выполняет ходы потребителей, пока оба буфера не опустеют.";
    const std::string drainEn = "The shutdown (" + keyName(drainKey_.code) + " at " + at(drainAt_) +
                                " s) runs the consumers' turns until both buffers are empty.";
    const auto keyRu = [](const KeyPress& k) { return "клавишей " + keyName(k.code) + " в " + at(k.time) + " с"; };
    const auto keyEn = [](const KeyPress& k) { return "key " + keyName(k.code) + " at " + at(k.time) + " s"; };

    if (ended_) {
        why.add("Программа завершилась (код " + std::to_string(exitCode_) + " в " + at(endAt_) + " с).",
                "The program has ended (exit code " + std::to_string(exitCode_) + " at " + at(endAt_) + " s).");
    } else if (w.state == kStopped) {
        // Besides the drain, only label() can set the stopped state, and it then gives Cause::key.
        // The branches below can therefore rely on w.by.
        if (w.cause == Cause::drain) {
            why.add("Остановлен при завершении (" + keyName(drainKey_.code) + " в " + at(drainAt_) +
                        " с): производители стоят, пока потребители опустошают оба буфера.",
                    "Stopped by the shutdown (" + keyName(drainKey_.code) + " at " + at(drainAt_) +
                        " s): the producers stay stopped while the consumers empty both buffers.");
        } else if (w.inTurn && !w.itemInTurn) {
            why.add("Остановлен " + keyRu(w.by) +
                        " во время хода с квантом 0, который проверяет состояние до своей паузы в " + pause + " с: "
                        "после паузы он всё равно напишет «Время вышло».",
                    "Stopped by " + keyEn(w.by) +
                        " during a turn of quantum 0, which tests the state before its " + pause + " s pause: "
                        "it still writes «Время вышло» when the pause ends.");
        } else if (w.inTurn) {
            // The turn has moved an item, so it is now in the pause after it, and the text tells
            // how the turn closes from there.
            why.add("Остановлен " + keyRu(w.by) +
                        " во время своего хода: ход закончится после паузы за элементом, без «Время вышло».",
                    "Stopped by " + keyEn(w.by) +
                        " during its turn: the turn ends when the pause after its item is over, without «Время вышло».");
        } else {
            // Between turns the key's name appears twice, because the same key that stopped the
            // worker starts it again.
            why.add("Остановлен " + keyRu(w.by) + ": его ходы сразу заканчиваются, без надписи и без элемента, пока " +
                        keyName(w.by.code) + " не нажата снова.",
                    "Stopped by " + keyEn(w.by) + ": its turns return at once, with no label and no item, until " +
                        keyName(w.by.code) + " is pressed again.");
        }
    } else if (w.state == kWaiting) {
        if (w.wouldBlock) {
            // These fragments leave a parenthesis open; the next line closes it with the count and
            // the moment the buffer began to block.
            blockedBuffer("Ждёт: " + bRu + " полон (", "Ждёт: " + bRu + " пуст (", "Waits: " + bEn + " is full (",
                          "Waits: " + bEn + " is empty (");
            why.add(countRu + ") с " + at(w.blockSince) + " с", countEn + ") since " + at(w.blockSince) + " s");
            // The partner is the other worker of the same buffer: the id after a producer, the id
            // before a consumer. Producer 2 at index 2 pairs with consumer 2 at index 3.
            const std::uint8_t other = producer ? static_cast<std::uint8_t>(id + 1) : static_cast<std::uint8_t>(id - 1);
            const Worker& o = workers_[record::workerIndex(other)];
            const std::string oRu = zolt::workerName(other), oEn = kEnglishNames[record::workerIndex(other)];
            const std::string roleRu = producer ? ", который его опустошает, " : ", который его заполняет, ";
            const std::string roleEn = producer ? ", which empties it, " : ", which fills it, ";
            // The partner's condition is tested from the most binding down. A stopped partner
            // comes first, since neither its turn nor its quantum would help while it is stopped.
            if (o.state == kStopped) {
                // A drain records no key in by, so its moment comes from stateSince; for a key the
                // press itself is quoted.
                const std::string whenRu = o.cause == Cause::drain ? "завершение в " + at(o.stateSince) + " с"
                                                                   : keyName(o.by.code) + " в " + at(o.by.time) + " с";
                const std::string whenEn = o.cause == Cause::drain ? "the shutdown at " + at(o.stateSince) + " s"
                                                                   : keyName(o.by.code) + " at " + at(o.by.time) + " s";
                why.add("; " + oRu + roleRu + "остановлен (" + whenRu + ").",
                        "; " + oEn + roleEn + "is stopped (" + whenEn + ").");
            } else if (o.inTurn) {
                why.add("; " + oRu + roleRu + "сейчас выполняет свой ход.", "; " + oEn + roleEn + "is in its turn now.");
            } else if (o.quantum == 0) {
                why.add("; " + oRu + roleRu + "с квантом 0 ничего не переносит.",
                        "; " + oEn + roleEn + "has quantum 0, so its turns move nothing.");
            } else {
                why.add("; " + oRu + roleRu + (producer ? "возьмёт элемент" : "положит элемент") +
                            " в свой следующий ход.",
                        "; " + oEn + roleEn + (producer ? "takes an item" : "puts an item in") + " at its next turn.");
            }
            // Room or an item appearing is not enough: the waiting state lasts until the worker
            // takes a turn of its own, whatever its partner does.
            blockedBuffer(" Он ждёт, пока один из его ходов не найдёт место.",
                          " Он ждёт, пока один из его ходов не найдёт элемент.",
                          " It stays waiting until one of its own turns finds room.",
                          " It stays waiting until one of its own turns finds an item.");
        } else {
            // The worker still waits though its buffer no longer blocks. Cause::key occurs here
            // when a stopped worker was started again straight into waiting; otherwise the label
            // comes from its own turn.
            const std::string fromRu = w.cause == Cause::key ? "от клавиши " + keyName(w.by.code) + " в " +
                                                                   at(w.by.time) + " с, которая запустила его во время хода другого потока"
                                                             : "от его хода в " + at(w.stateSince) + " с";
            const std::string fromEn = w.cause == Cause::key ? "from key " + keyName(w.by.code) + " at " + at(w.by.time) +
                                                                   " s, which restarted it during another worker's turn"
                                                             : "from its turn at " + at(w.stateSince) + " s";
            const std::string inRu = "в буфере " + std::to_string(b);
            why.add("Надпись «Ожидание» — " + fromRu + "; ", "The label «Ожидание» is " + fromEn + "; ");
            blockedBuffer(inRu + " есть место с ", inRu + " есть элементы с ", bEn + " has room since ",
                          bEn + " has items since ");
            // As wouldBlock is false here, blockSince is the moment the buffer stopped blocking,
            // that is, since when there has been room or an item.
            why.add(at(w.blockSince) + " с (" + countRu + "), поэтому ", at(w.blockSince) + " s (" + countEn + "), so ");
            if (w.quantum == 0)
                why.add("следующий ход сделает его активным, но с квантом 0 он не перенесёт элемент.",
                        "its next turn makes it active, but with quantum 0 it moves no item.");
            else
                why.add("его следующий ход перенесёт элемент.", "its next turn will move an item.");
        }
    } else if (w.inTurn) {
        // A consumer at work during the drain gets the shutdown's reason first and the details of
        // its turn after it.
        if (drained_ && !producer) why.add(drainRu + " ", drainEn + " ");
        // The loop's test after the pause: the ticks since the turn began against the quantum.
        const bool goesOn = ticksBy(w.itemAt + pause_) - ticksBy(w.turnSince) < w.quantum;
        const std::string quantumRu = ticksRu(w.quantum) + " (около " + tickSeconds(w.quantum) + " с)";
        const std::string quantumEn = ticksEn(w.quantum) + " (about " + tickSeconds(w.quantum) + " s)";
        // goesOn is used only with an item in this turn, since itemAt is otherwise from an earlier
        // one. It compares whole ticks: a turn begun at 100.9 ticks whose pause ends at 102.1 has
        // used 102 - 100 = 2, so a quantum of 3 goes on and a quantum of 2 ends.
        if (w.itemInTurn)
            why.add("Выполняет ход с " + at(w.turnSince) + " с: перенёс элемент в " + at(w.itemAt) + " с и теперь ждёт " +
                        pause + " с; " +
                        (goesOn ? "после паузы его квант в " + quantumRu +
                                      " ещё не истёк, поэтому ход продолжится следующим элементом."
                                : "пауза длиннее его кванта в " + quantumRu +
                                      ", поэтому ход закончится после этого одного элемента надписью «Время вышло»."),
                    "In its turn since " + at(w.turnSince) + " s: it moved an item at " + at(w.itemAt) + " s and now pauses " +
                        pause + " s; " +
                        (goesOn ? "its quantum of " + quantumEn + " is not up when the pause ends, so the turn goes on with "
                                                                 "another item."
                                : "the pause outlasts its quantum of " + quantumEn +
                                      ", so the turn ends after this one item with «Время вышло»."));
        else
            why.add("Выполняет ход с " + at(w.turnSince) +
                        " с с квантом 0: не переносит элемент, ждёт " + pause + " с и заканчивает надписью «Время вышло».",
                    "In its turn since " + at(w.turnSince) +
                        " s with quantum 0: it moves no item, pauses " + pause + " s and ends with «Время вышло».");
    } else {
        // For a ready worker the reasons run from the newest to the oldest: the drain, a restart
        // since the last turn, how that turn ended, or no turn so far.
        if (drained_ && !producer) {
            why.add(drainRu, drainEn);
        } else if (w.cause == Cause::key && (!w.hadTurn || w.stateSince >= w.last.end)) {
            // The restart is told only while it is the latest event. If the key came at 5 s and
            // the last turn ended at 6 s, the turn is told instead.
            why.add("Снова запущен " + keyRu(w.by) + ".", "Restarted by " + keyEn(w.by) + ".");
        } else if (w.hadTurn && w.last.outcome == record::Outcome::item) {
            // A pause shorter than the quantum lets a turn move several.
            const bool one = w.last.items <= 1;
            const std::string n = std::to_string(w.last.items);
            why.add("Готов: его последний ход (" + at(w.last.begin) + "–" + at(w.last.end) + " с) перенёс " +
                        (one ? std::string("элемент") : teaching::words::ru(w.last.items, "элемент", "элемента", "элементов")) +
                        " и закончился, когда время вышло («Время вышло»), как любой обычный ход.",
                    "Ready: its last turn (" + at(w.last.begin) + " to " + at(w.last.end) + " s) moved " +
                        (one ? std::string("an item") : n + " items") +
                        " and ended when its time was up («Время вышло»), as every ordinary turn does.");
        } else if (w.hadTurn && w.last.outcome == record::Outcome::timeOut) {
            why.add("Готов: его последний ход (" + at(w.last.begin) + "–" + at(w.last.end) +
                        " с) был с квантом 0: ничего не перенёс и закончился надписью «Время вышло» через " + pause + " с.",
                    "Ready: its last turn (" + at(w.last.begin) + " to " + at(w.last.end) +
                        " s) had quantum 0: it moved nothing and ended with «Время вышло» after " + pause + " s.");
        } else if (!w.hadTurn) {
            why.add("Готов: у него ещё не было хода.", "Ready: it has had no turn yet.");
        } else {
            // Reached after a turn whose outcome is neither an item nor a time-out, so nothing is
            // claimed about it.
            why.add("Готов к следующему выбору планировщика.", "Ready for the scheduler's next draw.");
        }
        // The second half looks ahead to the next turn. The parenthesis opened here is closed by
        // whichever of the two blocked branches below applies.
        if (w.wouldBlock) {
            const std::string bufferRu = " Буфер " + std::to_string(b), bufferEn = " Buffer " + std::to_string(b);
            blockedBuffer(bufferRu + " полон (", bufferRu + " пуст (", bufferEn + " is full (", bufferEn + " is empty (");
        }
        if (w.wouldBlock && w.quantum > 0) {
            why.add(countRu + ") с " + at(w.blockSince) + " с: ", countEn + ") since " + at(w.blockSince) + " s: ");
            blockedBuffer("следующий ход найдёт его полным, и поток будет ждать.",
                          "следующий ход найдёт его пустым, и поток будет ждать.",
                          "its next turn will find it full and make it wait.",
                          "its next turn will find it empty and make it wait.");
        } else if (w.wouldBlock) {
            // The quantum decides before the buffer does: with 0 the worker does not get as far as
            // testing it, so full or empty makes no difference.
            why.add(countRu + "), но с квантом 0 поток никогда не ждёт: следующий ход ничего не перенесёт и продлится " + pause + " с.",
                    countEn + "), but with quantum 0 it never waits: its next turn moves nothing and lasts " + pause + " s.");
        } else if (w.quantum == 0) {
            why.add(" С квантом 0 следующий ход ничего не перенесёт и продлится " + pause + " с.",
                    " With quantum 0 its next turn moves nothing and lasts " + pause + " s.");
        } else {
            why.add(" Следующий ход перенесёт элемент (" + bRu + ": " + countRu + ").",
                    " Its next turn will move an item (" + bEn + ": " + countEn + ").");
        }
    }

    // What the field shows beside the state: the end of a longer label, or
    // a label the state has moved on from.
    if (!ended_ && stateOf(w.label) != w.state) {
        // The whole field is quoted, leftovers included, because that is what a reader sees on the
        // screen.
        const std::string shown = "«" + out.shown + "»";
        // After a drain w.label still maps to the state before it: a producer may show an active
        // or waiting label while it is stopped.
        if (w.cause == Cause::drain && producer)
            why.add(" Поле показывает " + shown + ": завершение останавливает производителей, не переписывая их надписи.",
                    " The field shows " + shown + ": the shutdown stops the producers without writing their labels.");
        else if (w.cause == Cause::drain)
            why.add(" Поле показывает " + shown + ": завершение делает потребителей активными, не переписывая их надписи.",
                    " The field shows " + shown + ": the shutdown makes the consumers active without writing their labels.");
        else
            why.add(" Поле показывает " + shown + " с " + at(w.labelAt) +
                        " с: ход с квантом 0 проверил состояние до паузы и написал «Время вышло» после неё.",
                    " The field shows " + shown + " since " + at(w.labelAt) +
                        " s: a turn of quantum 0 tested the state before its pause and wrote «Время вышло» after it.");
    } else if (out.shown != label) {
        // Label and state agree, but cells remain from before: writing "xy" over "abcdef" leaves
        // "xycdef". Both sides are trimmed, so a difference in trailing blanks does not lead here.
        why.add(" В поле «" + out.shown + "»: короткая надпись «" + label +
                    "» закрывает только свои клетки, и хвост прежней, более длинной надписи остаётся за ней.",
                " The field reads «" + out.shown + "»: the shorter «" + label +
                    "» covers only its own cells, so the end of an earlier, longer label stays behind it.");
    }
    out.why[kRu] = why.ru;
    out.why[kEn] = why.en;
}

// Expects the array as explain() fills it, with the workers in index order.
std::string json(const std::array<WorkerWhy, record::kWorkers>& why) {
    std::string out = "[";
    for (const WorkerWhy& w : why) {
        // Worker 0 comes first and gets no comma, so the separator depends on the worker's number,
        // not on the position in the loop.
        if (w.worker) out += ", ";
        out += "{\"worker\": " + std::to_string(w.worker) + ", \"shown\": ";
        record::appendJsonString(out, w.shown);
        out += ", \"label\": ";
        record::appendJsonString(out, w.label);
        // The state can go in unescaped because it is one of the plain words in kStateNames; the
        // free texts pass through appendJsonString.
        out += std::string(", \"state\": \"") + w.state + "\", \"in_turn\": " + (w.inTurn ? "true" : "false") +
               ", \"buffer\": " + std::to_string(w.buffer) + ", \"would_block\": " + (w.wouldBlock ? "true" : "false") +
               ", \"quantum\": " + std::to_string(w.quantum) + ", \"since\": " + record::fixed(w.since, 4) +
               ", \"shown_since\": " + record::fixed(w.shownSince, 4) + ", \"turn_since\": " +
               record::fixed(w.turnSince, 4) + ", \"buffer_since\": " +
               record::fixed(w.bufferSince, 4) + ", \"block_since\": " + record::fixed(w.blockSince, 4);
        // One key per language, made from the language's name, so a language added to the table
        // appears here without further change.
        for (Lang l = 0; l < kLanguages.size(); ++l) {
            out += ", \"why_" + std::string(kLanguages[l]) + "\": ";
            record::appendJsonString(out, w.why[l]);
        }
        out += "}";
    }
    out += "]";
    return out;
}

}  // namespace teaching
