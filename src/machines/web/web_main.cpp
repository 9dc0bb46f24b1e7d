// The browser's machine: the virtual-time PC, paced by the page's clock.
//
// The page sets a target moment; the program runs until it would have to wait
// beyond it and then sleeps (Asyncify unwinds the stack back to the page)
// until the page moves the target on or feeds a key. Ending the process
// abandons the sleeping stack for good; the page starts the next run afresh.
#include <emscripten/emscripten.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <iterator>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "control/program.h"
#include "handlers/timer.h"
#include "state/controls.h"
#include "state/threads.h"
#include "platform/key_names.h"
#include "platform/palette.h"
#include "platform/pc_model.h"
#include "platform/record.h"
#include "outputs/record/run_model.h"
#include "outputs/record/stats.h"
#include "outputs/record/trace.h"
#include "outputs/record/variant.h"
#include "machines/sim/packed_draws.h"
#include "machines/sim/sim.h"
#include "platform/timer_clock.h"
#include "teaching/explain.h"
#include "machines/web/web_questions.h"
#include "machines/web/web_challenges.h"

extern "C" {
// From web_library.js. zolt_wait sleeps until the page wakes the program
// (by `quiet` if no key comes first), zolt_choice_wait until the page
// answers a pending draw; zolt_exit never returns.
void zolt_wait(double next, double quiet);
void zolt_choice_wait(void);
void zolt_exit(int code);
void zolt_stdout(const char* bytes, int length);
}

