/*
 * Reads a condition about a run from text and judges it as the run's events arrive. The parser
 * lays the formula out as a flat list with operands before their operators, and GoalJudge
 * evaluates that list in a single pass with one State per node. Event handlers first call at(),
 * which finishes the earlier moments, and then change the run's state, so events with the same
 * time are judged together. finish() reads the last moment; until then a goal passes only if
 * nothing later can undo it. The verdict comes in Russian and English, with the ranges and
 * stretches that explain a failure.
 */
#include "teaching/goal.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <optional>
#include <queue>

#include "outputs/record/text.h"
#include "platform/key_names.h"

namespace teaching::goal {

using record::Activity;
using record::Time;

// The order carries meaning: isValue() takes everything up to quantum as a value, so a new value
// belongs before active and a new state after quantum.
enum class Kind : std::uint8_t {
    // values
    number, buffer, time, turns, items, quantum,
    // states and events
    active, waiting, stopped, inTurn, draining, ended, timedOut,
    // the operators
    compare, all, any, negation, eventually, always, held
};

enum class Cmp : std::uint8_t { eq, ne, lt, le, gt, ge };

struct Node {
    explicit Node(Kind k) : kind(k) {}
    Kind kind;
    int arg = 0;          // a buffer (1, 2) or a worker's index; the comparison
    double number = 0;    // a number; the seconds of `for`
    Time span = 0;        // the seconds of `for` in the record's time
    // Indices into Formula::nodes, not pointers, so they survive the vector's growth; they are
    // lower than the node's own index.
    std::vector<int> kids;
    std::string text;     // as the verdicts print it
    int level = 5;        // 1 or, 2 and, 3 the prefixes, 4 for, 5 an operand
};

// Holds nothing that changes during a run. Progress lives in the judge, so several judges can
// share one formula.
class Formula {
public:
    std::vector<Node> nodes;  // each after its operands: the last is the whole
};

namespace {

// The position of a name is the worker's index, which the parser stores in Node::arg and the judge
// uses on its arrays.
constexpr const char* kWorkerWords[record::kWorkers] = {"producer1", "consumer1", "producer2", "consumer2"};
// A word's position becomes the comparison node's arg and selects from results in read(): "<=" is
// 3 in both. The two lists must be changed together.
constexpr const char* kCmpWords[] = {"==", "!=", "<", "<=", ">", ">="};

bool isValue(Kind k) { return k <= Kind::quantum; }

// The names of the vocabulary: what each is and whether it takes a worker.
struct Word {
    // For a name that takes a worker, arg is a placeholder which term() replaces with the worker's
    // index; for the buffers it is the number itself.
    std::string_view name;
    Kind kind;
    int arg;
    bool worker;
};
constexpr Word kWords[] = {
    {"buffer1", Kind::buffer, 1, false}, {"buffer2", Kind::buffer, 2, false}, {"t", Kind::time, 0, false},
    {"turns", Kind::turns, 0, true},     {"items", Kind::items, 0, true},     {"quantum", Kind::quantum, 0, true},
    {"active", Kind::active, 0, true},   {"waiting", Kind::waiting, 0, true}, {"stopped", Kind::stopped, 0, true},
    {"in_turn", Kind::inTurn, 0, true},  {"draining", Kind::draining, 0, false}, {"ended", Kind::ended, 0, false},
    {"timed_out", Kind::timedOut, 0, true},
};

const char* const kCondition =
    "expected a condition: a state such as waiting(producer1), a comparison such as buffer1 == 13, not, "
    "eventually, always or '('";
const char* const kValue = "expected a value: a number, buffer1, buffer2, t, turns(W), items(W) or quantum(W)";
const char* const kWorker = "expected a worker: producer1, consumer1, producer2 or consumer2";

std::string quote(std::string_view s) { return "'" + std::string(s) + "'"; }

// A recursive descent with one token of lookahead, described by kind_, start_ and at_. Each rule
// starts with its first token current and, on success, leaves the token after it current. From
// loosest to tightest the rules are or, and, the prefixes, for, and a single condition.
class Parser {
public:
    explicit Parser(std::string_view text) : text_(text) {}

