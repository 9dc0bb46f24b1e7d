#include "teaching/challenges.h"

#include <algorithm>
#include <cstdio>

#include "outputs/record/text.h"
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
// Buffer 1 is emptied by consumer 1 (index 1), buffer 2 by consumer 2 (3).
int consumerOf(int buffer) { return buffer == 1 ? 1 : 3; }

std::string tenths(Time t) { return record::fixed(static_cast<double>(t) / record::kSecond, 1); }
std::string secondsRu(Time t) { return tenths(t) + " с"; }
std::string secondsEn(Time t) { return tenths(t) + " s"; }

std::string itemsRu(long long n) { return ru(n, "элемент", "элемента", "элементов"); }
std::string itemsEn(long long n) { return en(n, "item", "items"); }
// After «не более»: the genitive, singular only for 1, 21, 31...
std::string atMostItemsRu(long long n) { return "не более " + ru(n, "элемента", "элементов", "элементов"); }

Verdict judged(bool passed, std::string whyRu, std::string whyEn) {
    return {passed, std::move(whyRu), std::move(whyEn)};
}

// The memory of a judge whose goal is a moment: whether it came (at `at`).
std::string reached(Time at) { return at >= 0 ? "1" : "0"; }

// The buffers' counts as the record shows them, moment by moment.
class BufferJudge : public Judge {
public:
    void buffer(std::uint8_t buffer, std::uint16_t count, Time time) override {
        if (buffer < 1 || buffer > 2) return;
        count_[buffer - 1] = count;
        seen(time);
    }

protected:
    virtual void seen(Time time) = 0;
    int count_[2] = {0, 0};
};

// Buffer 1 full.
class FillBuffer1 final : public BufferJudge {
    void seen(Time time) override {
        most_ = std::max(most_, count_[0]);
        if (count_[0] == record::kBufferCapacity && full_ < 0) full_ = time;
    }
    Verdict verdict() const override {
        const int full = record::kBufferCapacity;
        if (full_ >= 0)
            return judged(true, "буфер 1 заполнен: " + itemsRu(full) + " в момент " + secondsRu(full_),
                                     "buffer 1 held " + itemsEn(full) + " at " + secondsEn(full_));
        return judged(false, "в буфере 1 было " + atMostItemsRu(most_),
                                 "buffer 1 held at most " + itemsEn(most_));
    }
    std::optional<std::string> memory() const override { return reached(full_); }
    int most_ = 0;
    Time full_ = -1;
};

// Both buffers full at one moment.
class BothFull final : public BufferJudge {
    void seen(Time time) override {
        if (count_[0] == record::kBufferCapacity && count_[1] == record::kBufferCapacity && full_ < 0) full_ = time;
        if (std::min(count_[0], count_[1]) > std::min(best_[0], best_[1])) {
            best_[0] = count_[0];
            best_[1] = count_[1];
        }
    }
    Verdict verdict() const override {
        const int full = record::kBufferCapacity;
        if (full_ >= 0)
            return judged(true, "оба буфера заполнены: по " + itemsRu(full) + " в момент " + secondsRu(full_),
                                     "both buffers held " + itemsEn(full) + " at " + secondsEn(full_));
        return judged(false,
                                 "в лучший момент в буфере 1 было " + itemsRu(best_[0]) + ", в буфере 2 — " +
                                     itemsRu(best_[1]),
                                 "at best buffer 1 held " + itemsEn(best_[0]) + " while buffer 2 held " +
                                     itemsEn(best_[1]));
    }
    std::optional<std::string> memory() const override { return reached(full_); }
    Time full_ = -1;
    int best_[2] = {0, 0};
};