namespace {

sim::Options options;
sim::Clock target = 0;
bool running = false;
platform::machine::PageSnapshot page{};
constexpr sim::Clock kStepLimit = 60 * sim::kClockHz;  // a step finds no turn: it stops there

// What the page draws under the screen, as it happens. A worker or a buffer
// is counted from 0; the page reads the entries field by field.
enum What { kActivity = 0, kBuffer = 1, kKey = 2, kDrain = 3, kEnd = 4 };
class Timeline final : public record::View {
public:
    struct Entry {
        What what;
        int subject;
        int value;
        double seconds;
    };
    std::vector<Entry> entries;
    void activity(std::uint8_t worker, record::Activity a, record::Time t) override {
        add(kActivity, record::workerIndex(worker), static_cast<int>(a), t);
    }
    void buffer(std::uint8_t buffer, std::uint16_t count, record::Time t) override {
        add(kBuffer, record::bufferIndex(buffer), count, t);
    }
    void key(std::uint8_t scanCode, record::Time t) override { add(kKey, 0, scanCode, t); }
    void drain(record::Time t) override { add(kDrain, 0, 0, t); }
    void end(int exitCode, record::Time t) override { add(kEnd, 0, exitCode, t); }

private:
    void add(What what, int subject, int value, record::Time t) {
        entries.push_back({what, subject, value, static_cast<double>(t) / record::kSecond});
    }
};

// The run's record: the live timeline, the trace and, after the end, the
// statistics. A step pauses the machine where the next turn begins.
struct Record final : platform::events::Recorder {
    record::RunModel model;
    Timeline timeline;
    std::string trace;
    record::TraceView traceView;
    record::StatsView stats;
    teaching::Explainer explainer;
    bool stepping = false;
    explicit Record(const zolt::Constants& constants)
        : traceView(trace, constants), stats(constants), explainer(constants) {
        model.addView(timeline);
        model.addView(traceView);
        model.addView(stats);
        model.addView(explainer);
    }
    void record(const platform::events::Event& e) override {
        model.record(e);
        if (stepping && e.kind == platform::events::Kind::turnBegin) {
            stepping = false;
            target = sim::now();
        }
    }
};
std::unique_ptr<Record> runRecord;
std::string text;  // the last text handed to the page

bool pace(sim::Clock next) {
    // Time stands at a verdict until the page has seen it (it pauses there).
    if (web::challenge::justDecided()) target = std::min(target, sim::now());
    if (next <= target) return true;
    // The page need not wake before the first moment that may change what it
    // shows: ticks that only count are run in one go then.
    const sim::Clock quiet = std::min(sim::quietUntil(next, zolt::ticksBeforeTimerActs()), web::challenge::limitClock());
    zolt_wait(static_cast<double>(next), static_cast<double>(std::max(quiet, next)));
    return next <= target;
}

// Every draw made, as --print-draws has it, kept compactly: with all four
// workers stopped a virtual day makes some 13 M of them, many at one moment
// (turns that move no time) and nearly all the generator's. The workers go
// four to a byte, the clocks as runs of draws at one moment, the chosen draws
// as a list of their indexes.
class MadeDraws {
public:
    void add(std::uint8_t worker, bool steered, sim::Clock at) {
        const std::uint64_t i = workers_.size();
        if (steered) steered_.push_back(static_cast<double>(i));
        if (runs_.empty() || runs_.back().clock != at) runs_.push_back({at, i});
        workers_.add(worker);
    }
    std::uint64_t size() const { return workers_.size(); }
    int worker(std::uint64_t i) const { return workers_.at(i); }
    // How many were made at or before `at` (the clocks never go back).
    std::uint64_t before(sim::Clock at) const {
        const auto run = std::upper_bound(runs_.begin(), runs_.end(), at, [](sim::Clock v, const Run& r) { return v < r.clock; });
        return run == runs_.end() ? size() : run->first;
    }
    // The indexes of those the list or the user chose, in order.
    const std::vector<double>& steered() const { return steered_; }
    // Calls `keep` with each of its buffers.
    template <typename Keep> void buffers(Keep keep) const {
        keep(workers_.bytes());
        keep(steered_);
        keep(runs_);
    }

private:
    struct Run {
        sim::Clock clock;
        std::uint64_t first;  // the index of its first draw
    };
    sim::PackedDraws workers_;
    std::vector<double> steered_;
    std::vector<Run> runs_;
};

// The scheduler's draws: the run's list (zolt-sim's --draws), then, in
// scheduler mode, the user.
struct Draws {
    std::vector<int> given;
    bool asking = false;  // scheduler mode
    std::optional<platform::machine::Draw> pending;
    std::optional<std::uint8_t> answer;
    bool generator = false;  // the answer: the generator's draw
    bool refused = false;  // an entry of the list its draw could not take: the run stops there
    MadeDraws made;
};
Draws draws;

bool takes(const platform::machine::Draw& draw, int worker) {
    return std::find(draw.workers.begin(), draw.workers.end(), worker) != draw.workers.end();
}

std::optional<std::uint8_t> choose(const platform::machine::Draw& draw) {
    web::challenge::drawn(draw.place);  // decided before a choice beyond the budget is asked for
    std::optional<std::uint8_t> chosen;
    if (draw.place <= draws.given.size()) {
        const int worker = draws.given[draw.place - 1];
        if (takes(draw, worker)) chosen = static_cast<std::uint8_t>(worker);
        else {
            draws.refused = true;
            web::challenge::refused(draw.place, static_cast<std::uint8_t>(worker));
        }
    }
    // A draw that can take one worker alone (round-robin) leaves nothing to ask.
    if (draws.refused || (!chosen && draws.asking && draw.workers.size() > 1)) {
        // Virtual time stands still while the page waits for its user; a
        // refused entry waits for good.
        draws.pending = draw;
        draws.answer.reset();
        draws.generator = false;
        (void)web::challenge::justDecided();  // time stands at the draw anyway
        while (draws.refused || (!draws.answer && !draws.generator)) zolt_choice_wait();
        draws.pending.reset();
        chosen = draws.answer;
    }
    draws.made.add(chosen.value_or(draw.seeded), chosen.has_value(), sim::now());
    return chosen;
}

// The record's buffers as zolt_kept_spans() hands them (a fixed array:
// taking them allocates nothing).
constexpr std::size_t kKeptFields = 4;
std::array<double, 6 * kKeptFields> keptSpans{};
std::size_t keptCount = 0;
void keepSpan(const void* data, std::size_t size, std::size_t capacity, std::size_t element) {
    constexpr std::size_t kTail = 3;  // the elements that may yet change
    const auto at = reinterpret_cast<std::uintptr_t>(data);
    keptSpans.at(keptCount++) = static_cast<double>(at);
    keptSpans.at(keptCount++) = static_cast<double>(size <= kTail ? 0 : (size - kTail) * element);
    // A string's NUL after its end is in use too.
    keptSpans.at(keptCount++) = static_cast<double>(size * element + 1);
    keptSpans.at(keptCount++) = static_cast<double>(capacity * element);
}
template <typename C> void keepSpan(const C& c) { keepSpan(c.data(), c.size(), c.capacity(), sizeof(*c.data())); }

}  // namespace