    Parsed formula() {
        // The length is checked before any token is read, so an overlong text costs no parsing.
        // Each later step runs only when the previous one left no fault.
        if (text_.size() > kLongestFormula)
            fail(kLongestFormula, "the formula is longer than " + std::to_string(kLongestFormula) + " bytes");
        else if (next() && kind_ == Tok::end)
            fail(start_, std::string("the formula is empty; ") + kCondition);
        else if (!fault_ && disjunction() >= 0 && kind_ != Tok::end)
            fail(start_, "expected and, or, for or the end of the formula, not " + shown());
        // Fault and nodes are moved out, so a Parser serves for a single formula.
        if (fault_) return {nullptr, std::move(*fault_)};
        auto f = std::make_shared<Formula>();
        f->nodes = std::move(nodes_);
        return {std::move(f), {}};
    }

private:
    enum class Tok { end, name, number, cmp, open, close };

    // The first fault ends the reading: each step gives up with -1 (or
    // false) once a step it took did.
    int fail(std::size_t at, std::string message) {
        // Later failures must not replace the first one, whose position is the nearest to the
        // actual mistake.
        if (!fault_) fault_ = Fault{at, std::move(message)};
        return -1;
    }
    bool refuse(std::size_t at, std::string message) {
        fail(at, std::move(message));
        return false;
    }

    std::string shown() const {
        return kind_ == Tok::end ? "the end of the formula" : quote(text_.substr(start_, at_ - start_));
    }