// The longest span a condition held without a break, within the window.
class Span {
public:
    void set(bool on, Time time) {
        if (on && from_ < 0) from_ = time;
        if (!on && from_ >= 0) {
            close(time);
            from_ = -1;
        }
    }
    void close(Time time) {
        if (from_ >= 0 && time - from_ > longest_) {
            longest_ = time - from_;
            start_ = from_;
        }
    }
    Time longest() const { return longest_; }
    Time start() const { return start_; }
    // Whether a span of `goal` came, and where the open one began.
    std::string memory(Time goal) const {
        return (longest_ >= goal ? "1:" : "0:") + std::to_string(from_) + ";";
    }

private:
    Time from_ = -1, longest_ = 0, start_ = 0;
};

inline constexpr Time kWaitGoal = 20 * record::kSecond;
inline constexpr Time kStarveGoal = 60 * record::kSecond;

// A producer waiting, without a break, for 20 s.
class ProducerWaits final : public Judge {
    void activity(std::uint8_t worker, Activity a, Time time) override {
        if (worker == zolt::kTextProducer) first_.set(a == Activity::waiting, time);
        if (worker == zolt::kSquareProducer) second_.set(a == Activity::waiting, time);
    }
    void finish(Time time) override {
        first_.close(time);
        second_.close(time);
    }
    Verdict verdict() const override {
        const bool firstLonger = first_.longest() >= second_.longest();
        const Span& s = firstLonger ? first_ : second_;
        const int who = firstLonger ? 0 : 2;
        if (s.longest() == 0) return judged(false, "ни один производитель не ждал", "no producer waited");
        return judged(s.longest() >= kWaitGoal,
                                 "поток " + workerRu(who) + " ждал " + secondsRu(s.longest()) +
                                     " подряд начиная с момента " + secondsRu(s.start()) + " (цель — " +
                                     secondsRu(kWaitGoal) + ")",
                                 workerEn(who) + " waited " + secondsEn(s.longest()) + " from " +
                                     secondsEn(s.start()) + " (the goal is " + secondsEn(kWaitGoal) + ")");
    }
    std::optional<std::string> memory() const override { return first_.memory(kWaitGoal) + second_.memory(kWaitGoal); }
    Span first_, second_;
};

// Consumer 2 begins no turn for 60 s while buffer 2 holds items for it.
class StarveConsumer2 final : public Judge {
    void activity(std::uint8_t worker, Activity a, Time time) override {
        if (worker != zolt::kSquareConsumer) return;
        inTurn_ = a == Activity::inTurn;
        update(time);
    }
    void buffer(std::uint8_t buffer, std::uint16_t count, Time time) override {
        if (buffer != 2) return;
        items_ = count > 0;
        update(time);
    }
    void finish(Time time) override { span_.close(time); }
    void update(Time time) { span_.set(items_ && !inTurn_, time); }
    Verdict verdict() const override {
        const int who = consumerOf(2);
        return judged(span_.longest() >= kStarveGoal,
                                 "в буфере 2 были элементы " + secondsRu(span_.longest()) + " подряд, а поток " +
                                     workerRu(who) + " не начинал хода (цель — " + secondsRu(kStarveGoal) + ")",
                                 "buffer 2 held items for " + secondsEn(span_.longest()) + " on end with no turn of " +
                                     workerEn(who) + " (the goal is " + secondsEn(kStarveGoal) + ")");
    }
    std::optional<std::string> memory() const override {
        return span_.memory(kStarveGoal) + (items_ ? "1" : "0") + (inTurn_ ? "1" : "0");
    }
    Span span_;
    bool items_ = false, inTurn_ = false;
};

