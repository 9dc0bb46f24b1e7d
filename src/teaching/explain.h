// Why each worker is where it is: a view of the run's record that keeps, for
// every worker, what its state field shows, the state the program holds,
// whether its turn is under way, its buffer and whether that buffer would
// block its next turn, since when each holds, and what made it so; told in
// Russian and in English. zolt-sim's --explain and the page's explain() ask
// the same view.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "outputs/record/run_model.h"
#include "state/constants.h"
#include "teaching/languages.h"

namespace teaching {

struct WorkerWhy {
    int worker = 0;         // 0 to 3
    std::string shown;      // the state field's text, its trailing blanks dropped
    std::string label;      // the last label written there, without its trailing blank
    const char* state = "active";  // as the program holds it: "active", "waiting", "stopped"
    bool inTurn = false;
    int buffer = 0;         // the items in its buffer
    bool wouldBlock = false;  // its buffer is full (a producer) or empty (a consumer)
    int quantum = 0;        // ticks
    // Since when each holds, in seconds: the state (`since`), the field's
    // text, `inTurn`, the buffer's count and `wouldBlock`.
    double since = 0, shownSince = 0, turnSince = 0, bufferSince = 0, blockSince = 0;
    Texts why;  // in each language
};

class Explainer final : public record::View {
public:
    // A variant's pause is the one its words tell.
    explicit Explainer(const zolt::Constants& constants = zolt::kAsWritten);
    void turn(const record::Turn& turn) override;
    void activity(std::uint8_t worker, record::Activity activity, record::Time time) override;
    void buffer(std::uint8_t buffer, std::uint16_t count, record::Time time) override;
    void key(std::uint8_t scanCode, record::Time time) override;
    void drain(record::Time time) override;
    void end(int exitCode, record::Time time) override;
    void label(std::uint8_t worker, record::Label label, record::Time time) override;
    void value(int field, int value, record::Time time) override;

    // The four workers as the record stands now.
    std::array<WorkerWhy, record::kWorkers> explain() const;

private:
    enum class Cause : std::uint8_t { start, turn, key, drain };
    struct KeyPress {
        int code = -1;  // the make code, -1 none
        record::Time time = 0;
    };
    struct Worker {
        std::array<std::string_view, 11> cells{};  // the state field, a character each
        record::Label label = record::Label::notStarted;
        record::Time labelAt = 0, shownSince = 0;
        int state = 0;  // 0 active, 1 waiting, 2 stopped
        record::Time stateSince = 0;
        Cause cause = Cause::start;
        KeyPress by;  // the key that made the state, for Cause::key
        bool inTurn = false;
        record::Time turnSince = 0;  // the turn's start, or its end once over
        bool itemInTurn = false;
        record::Time itemAt = 0;
        bool hadTurn = false;  // a turn that changed the screen is over
        record::Turn last{};
        bool wouldBlock = false;
        record::Time blockSince = 0;
        int quantum = 0;
    };
    struct Buffer {
        int count = 0;
        record::Time since = 0;
    };

    Worker& of(std::uint8_t id) { return workers_[record::workerIndex(id)]; }
    void setState(Worker& w, int state, Cause cause, record::Time time);
    void settleBlock(std::uint8_t id, record::Time time);
    void explainOne(std::uint8_t id, WorkerWhy& out) const;

    std::array<Worker, record::kWorkers> workers_{};
    std::array<Buffer, record::kBuffers> buffers_{};
    KeyPress lastMake_;
    bool drained_ = false, ended_ = false;
    record::Time pause_;  // after each item
    record::Time drainAt_ = 0, endAt_ = 0;
    KeyPress drainKey_;
    int exitCode_ = 0;
};

// One moment's explanation as a JSON array of four objects, on one line.
std::string json(const std::array<WorkerWhy, record::kWorkers>& why);

}  // namespace teaching