    // Reads the next token and returns false only after recording a fault; the end of the text is
    // an ordinary token, not a failure.
    bool next() {
        while (at_ < text_.size() && (text_[at_] == ' ' || text_[at_] == '\t' || text_[at_] == '\n' || text_[at_] == '\r'))
            ++at_;
        start_ = at_;
        if (at_ == text_.size()) {
            kind_ = Tok::end;
            return true;
        }
        const char c = text_[at_];
        const auto letter = [](char ch) { return (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') || ch == '_'; };
        const auto digit = [](char ch) { return ch >= '0' && ch <= '9'; };
        if (letter(c)) {
            while (at_ < text_.size() && (letter(text_[at_]) || digit(text_[at_]))) ++at_;
            kind_ = Tok::name;
        } else if (digit(c)) {
            while (at_ < text_.size() && digit(text_[at_])) ++at_;
            if (at_ < text_.size() && text_[at_] == '.') {
                ++at_;
                // A point needs digits on both sides: "3." is refused here, and ".5" fails earlier
                // because no token begins with a point.
                if (at_ == text_.size() || !digit(text_[at_])) return refuse(at_, "expected a digit after the decimal point");
                while (at_ < text_.size() && digit(text_[at_])) ++at_;
            }
            // The letter s may follow directly, so "for 5s" reads as the number 5 and the name s.
            // Any other letter or an underscore is refused, as in "5x".
            if (at_ < text_.size() && letter(text_[at_]) && text_[at_] != 's')
                return refuse(at_, "expected a space or an operator after the number " + quote(text_.substr(start_, at_ - start_)));
            kind_ = Tok::number;
        } else if (c == '(' || c == ')') {
            ++at_;
            kind_ = c == '(' ? Tok::open : Tok::close;
        } else if (c == '=' || c == '!' || c == '<' || c == '>') {
            ++at_;
            // < and > may stand alone or take an =, while a single = or ! is refused, so the text
            // of a cmp token is always found in kCmpWords.
            const bool eq = at_ < text_.size() && text_[at_] == '=';
            if (eq) ++at_;
            if ((c == '=' || c == '!') && !eq)
                return refuse(start_, std::string("expected ") + c + "=; a comparison is ==, !=, <, <=, > or >=");
            kind_ = Tok::cmp;
        } else {
            // A whole UTF-8 character, so that the message shows it.
            std::size_t end = at_ + 1;
            while (end < text_.size() && (static_cast<unsigned char>(text_[end]) & 0xC0) == 0x80) ++end;
            return refuse(at_, "unexpected character " + quote(text_.substr(at_, end - at_)) + "; " + kCondition);
        }
        return true;
    }

    std::string_view word() const { return text_.substr(start_, at_ - start_); }
    bool is(std::string_view name) const { return kind_ == Tok::name && word() == name; }

    // Growing the vector can move its nodes, so a reference to a node must not be used after a
    // call that may add one.
    int add(Node node) {
        nodes_.push_back(std::move(node));
        return static_cast<int>(nodes_.size()) - 1;
    }
    // An operand's text, in parentheses where its operator binds looser.
    std::string operand(int i, int level) const {
        // With "a or b" at level 1 under an and, which asks for 3, the text becomes "(a or b)".
        // The parentheses are derived from the levels, not copied from the input.
        const Node& n = nodes_[static_cast<std::size_t>(i)];
        return n.level < level ? "(" + n.text + ")" : n.text;
    }

    // Prefixes and parentheses are the two ways to recurse, and both pass here, which bounds the
    // use of the stack. The counter is lowered once the nested part is read.
    bool deeper() {
        if (++depth_ <= kDeepestFormula) return true;
        return refuse(start_, "the formula is nested deeper than " + std::to_string(kDeepestFormula) + " levels");
    }

    // Reads one or more parts joined by the same word. A lone part is returned as it is, without a
    // node around it, and "a and b and c" becomes one node with three operands.
    int chain(Kind kind, const char* word, int level, int (Parser::*part)()) {
        const int first = (this->*part)();
        if (first < 0 || !is(word)) return first;
        Node n(kind);
        n.level = level;
        n.kids.push_back(first);
        // level + 1 puts an operand of the same level in parentheses too, so "(a or b) or c" keeps
        // its grouping when printed.
        n.text = operand(first, level + 1);
        while (is(word)) {
            if (!next()) return -1;
            const int k = (this->*part)();
            if (k < 0) return -1;
            n.kids.push_back(k);
            n.text += std::string(" ") + word + " " + operand(k, level + 1);
        }
        // Added after its parts, which keeps operands before operators; the single pass in read()
        // depends on that.
        return add(std::move(n));
    }
    // Since or is built from whole and chains, "a or b and c" means a or (b and c).
    int disjunction() { return chain(Kind::any, "or", 1, &Parser::conjunction); }
    int conjunction() { return chain(Kind::all, "and", 2, &Parser::prefixed); }

    int prefixed() {
        for (const auto& [name, kind] : {std::pair{"not", Kind::negation}, std::pair{"eventually", Kind::eventually},
                                         std::pair{"always", Kind::always}})
            if (is(name)) {
                if (!deeper() || !next()) return -1;
                // The operand is again a prefixed formula, so prefixes stack, as in "not
                // eventually x". It stops before and, so "not a and b" means (not a) and b.
                const int k = prefixed();
                if (k < 0) return -1;
                --depth_;
                Node n(kind);
                n.level = 3;
                n.kids.push_back(k);
                n.text = std::string(name) + " " + operand(k, 3);
                return add(std::move(n));
            }
        // for binds tighter than a prefix: "always x for 3 s" asks at every moment whether x has
        // held for 3 seconds.
        return timed();
    }

    int timed() {
        int k = condition();
        // The loop lets a timed condition be timed again: in "x for 2 s for 3 s" the first result
        // becomes the operand of the second.
        while (k >= 0 && is("for")) {
            if (!next()) return -1;
            if (kind_ != Tok::number) return fail(start_, "expected a number of seconds after 'for', not " + shown());
            const std::string seconds(word());
            const double v = std::strtod(seconds.c_str(), nullptr);
            // Written as a negated range so that anything not clearly inside it is refused, 0
            // included. The upper bound also limits the value converted to Time below.
            if (!(v > 0 && v <= kMostSeconds))
                return fail(start_, "the seconds of 'for' must be more than 0 and at most " +
                                 std::to_string(static_cast<long long>(kMostSeconds)) + ", not " + seconds);
            if (!next()) return -1;
            if (!is("s")) return fail(start_, "expected 's' after the seconds of 'for', not " + shown());
            if (!next()) return -1;
            Node n(Kind::held);
            n.level = 4;
            n.number = v;
            // Rounded to the nearest unit of the record, because the judge compares whole times;
            // n.text keeps the digits as they were typed.
            n.span = static_cast<Time>(std::llround(v * static_cast<double>(record::kSecond)));
            n.kids.push_back(k);
            n.text = operand(k, 4) + " for " + seconds + " s";
            k = add(std::move(n));
        }
        return k;
    }

    int condition() {
        if (kind_ == Tok::open) {
            // Parentheses make no node of their own: the inner index is returned, and operand()
            // prints them again where the levels need them.
            if (!deeper() || !next()) return -1;
            const int k = disjunction();
            if (k < 0) return -1;
            if (kind_ != Tok::close) return fail(start_, "expected and, or, for or ')', not " + shown());
            --depth_;
            return next() ? k : -1;
        }
        if (kind_ == Tok::end) return fail(start_, std::string(kCondition) + " at the end of the formula");
        if (kind_ != Tok::name && kind_ != Tok::number) return fail(start_, std::string(kCondition) + ", not " + shown());
        // A value may open a condition as well as a state, so what was read decides whether a
        // comparison has to follow.
        const int left = term(true);
        if (left < 0) return -1;
        const Node& l = nodes_[static_cast<std::size_t>(left)];
        // A state is a complete condition. A comparison sign after it is left unread, and the
        // caller refuses it.
        if (!isValue(l.kind)) return left;
        if (kind_ != Tok::cmp)
            return fail(start_, "expected ==, !=, <, <=, > or >= after " + l.text + ", not " + shown());
        const std::string op(word());
        const int cmp = static_cast<int>(std::find(std::begin(kCmpWords), std::end(kCmpWords), op) - std::begin(kCmpWords));
        if (!next()) return -1;
        // The right side must be a value. Comparisons do not chain: in "1 < t < 5" the second sign
        // is left over and ends the parse with a fault.
        const int right = term(false);
        if (right < 0) return -1;
        Node n(Kind::compare);
        n.arg = cmp;
        n.kids = {left, right};
        // The left node is looked up again, since reading the right side added a node and may have
        // invalidated the reference l.
        n.text = nodes_[static_cast<std::size_t>(left)].text + " " + op + " " + nodes_[static_cast<std::size_t>(right)].text;
        return add(std::move(n));
    }

    // A value or, where a condition may stand, a state or an event.
    int term(bool conditionToo) {
        if (kind_ == Tok::number) {
            Node n(Kind::number);
            n.text = std::string(word());
            n.number = std::strtod(n.text.c_str(), nullptr);
            return next() ? add(std::move(n)) : -1;
        }
        if (kind_ != Tok::name) return fail(start_, std::string(kValue) + ", not " + shown());
        // Copied before next() moves the token, because the name is needed for the node's text and
        // for messages.
        const std::string name(word());
        const Word* w = std::find_if(std::begin(kWords), std::end(kWords), [&](const Word& x) { return x.name == name; });
        if (w == std::end(kWords)) {
            // The keywords are not in kWords. Where a value is due, as in "buffer1 == not", the
            // message asks for a value instead of calling the word unknown.
            const bool keyword = name == "not" || name == "eventually" || name == "always" || name == "and" ||
                                 name == "or" || name == "for";
            if (keyword && !conditionToo) return fail(start_, std::string(kValue) + ", not " + quote(name));
            return fail(start_, "unknown name " + quote(name) + "; " + (conditionToo ? kCondition : kValue));
        }
        if (!conditionToo && !isValue(w->kind))
            return fail(start_, quote(name) + " is a state, not a value; " + kValue);
        Node n(w->kind);
        n.arg = w->arg;
        n.text = name;
        if (!next()) return -1;
        if (w->worker) {
            if (kind_ != Tok::open) return fail(start_, "expected '(' and a worker after " + quote(name) + ", not " + shown());
            if (!next()) return -1;
            if (kind_ != Tok::name) return fail(start_, std::string(kWorker) + ", not " + shown());
            // The whole token is compared with the list, and the position found becomes the node's
            // arg.
            const auto* found = std::find(std::begin(kWorkerWords), std::end(kWorkerWords), word());
            if (found == std::end(kWorkerWords)) return fail(start_, "unknown worker " + shown() + "; " + kWorker);
            n.arg = static_cast<int>(found - std::begin(kWorkerWords));
            n.text += "(" + std::string(*found) + ")";
            if (!next()) return -1;
            if (kind_ != Tok::close) return fail(start_, "expected ')' after the worker, not " + shown());
            if (!next()) return -1;
        }
        return add(std::move(n));
    }

    std::string_view text_;
    std::size_t at_ = 0, start_ = 0;
    Tok kind_ = Tok::end;
    int depth_ = 0;
    std::vector<Node> nodes_;
    std::optional<Fault> fault_;
};

std::string seconds(Time t) { return record::fixed(static_cast<double>(t) / record::kSecond, 1); }
std::string whole(double v) {
    // Whole values print without decimals: 13 gives "13", 0.5 gives "0.500". The limit of 1e15
    // keeps the cast within the range of long long.
    return v == std::floor(v) && std::fabs(v) < 1e15 ? std::to_string(static_cast<long long>(v)) : record::fixed(v, 3);
}

// The evaluator: the record's state as the formula reads it, and each node's
// value at the last moment read, with what the verdict tells of it.
class GoalJudge final : public Judge {
public:
    // nodes_ is sized through f_, which works because f_ is declared first and so already holds
    // the formula. A null keys pointer allows all keys; an empty list allows none.
    GoalJudge(std::shared_ptr<const Formula> f, std::shared_ptr<const std::vector<std::uint8_t>> keys)
        : f_(std::move(f)), keys_(std::move(keys)), nodes_(f_->nodes.size()) {}

    void turn(const record::Turn& t) override {
        at(t.end);
        if (!record::isWorker(t.worker)) return;
        const int w = record::workerIndex(t.worker);
        // Marks the turn as present in the record. It has to be set before the activity that ends
        // the turn, which otherwise takes the turn back out of the count.
        reported_[w] = true;
        // A pulse, not a state: read() clears it, so timed_out is true for the one moment at which
        // the turn ended.
        if (t.finished && t.outcome == record::Outcome::timeOut) timedOut_[w] = true;
    }
    void activity(std::uint8_t worker, Activity a, Time time) override {
        at(time);
        if (!record::isWorker(worker)) return;
        const int w = record::workerIndex(worker);
        if (a == Activity::inTurn) {
            // Counted on entry, so a running turn is included. One taken back at the same time is
            // never seen by the formula, since read() waits until that moment is over.
            ++turns_[w];
            reported_[w] = false;
        } else if (inTurn_[w] && !reported_[w]) {
            // A turn the record leaves out: it took no time and changed nothing.
            --turns_[w];
        }
        // Updated last, because the test above needs to know whether the worker was in its turn
        // before this event.
        inTurn_[w] = a == Activity::inTurn;
    }
    void label(std::uint8_t worker, record::Label l, Time time) override {
        at(time);
        if (!record::isWorker(worker)) return;
        state_[record::workerIndex(worker)] = l == record::Label::waiting   ? Activity::waiting
                                               : l == record::Label::stopped ? Activity::stopped
                                                                              : Activity::ready;
    }
    void value(int field, int v, Time time) override {
        at(time);
        // Fields 1 to kWorkers are the quanta in worker order; other fields still advance the time
        // through at().
        if (field >= 1 && field <= record::kWorkers) quantum_[field - 1] = v;
    }
    void buffer(std::uint8_t b, std::uint16_t count, Time time) override {
        at(time);
        // The comparison with the old count has to come before the store. A repeated count moves
        // no item, and a change is credited to the worker whose turn is on.
        if (b >= 1 && b <= 2) {
            // The item moved by the turn in progress.
            for (int w = 0; w < record::kWorkers; ++w)
                if (inTurn_[w] && count != buffer_[b - 1]) ++items_[w];
            buffer_[b - 1] = count;
        }
    }
    void key(std::uint8_t code, Time time) override {
        // Reads the earlier moments before the test below, so a goal met before this key counts as
        // met. One that would come true at the same time as the key does not.
        at(time);
        // A key the challenge does not allow fails it, unless the goal was met before.
        if (code >= 0x80 || !keys_ || refusedKey_ >= 0 || passedForGood()) return;
        // Only presses get this far, and after the first refusal no other is recorded, so the
        // verdict names the earliest key.
        if (std::find(keys_->begin(), keys_->end(), code) == keys_->end()) {
            refusedKey_ = code;
            refusedAt_ = time;
        }
    }
    void drain(Time time) override {
        at(time);
        draining_ = true;
        // The shutdown stops the producers and makes the consumers active
        // without writing their labels.
        for (int w = 0; w < record::kWorkers; ++w) state_[w] = w % 2 == 0 ? Activity::stopped : Activity::ready;
    }
    void end(int, Time time) override {
        at(time);
        ended_ = true;
    }
    // The choice itself is not used, but its time is still a moment at which the formula is read.
    void choice(std::uint8_t, std::uint32_t, Time time) override { at(time); }
    // Reads the end of the run even without an event there, so that t and a running for count up
    // to it. A second call changes nothing.
    void finish(Time time) override {
        if (finished_) return;
        settle(time);
        if (last_ < time || !read_) read(time);
        finished_ = true;
    }

    Verdict verdict() const override;
    record::Time passedAt() const override { return passedAt_; }

    // What the rest of the run's verdict depends on beyond the run's state
    // now: the temporal operators' progress, the counts the formula reads
    // (they are history), a refused key.
    std::optional<std::string> memory() const override {
        // Only the fact of a refusal matters for pass or fail, not which key it was or when.
        std::string m = refusedKey_ >= 0 ? "k" : "-";
        const std::vector<Node>& ns = f_->nodes;
        for (std::size_t i = 0; i < ns.size(); ++i) {
            const Node& n = ns[i];
            const State& s = nodes_[i];
            // Each operator gives the least that can still change the outcome: one bit for
            // eventually and always, the start of the current stretch for `for`, with -1 while its
            // operand is false. Buffers, states and quanta belong to the run's own state and are
            // left out.
            switch (n.kind) {
                case Kind::eventually: m += s.on ? " e1" : " e0"; break;
                case Kind::always: m += s.from < 0 ? " a1" : " a0"; break;
                case Kind::held: m += " h" + std::to_string(s.from); break;
                case Kind::turns: m += " t" + std::to_string(turns_[n.arg]); break;
                case Kind::items: m += " i" + std::to_string(items_[n.arg]); break;
                case Kind::timedOut: m += timedOut_[n.arg] ? " o1" : " o0"; break;
                default: break;
            }
        }
        return m;
    }

private:
    // Runs parallel to Formula::nodes. Values use number, conditions use on.
    struct State {
        bool on = false;
        bool settled = false;  // the value holds whatever comes later
        double number = 0;
        Time first = -1;       // the first moment it held
        Time from = -1;        // `for`: where the stretch of its operand began
        Time longest = -1, longestFrom = 0;
        double least = 0, most = 0;  // a value's range
    };

    // eventually gets here as soon as it has held. always cannot, since it settles only by
    // failing, so its pass has to wait for the end.
    bool passedForGood() const {
        const State& root = nodes_.back();
        return read_ && root.on && root.settled;
    }

    // An event at `time`: the moment before it is read first, and every
    // moment where a `for` comes true before it.
    void at(Time time) {
        // Events at the pending time join that moment: with events at 5, 5 and 8, the third one
        // causes moment 5 to be read with both changes in place. Time 0 is pending from the start,
        // so the first events join the initial state.
        if (time <= pending_) return;
        // The caller has not yet applied its change, so the state read here is the one that lasted
        // until this event.
        settle(time);
        pending_ = time;
        unread_ = true;
    }
    void settle(Time time) {
        if (unread_) read(pending_);
        unread_ = false;
        // A due time equal to the event's is read with the old state. If x holds from 2 s and an
        // event ends it at 5 s, "x for 3 s" is true at 5; that moment is read again later with x
        // false.
        while (!due_.empty() && due_.top() <= time) {
            const Time t = due_.top();
            // Entries are not withdrawn when an operand fails early. Such a read is merely an
            // extra evaluation, and t > last_ skips moments already passed.
            due_.pop();
            if (t > last_) read(t);
        }
    }

    void read(Time m) {
        const std::vector<Node>& ns = f_->nodes;
        // One pass is enough: operands come first, so kid() returns values already computed for
        // moment m.
        for (std::size_t i = 0; i < ns.size(); ++i) {
            const Node& n = ns[i];
            State& s = nodes_[i];
            const auto kid = [&](std::size_t k) -> const State& { return nodes_[static_cast<std::size_t>(n.kids[k])]; };
            switch (n.kind) {
                case Kind::number: s.number = n.number; break;
                case Kind::buffer: s.number = buffer_[n.arg - 1]; break;
                // Values of t exist only at moments that are read, so t == 5 holds only if a read
                // falls exactly on it.
                case Kind::time: s.number = static_cast<double>(m) / record::kSecond; break;
                case Kind::turns: s.number = turns_[n.arg]; break;
                case Kind::items: s.number = items_[n.arg]; break;
                case Kind::quantum: s.number = quantum_[n.arg]; break;
                case Kind::active: s.on = state_[n.arg] == Activity::ready; break;
                case Kind::waiting: s.on = state_[n.arg] == Activity::waiting; break;
                case Kind::stopped: s.on = state_[n.arg] == Activity::stopped; break;
                case Kind::inTurn: s.on = inTurn_[n.arg]; break;
                // Draining and ended are never reset during a run, so they are settled as soon as
                // they are true.
                case Kind::draining: s.on = s.settled = draining_; break;
                case Kind::ended: s.on = s.settled = ended_; break;
                case Kind::timedOut: s.on = timedOut_[n.arg]; break;
                case Kind::compare: {
                    const double a = kid(0).number, b = kid(1).number;
                    // In the order of kCmpWords, which gave n.arg.
                    const bool results[] = {a == b, a != b, a < b, a <= b, a > b, a >= b};
                    s.on = results[n.arg];
                    break;
                }
                case Kind::all:
                case Kind::any: {
                    // Settled: every operand settled, or one settled that
                    // decides alone (false for and, true for or).
                    const bool all = n.kind == Kind::all;
                    bool on = all, firm = true, decider = false;
                    for (std::size_t k = 0; k < n.kids.size(); ++k) {
                        on = all ? on && kid(k).on : on || kid(k).on;
                        firm = firm && kid(k).settled;
                        // For and, a settled false decides; for or, a settled true. Once "always
                        // x" has failed, "always x and y" is settled as false whatever y does.
                        decider = decider || (kid(k).settled && kid(k).on != all);
                    }
                    s.on = on;
                    s.settled = firm || decider;
                    break;
                }
                case Kind::negation:
                    s.on = !kid(0).on;
                    // Negation swaps the value but not its finality: once always has failed, its
                    // negation is true for good.
                    s.settled = kid(0).settled;
                    break;
                case Kind::eventually:
                    // Keeps its own earlier value, so one true moment is enough for the rest of
                    // the run.
                    s.on = s.on || kid(0).on;
                    s.settled = s.on;
                    break;
                case Kind::always:
                    // from is set once and never cleared, so it remains the first failure, which
                    // the verdict reports.
                    if (!kid(0).on && s.from < 0) s.from = m;  // where it first failed
                    s.on = s.from < 0;
                    s.settled = !s.on;
                    break;
                case Kind::held: {
                    const bool on = kid(0).on;
                    if (on && s.from < 0) {
                        s.from = m;
                        // Schedules a read at the moment the span is complete, so the `for` comes
                        // true on time even if no event happens then.
                        due_.push(m + n.span);
                    }
                    // Done before from is cleared, so the moment the operand fails still closes
                    // the stretch: true from 2 s and false at 6 s gives 4 s.
                    if (s.from >= 0 && m - s.from > s.longest) {
                        s.longest = m - s.from;
                        s.longestFrom = s.from;
                    }
                    if (!on) s.from = -1;
                    // A false operand ends the test before from, just set to -1, can enter the
                    // subtraction.
                    s.on = on && m - s.from >= n.span;
                    break;
                }
            }
            if (s.on && s.first < 0) s.first = m;
            if (isValue(n.kind) && n.kind != Kind::number && n.kind != Kind::time) {
                // The first read sets both bounds. Starting from the default 0 would put a 0 into
                // the range of a quantum that has been 3 throughout.
                s.least = read_ ? std::min(s.least, s.number) : s.number;
                s.most = read_ ? std::max(s.most, s.number) : s.number;
            }
        }
        read_ = true;
        last_ = m;
        // Recorded only for a pass that is final at once. A goal that depends on the end of the
        // run leaves it at -1, even if the verdict then passes.
        if (passedAt_ < 0 && nodes_.back().on && nodes_.back().settled) passedAt_ = m;
        std::fill(std::begin(timedOut_), std::end(timedOut_), false);
    }

    std::shared_ptr<const Formula> f_;
    std::shared_ptr<const std::vector<std::uint8_t>> keys_;
    std::vector<State> nodes_;
    // Ordered by greater, so the earliest due time is on top.
    std::priority_queue<Time, std::vector<Time>, std::greater<>> due_;
    Time pending_ = 0, last_ = 0;
    bool unread_ = true;  // the moment at pending_ (at first, the start)
    bool read_ = false, finished_ = false;

    int buffer_[2] = {0, 0};
    Activity state_[record::kWorkers] = {Activity::ready, Activity::ready, Activity::ready, Activity::ready};
    bool inTurn_[record::kWorkers] = {};
    bool reported_[record::kWorkers] = {};
    bool timedOut_[record::kWorkers] = {};
    int turns_[record::kWorkers] = {};
    int items_[record::kWorkers] = {};
    int quantum_[record::kWorkers] = {};
    bool draining_ = false, ended_ = false;
    int refusedKey_ = -1;
    Time refusedAt_ = 0;
    Time passedAt_ = -1;
};

Verdict GoalJudge::verdict() const {
    // A refused key outweighs the formula. key() does not record one after the goal was met for
    // good, so this cannot take back such a pass.
    if (refusedKey_ >= 0) {
        const auto nameOf = [](int code) {
            static constexpr char kHex[] = "0123456789ABCDEF";
            const std::string_view name = platform::keys::nameOf(code);
            // Keys without a name print as two hex digits: 42 gives 42 >> 4 = 2 and 42 & 15 = 10,
            // so "0x2A".
            return name.empty() ? std::string("0x") + kHex[code >> 4] + kHex[code & 15] : std::string(name);
        };
        std::string allowed;
        for (const std::uint8_t k : *keys_) allowed += (allowed.empty() ? "" : ", ") + nameOf(k);
        const std::string name = nameOf(refusedKey_);
        const std::string ru = allowed.empty() ? "задача не разрешает клавиш" : "задача разрешает только " + allowed;
        const std::string en = allowed.empty() ? "the challenge allows no key" : "the challenge allows only " + allowed;
        return {false, "клавиша " + name + " в момент " + seconds(refusedAt_) + " с: " + ru,
                "key " + name + " at " + seconds(refusedAt_) + " s: " + en};
    }
    const std::vector<Node>& ns = f_->nodes;
    const Node& root = ns.back();
    const State& r = nodes_.back();
    // During the run just a settled truth passes; after finish() the value at the last moment is
    // enough.
    const bool passed = read_ && r.on && (finished_ || r.settled);
    const std::string end = seconds(last_);

    // What a failed goal's values and stretches came to.
    std::vector<std::string> ru, en, seen;
    for (std::size_t i = 0; i < ns.size(); ++i) {
        const Node& n = ns[i];
        const State& s = nodes_[i];
        if (n.kind == Kind::held) {
            const std::string& what = ns[static_cast<std::size_t>(n.kids[0])].text;
            // longest starts at -1, so an operand that held for a single moment has 0 and is told
            // as a stretch of 0.0 s, not as never held.
            if (s.longest < 0) {
                ru.push_back(what + " не выполнялось ни разу");
                en.push_back(what + " never held");
            } else {
                ru.push_back("самый долгий отрезок " + what + " — " + seconds(s.longest) + " с, с момента " +
                             seconds(s.longestFrom) + " с");
                en.push_back("the longest stretch of " + what + " was " + seconds(s.longest) + " s, from " +
                             seconds(s.longestFrom) + " s");
            }
        } else if (isValue(n.kind) && n.kind != Kind::number && n.kind != Kind::time && read_ &&
                   std::find(seen.begin(), seen.end(), n.text) == seen.end()) {
            // Nodes are told apart by their text, so "buffer1 > 2 and buffer1 < 9" reports the
            // range of buffer1 once.
            seen.push_back(n.text);
            if (s.least == s.most) {
                ru.push_back(n.text + ": " + whole(s.least));
                en.push_back(n.text + " was " + whole(s.least));
            } else {
                ru.push_back(n.text + ": от " + whole(s.least) + " до " + whole(s.most));
                en.push_back(n.text + " was from " + whole(s.least) + " to " + whole(s.most));
            }
        }
    }
    const auto details = [](const std::vector<std::string>& parts) {
        std::string out;
        // The first part opens the parenthesis and later ones follow a semicolon: a and b give "
        // (a; b)". Without parts the result is empty, so no bare brackets appear.
        for (const std::string& p : parts) out += (out.empty() ? " (" : "; ") + p;
        return out.empty() ? out : out + ")";
    };
    const std::string said = root.text + ": ";
    // The outermost operator picks the wording: eventually can name the first moment it held,
    // always the moment it failed, and other goals speak of the end.
    if (root.kind == Kind::eventually) {
        if (passed) return {true, said + "впервые выполнено в момент " + seconds(r.first) + " с",
                            said + "first held at " + seconds(r.first) + " s"};
        return {false, said + "не выполнено ни разу до момента " + end + " с" + details(ru),
                said + "never held up to " + end + " s" + details(en)};
    }
    if (root.kind == Kind::always) {
        if (passed) return {true, said + "выполнялось в каждый момент до " + end + " с",
                            said + "held at every moment up to " + end + " s"};
        return {false, said + "нарушено в момент " + seconds(r.from) + " с" + details(ru),
                said + "failed at " + seconds(r.from) + " s" + details(en)};
    }
    // These goals, comparisons and plain states among them, are told by their value at the last
    // moment read; the details show how near a failed one came.
    if (passed) return {true, said + "выполнено в конце, в момент " + end + " с", said + "held at the end, at " + end + " s"};
    return {false, said + "не выполнено в конце, в момент " + end + " с" + details(ru),
            said + "did not hold at the end, at " + end + " s" + details(en)};
}

}  // namespace

// The result holds either a formula or the first fault with its byte position in the text.
Parsed parse(std::string_view text) { return Parser(text).formula(); }

// The last node is the whole formula, so its text is the input with uniform spacing and only the
// parentheses it needs. The formula must have at least one node, as one returned by parse() does.
std::string text(const Formula& formula) { return formula.nodes.back().text; }

// The judge shares ownership of the formula and the key list, so the caller may let go of both
// while the run goes on.
std::unique_ptr<Judge> judge(std::shared_ptr<const Formula> formula,
                             std::shared_ptr<const std::vector<std::uint8_t>> allowedKeys) {
    return std::make_unique<GoalJudge>(std::move(formula), std::move(allowedKeys));
}

}  // namespace teaching::goal