extern "C" {

// ---- Before a run.
EMSCRIPTEN_KEEPALIVE void zolt_reset() {
    options = sim::Options{};
    draws = Draws{.asking = draws.asking};
    target = 0;
    running = false;
}
EMSCRIPTEN_KEEPALIVE void zolt_arg(const char* utf8) { options.args.emplace_back(utf8); }
// The seed as decimal digits, so that every 64-bit seed comes through whole.
EMSCRIPTEN_KEEPALIVE void zolt_seed(const char* digits) { options.seed = std::strtoull(digits, nullptr, 10); }
// One of the program's constants, as zolt-sim's --NAME VALUE and a link's
// NAME=VALUE: 1 when taken, 0 (nothing changed) when refused.
EMSCRIPTEN_KEEPALIVE int zolt_constant(const char* name, const char* value) {
    return record::setConstant(options.constants, name, value) ? 1 : 0;
}
// The constants' names (from 0), what a value of each must be, and whether
// `value` is one: for the link's messages, in zolt-sim's words.
EMSCRIPTEN_KEEPALIVE int zolt_constant_count() { return static_cast<int>(record::constantNames().size()); }
EMSCRIPTEN_KEEPALIVE const char* zolt_constant_name(int i) {
    const auto names = record::constantNames();
    return i >= 0 && static_cast<std::size_t>(i) < names.size() ? names[static_cast<std::size_t>(i)].name : "";
}
EMSCRIPTEN_KEEPALIVE const char* zolt_constant_takes(const char* name) {
    text = record::takes(name);
    return text.c_str();
}
EMSCRIPTEN_KEEPALIVE int zolt_constant_fits(const char* name, const char* value) {
    zolt::Constants scratch;
    return record::setConstant(scratch, name, value) ? 1 : 0;
}
// A fork's second run changes a constant from its moment on: the pause
// (each that begins after it) and the scheduler's rule (each pick after it)
// act where they are read; the start values act at the start-up alone, so
// no fork takes them.
static bool forkTakes(const char* name) {
    return std::string_view(name) == "pause" || std::string_view(name) == "policy";
}
EMSCRIPTEN_KEEPALIVE int zolt_fork_takes(const char* name) { return forkTakes(name) ? 1 : 0; }
// Into the run that sleeps, as forkTakes allows: 1 when taken, 0 refused.
EMSCRIPTEN_KEEPALIVE int zolt_fork_constant(const char* name, const char* value) {
    zolt::Constants changed = zolt::constants;
    if (!forkTakes(name) || !record::setConstant(changed, name, value)) return 0;
    zolt::constants = changed;
    // Its figures and its variant's line name the fork's constants, as
    // zolt-sim --versus names the second run's.
    options.constants = changed;
    if (runRecord) runRecord->stats.rename(changed);
    return 1;
}
// The run's variant as its figures name it ("pause=200 policy=round-robin"),
// "" for the program as written: once the run has started, a challenge's too.
EMSCRIPTEN_KEEPALIVE const char* zolt_variant() {
    text = record::variantText(options.constants);
    return text.c_str();
}
// The same as its JSON object ({"pause":200}; {} for the program as
// written), as an answer file carries it.
EMSCRIPTEN_KEEPALIVE const char* zolt_variant_json() {
    text = record::variantJson(options.constants);
    return text.c_str();
}

// ---- Keys: before a run they join its script, during a run they are fed.
EMSCRIPTEN_KEEPALIVE void zolt_scan(double time, int byte) {
    const sim::ScanByte b{static_cast<sim::Clock>(time), static_cast<std::uint8_t>(byte)};
    if (running)
        sim::feedScanByte(b);
    else
        options.scanBytes.push_back(b);
}

// Runs the program from its start-up until it first waits beyond `until`
// (or ends); from then on the page paces it.
EMSCRIPTEN_KEEPALIVE void zolt_start(double until) {
    target = static_cast<sim::Clock>(until);
    options.pace = &pace;
    options.choose = &choose;
    options.onExit = [](int code) { zolt_exit(code); };
    options.onStdout = [](const std::string& bytes) { zolt_stdout(bytes.data(), static_cast<int>(bytes.size())); };
    // A start-up failure's wait ends at once: the page shows its message and
    // the exit status instead.
    options.input = "\n";
    platform::machine::closeAllFiles();
    // A challenge is played on its own constants, whatever the link says.
    if (const zolt::Constants* fixed = web::challenge::constants()) options.constants = *fixed;
    runRecord = std::make_unique<Record>(options.constants);
    web::challenge::begin(runRecord->model, options.seed);
    platform::events::recorder = runRecord.get();
    web::prepareQuestions(options, runRecord->model);
    running = true;
    sim::run(options, [&] { zolt::runProgram(options.constants); });
}

EMSCRIPTEN_KEEPALIVE void zolt_target(double t) {
    if (static_cast<sim::Clock>(t) > target) target = static_cast<sim::Clock>(t);
}
// Lets the machine run on to where the next turn begins (at most a minute on).
EMSCRIPTEN_KEEPALIVE void zolt_step() {
    runRecord->stepping = true;
    target = std::max(target, sim::now()) + kStepLimit;
}

// ---- The scheduler's draws. Before a run: the list, entry by entry (the
// page checks each is 0 to 3). At any time: scheduler mode on or off.
EMSCRIPTEN_KEEPALIVE void zolt_draw(int worker) { draws.given.push_back(worker); }
EMSCRIPTEN_KEEPALIVE void zolt_scheduler(int on) { draws.asking = on != 0; }
// The pending draw: its kind (-1 none, 0 the run, 1 the drain), its place
// (from 1), the workers it can take, what the generator drew; refused: it is
// an entry of the list its draw cannot take.
EMSCRIPTEN_KEEPALIVE int zolt_pending_kind() {
    return draws.pending ? static_cast<int>(draws.pending->kind) : -1;
}
EMSCRIPTEN_KEEPALIVE double zolt_pending_place() { return draws.pending ? static_cast<double>(draws.pending->place) : 0; }
EMSCRIPTEN_KEEPALIVE int zolt_pending_count() { return draws.pending ? static_cast<int>(draws.pending->workers.size()) : 0; }
EMSCRIPTEN_KEEPALIVE int zolt_pending_worker(int i) {
    return draws.pending && i >= 0 && i < zolt_pending_count() ? draws.pending->workers[static_cast<std::size_t>(i)] : -1;
}
EMSCRIPTEN_KEEPALIVE int zolt_pending_seeded() { return draws.pending ? draws.pending->seeded : -1; }
EMSCRIPTEN_KEEPALIVE int zolt_pending_refused() { return draws.pending && draws.refused; }
// Answers the pending draw with `worker` (-1: the generator's draw); 0 when
// there is none or it cannot take that worker. The page then wakes the run.
EMSCRIPTEN_KEEPALIVE int zolt_choose(int worker) {
    if (!draws.pending || draws.refused) return 0;
    if (worker >= 0 && !takes(*draws.pending, worker)) return 0;
    if (worker >= 0) draws.answer = static_cast<std::uint8_t>(worker);
    else draws.generator = true;
    return 1;
}
// The draws made so far: the worker of each (from 0; -1 beyond them), how
// many were made by a clock, and the indexes of those the list or the user
// chose (zolt_made_steered_count() doubles), as a chosen draw
// enters the record.
EMSCRIPTEN_KEEPALIVE double zolt_made_count() { return static_cast<double>(draws.made.size()); }
static std::uint64_t drawIndex(double i) { return i >= 0 ? static_cast<std::uint64_t>(i) : UINT64_MAX; }
EMSCRIPTEN_KEEPALIVE int zolt_made_worker(double i) { return draws.made.worker(drawIndex(i)); }
EMSCRIPTEN_KEEPALIVE double zolt_made_before(double clock) {
    return static_cast<double>(draws.made.before(static_cast<sim::Clock>(std::min(clock, 9e18))));
}
EMSCRIPTEN_KEEPALIVE const double* zolt_made_steered() { return draws.made.steered().data(); }
EMSCRIPTEN_KEEPALIVE double zolt_made_steered_count() { return static_cast<double>(draws.made.steered().size()); }

// ---- A run put back where it slept (the page wrote back a checkpoint of the
// memory): what the page sets afresh, the draws' list and a step, is dropped;
// the page then gives the list again and the scheduler mode.
// The end of the memory in use (data, stack, heap): an image of the run needs
// nothing above it.
EMSCRIPTEN_KEEPALIVE double zolt_memory_top() { return static_cast<double>(reinterpret_cast<std::uintptr_t>(sbrk(0))); }
// The record's buffers that only grow (the speaker's changes, the timeline,
// the trace, the draws), four numbers each: the address; the bytes of it
// that never change while the buffer stays there (all but the last few
// elements: the speaker's last change may be taken back, the last byte of
// draws filled); the bytes in use; the bytes it holds. An image of the
// memory need not compare the pages the second fills with those of an
// earlier image of the run that had the buffer at the same address, nor
// keep what lies in the room beyond the bytes in use, which the buffer
// writes before it reads.
EMSCRIPTEN_KEEPALIVE const double* zolt_kept_spans() {
    keptCount = 0;
    if (runRecord) {
        keepSpan(sim::speakerHistory());
        keepSpan(runRecord->timeline.entries);
        keepSpan(runRecord->trace);
        draws.made.buffers([](const auto& v) { keepSpan(v); });
    }
    return keptSpans.data();
}
EMSCRIPTEN_KEEPALIVE int zolt_kept_span_count() { return static_cast<int>(keptCount / kKeptFields); }
EMSCRIPTEN_KEEPALIVE void zolt_rewound() {
    draws.given.clear();
    if (runRecord) runRecord->stepping = false;
}

// The timeline's entries so far and the fields of entry i.
EMSCRIPTEN_KEEPALIVE int zolt_timeline_count() { return static_cast<int>(runRecord->timeline.entries.size()); }
static const Timeline::Entry& entryAt(int i) { return runRecord->timeline.entries.at(static_cast<std::size_t>(i)); }
EMSCRIPTEN_KEEPALIVE int zolt_timeline_what(int i) { return entryAt(i).what; }
EMSCRIPTEN_KEEPALIVE int zolt_timeline_subject(int i) { return entryAt(i).subject; }
EMSCRIPTEN_KEEPALIVE int zolt_timeline_value(int i) { return entryAt(i).value; }
EMSCRIPTEN_KEEPALIVE double zolt_timeline_seconds(int i) { return entryAt(i).seconds; }

// The trace so far as a whole JSON document, and the statistics once the run
// has ended; the text holds until the next call.
EMSCRIPTEN_KEEPALIVE const char* zolt_trace() {
    text = runRecord->trace + std::string(record::TraceView::kTail);
    return text.c_str();
}
// Why each worker is where it is, as zolt-sim's --explain prints it, at the
// moment the machine has reached: nothing changes between it and the page's
// clock. "" before a run.
EMSCRIPTEN_KEEPALIVE const char* zolt_explain() {
    text = runRecord ? teaching::json(runRecord->explainer.explain()) : "";
    return text.c_str();
}
EMSCRIPTEN_KEEPALIVE const char* zolt_stats() {
    if (!runRecord->model.ended()) return "";
    runRecord->model.finish(platform::events::now());
    text = runRecord->stats.text();
    return text.c_str();
}

// Virtual time's unit: clocks of the PC's timer, this many a second.
// The figures as --stats counts them, as JSON (record::StatsView::json),
// up to `clock`, the moment the machine has reached: a run still going is
// counted as if stopped there, as zolt-sim's --until stops it.
EMSCRIPTEN_KEEPALIVE const char* zolt_figures(double clock) {
    if (!runRecord) return "";
    if (runRecord->model.ended()) {
        runRecord->model.finish(platform::events::now());
        text = runRecord->stats.json();
    } else {
        record::StatsView figures = runRecord->stats;
        runRecord->model.finishCopy(figures, sim::toNanoseconds(static_cast<sim::Clock>(clock)));
        text = figures.json();
    }
    return text.c_str();
}
EMSCRIPTEN_KEEPALIVE double zolt_clock_hz() { return static_cast<double>(sim::kClockHz); }
// The make code zolt-sim's --key gives a key name, -1 where it refuses it.
EMSCRIPTEN_KEEPALIVE int zolt_key_code(const char* name) { return platform::keys::keyCode(name); }
// The key of a KeyboardEvent.code: its make code, 0x100 | code for the
// E0h-prefixed ones, -1 for none.
EMSCRIPTEN_KEEPALIVE int zolt_key_for_event_code(const char* code) { return platform::keys::keyForEventCode(code); }

// errno's numbers as this C library has them, for web_library.js's files.
EMSCRIPTEN_KEEPALIVE int zolt_errno_no_file() { return ENOENT; }
EMSCRIPTEN_KEEPALIVE int zolt_errno_bad_handle() { return EBADF; }

EMSCRIPTEN_KEEPALIVE double zolt_now() { return static_cast<double>(sim::now()); }
// The moment the machine has run to: every interrupt due by then is delivered.
EMSCRIPTEN_KEEPALIVE double zolt_reached() { return static_cast<double>(std::max(target, sim::now())); }

EMSCRIPTEN_KEEPALIVE const std::uint8_t* zolt_page() {
    page = platform::machine::snapshotPage();
    return page.data();
}

// The speaker's changes so far: the time in clocks and the divisor (0 when off).
static const sim::SpeakerEvent* toneAt(int i) {
    const auto& h = sim::speakerHistory();
    return i >= 0 && static_cast<std::size_t>(i) < h.size() ? &h[static_cast<std::size_t>(i)] : nullptr;
}
EMSCRIPTEN_KEEPALIVE double zolt_tone_time(int i) {
    const sim::SpeakerEvent* e = toneAt(i);
    return e ? static_cast<double>(e->time) : 0;
}
EMSCRIPTEN_KEEPALIVE double zolt_tone_divisor(int i) {
    const sim::SpeakerEvent* e = toneAt(i);
    return e && e->sounding ? platform::timer::fullDivisor(e->divisor) : 0;
}

// ---- What the page shows as the program and its record know it.
EMSCRIPTEN_KEEPALIVE int zolt_page_bytes() { return platform::kPageBytes; }
EMSCRIPTEN_KEEPALIVE int zolt_buffer_capacity() { return zolt::kBufferCapacity; }
// The program's controls (state/controls.h), from 0: each key's make code,
// its action (0 quit, 1 lower, 2 raise, 3 toggle), its ThreadId (0 for Esc)
// and the place of the time value it changes among the panel's six (1 to 6;
// 0 for the others); the bounds of the quanta and the paces; the workers that
// a draw of the run (0) or of the drain (1) can take.
namespace controls = zolt::controls;
EMSCRIPTEN_KEEPALIVE int zolt_control_count() { return static_cast<int>(std::size(controls::kControls)); }
static const controls::Control* controlAt(int i) {
    return i >= 0 && i < zolt_control_count() ? &controls::kControls[i] : nullptr;
}
EMSCRIPTEN_KEEPALIVE int zolt_control_code(int i) { return controlAt(i) ? controlAt(i)->makeCode : -1; }
EMSCRIPTEN_KEEPALIVE int zolt_control_action(int i) { return controlAt(i) ? static_cast<int>(controlAt(i)->action) : -1; }
EMSCRIPTEN_KEEPALIVE int zolt_control_thread(int i) { return controlAt(i) ? controlAt(i)->thread : 0; }
EMSCRIPTEN_KEEPALIVE int zolt_control_place(int i) {
    const controls::Control* c = controlAt(i);
    return c && (c->action == controls::Action::lower || c->action == controls::Action::raise)
               ? controls::timeValuePlace(c->thread)
               : 0;
}
EMSCRIPTEN_KEEPALIVE int zolt_quantum_min() { return controls::kQuantum.min; }
EMSCRIPTEN_KEEPALIVE int zolt_quantum_max() { return controls::kQuantum.max; }
EMSCRIPTEN_KEEPALIVE int zolt_pace_min() { return controls::kPace.min; }
EMSCRIPTEN_KEEPALIVE int zolt_pace_max() { return controls::kPace.max; }
static std::span<const std::uint8_t> drawSet(int kind) {
    if (kind == static_cast<int>(platform::DrawKind::run)) return controls::kRunDraw;
    if (kind == static_cast<int>(platform::DrawKind::drain)) return controls::kDrainDraw;
    return {};
}
EMSCRIPTEN_KEEPALIVE int zolt_draw_set_count(int kind) { return static_cast<int>(drawSet(kind).size()); }
EMSCRIPTEN_KEEPALIVE int zolt_draw_set_worker(int kind, int i) {
    const auto set = drawSet(kind);
    return i >= 0 && static_cast<std::size_t>(i) < set.size() ? set[static_cast<std::size_t>(i)] : -1;
}
// The CGA colours by colour number, as 0xRRGGBB.
EMSCRIPTEN_KEEPALIVE int zolt_colour_count() { return static_cast<int>(std::size(platform::kCga)); }
EMSCRIPTEN_KEEPALIVE int zolt_colour(int i) {
    if (i < 0 || i >= zolt_colour_count()) return 0;
    const platform::Rgb& c = platform::kCga[i];
    return c.r << 16 | c.g << 8 | c.b;
}
// The names of the workers and the buffers (from 0) and of the keys' row, as
// the trace and the statistics name them (UTF-8).
EMSCRIPTEN_KEEPALIVE int zolt_worker_count() { return record::kWorkers; }
EMSCRIPTEN_KEEPALIVE const char* zolt_worker_name(int i) {
    return record::workerName(zolt::workerThread(i));
}
EMSCRIPTEN_KEEPALIVE int zolt_buffer_count() { return record::kBuffers; }
EMSCRIPTEN_KEEPALIVE const char* zolt_buffer_name(int i) { return record::bufferName(static_cast<std::uint8_t>(i + 1)); }
EMSCRIPTEN_KEEPALIVE const char* zolt_keys_name() { return record::kKeysName; }
// Seconds from a scripted key going down to its coming up, as zolt-sim's --key has it.
EMSCRIPTEN_KEEPALIVE double zolt_key_release_seconds() { return sim::kKeyReleaseSeconds; }
// The latest virtual second a run may be asked to reach, as zolt-sim's options have it.
EMSCRIPTEN_KEEPALIVE double zolt_latest_seconds() { return sim::kLatestSeconds; }

EMSCRIPTEN_KEEPALIVE int zolt_tone_count() { return static_cast<int>(sim::speakerHistory().size()); }

}  // extern "C"