// In the drain, a stopped consumer holds it up: the other buffer is empty,
// the stopped one's is not.
class DrainHeld final : public Judge {
    void drain(Time time) override {
        draining_ = true;
        check(time);
    }
    void buffer(std::uint8_t buffer, std::uint16_t count, Time time) override {
        if (buffer == 1 || buffer == 2) count_[buffer - 1] = count;
        check(time);
    }
    void activity(std::uint8_t worker, Activity a, Time time) override {
        if (worker == zolt::kTextConsumer) stopped_[0] = a == Activity::stopped;
        if (worker == zolt::kSquareConsumer) stopped_[1] = a == Activity::stopped;
        check(time);
    }
    void end(int, Time) override { ended_ = true; }
    void check(Time time) {
        if (!draining_ || held_ >= 0) return;
        for (int b = 0; b < 2; ++b)
            if (stopped_[b] && count_[b] > 0 && count_[1 - b] == 0) {
                held_ = time;
                heldBy_ = b + 1;
                left_ = count_[b];
            }
    }
    Verdict verdict() const override {
        if (held_ >= 0) {
            const int who = consumerOf(heldBy_), other = 3 - heldBy_;
            const std::string buffer = std::to_string(heldBy_), emptied = std::to_string(other);
            return judged(
                true,
                "в момент " + secondsRu(held_) + " завершение опустошило буфер " + emptied +
                    ", а остановленный поток " + workerRu(who) + " оставил " + itemsRu(left_) + " в буфере " +
                    buffer,
                "at " + secondsEn(held_) + " the drain had emptied buffer " + emptied + " while stopped " +
                    workerEn(who) + " left " + itemsEn(left_) + " in buffer " + buffer);
        }
        if (!draining_) return judged(false, "завершение так и не началось", "the drain never began");
        if (ended_)
            return judged(false, "завершение опустошило оба буфера: ничто его не задержало",
                                     "the drain emptied both buffers: nothing held it up");
        return judged(false, "завершение шло, и ни один остановленный потребитель его не задержал",
                                 "the drain went on without being held up by a stopped consumer");
    }
    std::optional<std::string> memory() const override { return reached(held_); }
    bool draining_ = false, ended_ = false;
    bool stopped_[2] = {false, false};
    int count_[2] = {0, 0};
    Time held_ = -1;
    int heldBy_ = 0, left_ = 0;
};

// A turn whose time ran out with nothing moved: only a quantum of 0 does
// that, every other turn moves its item or is blocked.
class EmptyTurn final : public Judge {
    void turn(const record::Turn& t) override {
        if (t.finished && t.outcome == record::Outcome::timeOut && at_ < 0) {
            at_ = t.end;
            worker_ = record::workerIndex(t.worker);
        }
    }
    void key(std::uint8_t scanCode, Time) override {
        if (scanCode < 0x80) ++keys_;
    }
    Verdict verdict() const override {
        if (at_ >= 0)
            return judged(true,
                                     "ход потока " + workerRu(worker_) + " закончился по времени в момент " +
                                         secondsRu(at_) + ", не переместив ни одного элемента",
                                     "the turn of " + workerEn(worker_) + " ran out of time with nothing moved at " +
                                         secondsEn(at_));
        return judged(false,
                                 "каждый ход переместил свой элемент или был заблокирован (всего " +
                                     ru(keys_, "клавиша", "клавиши", "клавиш") + ")",
                                 "every turn moved its item or was blocked (" + en(keys_, "key", "keys") + " seen)");
    }
    std::optional<std::string> memory() const override { return reached(at_); }
    Time at_ = -1;
    int worker_ = 0, keys_ = 0;
};

template <class J>
std::unique_ptr<Judge> make() {
    return std::make_unique<J>();
}

const Challenge kChallenges[] = {
    {"fill-buffer-1", "Заполните буфер 1 (13 элементов) не более чем за 20 выборов, без клавиш.",
     "Fill buffer 1 (13 items) within 20 choices, without keys.", {20, 0, 600}, std::nullopt, make<FillBuffer1>},
    {"both-full", "Заполните оба буфера сразу не более чем за 26 выборов, без клавиш.",
     "Have both buffers full at once within 26 choices, without keys.", {26, 0, 900}, std::nullopt, make<BothFull>},
    {"producer-waits",
     "Заставьте производителя ждать 20 с подряд не более чем за 16 выборов, без клавиш (зерно 1).",
     "Keep a producer waiting for 20 s on end within 16 choices, without keys (seed 1).", {16, 0, 600}, 1,
     make<ProducerWaits>},
    {"starve-consumer-2",
     "Потребитель 2 не начинает ни одного хода 60 с, пока в буфере 2 есть элементы; не более 6 выборов, без клавиш.",
     "Consumer 2 begins no turn for 60 s while buffer 2 holds items; within 6 choices, without keys.",
     {6, 0, 600}, std::nullopt, make<StarveConsumer2>},
    {"drain-held",
     "После Esc остановленный потребитель держит завершение: другой буфер пуст, его — нет; не более 2 клавиш и 6 "
     "выборов.",
     "After Esc a stopped consumer holds up the drain: the other buffer is empty, its own is not; within 2 keys and "
     "6 choices.",
     {6, 2, 600}, std::nullopt, make<DrainHeld>},
    {"empty-turn",
     "Пусть ход работника закончится по времени, не переместив ни одного элемента, хотя буфер его не держит; не "
     "более 30 клавиш и 2 выборов, за 60 с.",
     "Have a worker's turn run out of time with nothing moved, though its buffer does not block it; within 30 keys "
     "and 2 choices, in 60 s.",
     {2, 30, 60}, std::nullopt, make<EmptyTurn>},
};

}  // namespace

void Window::close(Time time) {
    if (!closed_) limit_ = std::min(limit_, time);
    closed_ = true;
}
void Window::turn(const record::Turn& t) {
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
void Window::finish(Time t) { judge_.finish(std::min(t, limit_)); }

std::optional<Verdict> overBudget(const Challenge& challenge, std::uint64_t seed, std::size_t choices,
                                  std::size_t keys) {
    const Limits& limits = challenge.limits;
    if (challenge.seed && seed != *challenge.seed)
        return judged(false,
                       "задача решается с зерном " + std::to_string(*challenge.seed) + ", а у решения зерно " +
                           std::to_string(seed),
                       "the challenge is played with seed " + std::to_string(*challenge.seed) +
                           ", the solution has " + std::to_string(seed));
    const auto over = [](std::size_t n, std::size_t budget, const char* one, const char* few, const char* many,
                         const char* oneEn, const char* otherEn) {
        const auto count = static_cast<long long>(n), most = static_cast<long long>(budget);
        return judged(false, ru(count, one, few, many) + ", а бюджет — " + ru(most, one, few, many),
                       en(count, oneEn, otherEn) + ", over the budget of " + std::to_string(most));
    };
    if (choices > limits.maxChoices)
        return over(choices, limits.maxChoices, "выбор", "выбора", "выборов", "choice", "choices");
    if (keys > limits.maxKeys) return over(keys, limits.maxKeys, "клавиша", "клавиши", "клавиш", "key", "keys");
    return std::nullopt;
}

Verdict refusedChoice(std::uint32_t place, std::uint8_t worker) {
    const std::string n = std::to_string(place), w = std::to_string(worker);
    const int i = worker < record::kWorkers ? worker : 0;
    return judged(false,
                  "выбор " + n + " (" + w + ", поток " + workerRu(i) +
                      ") невозможен при завершении: оно выбирает между потребителями, 1 или 3",
                  "choice " + n + " (" + w + ", " + workerEn(i) + ") cannot be taken in the drain, which takes 1 or 3");
}

std::span<const Challenge> challenges() { return kChallenges; }

const Challenge* findChallenge(std::string_view id) {
    for (const Challenge& c : kChallenges)
        if (id == c.id) return &c;
    return nullptr;
}

std::string listing() {
    std::string out;
    for (const Challenge& c : kChallenges) out += std::string(c.id) + "\t" + c.textRu + "\t" + c.textEn + "\n";
    return out;
}

}  // namespace teaching
