// The run record: which events the logic reports, in which order and at
// which virtual time; and that recording never changes a run.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "platform/record.h"
#include "machines/sim/outputs.h"
#include "screen/cells.h"
#include "sim_fixture.h"
#include "workers/turn.h"

namespace zolt::test {
namespace {

namespace rec = platform::events;
// The macro has to expand to a string literal, since the file name is joined to it by literal
// concatenation.
const std::string kSample = ZOLT_SAMPLES_DIR "/threads.txt";

// Keeps a copy of each event in the order it is reported. The parameter is a reference, so the
// copy is what lets a test read the events after the run is over.
class Collector final : public rec::Recorder {
public:
    std::vector<rec::Event> events;
    void record(const rec::Event& e) override { events.push_back(e); }
};

// Sets a recorder for the lifetime of the object.
class Recording {
public:
    // The recorder is one global pointer. It is borrowed, so the recorder must outlive this
    // object. The destructor sets it to null and not to an earlier recorder, so two of these must
    // not overlap in time.
    explicit Recording(rec::Recorder* r) { rec::recorder = r; }
    ~Recording() { rec::recorder = nullptr; }
    // A copy would clear the global pointer when it is destroyed, while the original is still
    // meant to be recording.
    Recording(const Recording&) = delete;
    Recording& operator=(const Recording&) = delete;
};

// One event as a line of the tables below: seconds, then what happened.
std::string show(const rec::Event& e) {
    // Both tables are indexed directly by the event's value, so their order must follow the
    // numbers that the logic reports. For example, a turnEnd with value 3 prints "waited", and a
    // state with value 1 prints "active".
    static const char* const kOutcomes[] = {"item", "timeOut", "stopped", "waited"};
    static const char* const kLabels[] = {"notStarted", "active", "waiting", "stopped", "timeUp"};
    char t[32];
    // Event times are nanoseconds, printed as seconds to the millisecond: 5050000000 becomes
    // "5.050 ". Two events less than a millisecond apart can show the same time, so their order in
    // the list is what tells them apart.
    std::snprintf(t, sizeof t, "%.3f ", static_cast<double>(e.time) / 1e9);
    char hex[8];
    std::snprintf(hex, sizeof hex, "0x%02X", e.value);
    const std::string s = std::to_string(e.subject);
    switch (e.kind) {
        // The brackets matter here and below: t is a char array, so the right side must already be
        // a std::string before the two are joined. Where both parts are plain characters, as for
        // the key, one is wrapped in std::string explicitly.
        case rec::Kind::turnBegin: return t + ("turn " + s);
        case rec::Kind::turnEnd: return t + ("done " + s + " " + kOutcomes[e.value]);
        case rec::Kind::state: return t + ("state " + s + " " + kLabels[e.value]);
        case rec::Kind::buffer: return t + ("buffer " + s + " = " + std::to_string(e.value));
        case rec::Kind::key: return t + std::string("key ") + hex;
        // For the speaker, the subject says whether it sounds and the value is the divisor of the
        // tone. The divisor is left out when the speaker is off.
        case rec::Kind::speaker: return t + (e.subject ? "speaker on " + std::to_string(e.value) : "speaker off");
        case rec::Kind::drain: return t + std::string("drain");
        case rec::Kind::end: return t + ("exit " + std::to_string(e.value));
        case rec::Kind::choice: return t + ("chosen " + s + " at " + std::to_string(e.value));
        case rec::Kind::value: return t + ("value " + s + " = " + std::to_string(e.value));
    }
    // Reached only by a kind that has no case above. The "?" then fails the comparison with the
    // expected table.
    return "?";
}

// The events without the speaker's, which the music makes many of, and the
// time panel's, which every key rewrites (checked on their own below).
std::vector<std::string> shown(const std::vector<rec::Event>& events) {
    std::vector<std::string> out;
    for (const auto& e : events)
        if (e.kind != rec::Kind::speaker && e.kind != rec::Kind::value) out.push_back(show(e));
    return out;
}

using Turn = void (*)();
// The order is fixed by the tests: index i is thread i + 3 and quantum i + 1, and indexes below 2
// use the text buffer, the others the square buffer. Index 2 is thus thread 5 with quantum 3, and
// its events name buffer 2.
constexpr Turn kTurns[4] = {textProducerTurn, textConsumerTurn, squareProducerTurn, squareConsumerTurn};

struct TurnCase {
    const char* what;
    int worker;  // index 0 to 3
    ThreadState state;
    // Items in the worker's own buffer before the turn. The other buffer is left as startRun
    // leaves it.
    std::uint16_t count;
    std::uint8_t quantum;
    std::vector<double> keyTimes;  // the worker's toggle key goes down at each
    // The full list that is expected. An empty list means that the call must report nothing.
    std::vector<std::string> events;
};

TEST(RunRecord, OneTurnOfEachKind) {
    // Make codes by worker index. The matching release follows 50 ms later with the top bit set,
    // which is why a press of 0x19 at 5 s also yields 0x99 at 5.050.
    const std::uint8_t toggle[4] = {0x19, 0x24, 0x25, 0x26};  // P J K L
    // The item moves at the start of a turn and a pause of 10 s follows. Thread 6 with 2 items
    // reports buffer 2 = 1 at 0.000 and finishes at 10.000. The outcome depends on the state when
    // the pause ends: one key at 5 gives "stopped", while keys at 3 and 6 stop and restart the
    // worker, and the turn still counts as "item". A wait takes no virtual time.
    const TurnCase cases[] = {
        {"stopped: not a turn at all", 0, kStopped, 3, 30, {}, {}},
        {"waiting, still full", 0, kWaiting, 13, 30, {},
         {"0.000 turn 3", "0.000 state 3 waiting", "0.000 state 3 waiting", "0.000 done 3 waited"}},
        {"waiting, still full, quantum 0", 2, kWaiting, 13, 0, {},
         {"0.000 turn 5", "0.000 state 5 waiting", "0.000 done 5 waited"}},
        {"active, empty: becomes waiting", 3, kActive, 0, 1, {},
         {"0.000 turn 6", "0.000 state 6 active", "0.000 state 6 waiting", "0.000 done 6 waited"}},
        {"active, blocked, quantum 0: time runs out", 0, kActive, 13, 0, {},
         {"0.000 turn 3", "0.000 state 3 active", "10.000 state 3 timeUp", "10.000 done 3 timeOut"}},
        {"one item", 1, kActive, 4, 30, {},
         {"0.000 turn 4", "0.000 state 4 active", "0.000 buffer 1 = 3", "10.000 state 4 timeUp",
          "10.000 done 4 item"}},
        {"waiting, unblocked: active, one item", 3, kWaiting, 2, 30, {},
         {"0.000 turn 6", "0.000 state 6 active", "0.000 buffer 2 = 1", "10.000 state 6 timeUp",
          "10.000 done 6 item"}},
        {"producer fills its buffer", 2, kActive, 12, 70, {},
         {"0.000 turn 5", "0.000 state 5 active", "0.000 buffer 2 = 13", "10.000 state 5 timeUp",
          "10.000 done 5 item"}},
        {"stopped in the pause after its item", 0, kActive, 0, 30, {5},
         {"0.000 turn 3", "0.000 state 3 active", "0.000 buffer 1 = 1", "5.000 key 0x19", "5.000 state 3 stopped",
          "5.050 key 0x99", "10.000 done 3 stopped"}},
        {"stopped and restarted in the pause", 1, kActive, 2, 30, {3, 6},
         {"0.000 turn 4", "0.000 state 4 active", "0.000 buffer 1 = 1", "3.000 key 0x24", "3.000 state 4 stopped",
          "3.050 key 0xA4", "6.000 key 0x24", "6.000 state 4 active", "6.050 key 0xA4", "10.000 state 4 timeUp",
          "10.000 done 4 item"}},
    };
    for (const TurnCase& c : cases) {
        SCOPED_TRACE(c.what);
        Collector collector;
        sim::Options options;
        // Well beyond the 10 s that the longest turn here takes, so the limit does not cut into an
        // expected list.
        options.until = sim::fromSeconds(60);
        for (double t : c.keyTimes) sim::pressKey(options, t, toggle[c.worker]);
        runPiece(
            [&] {
                // The set-up comes first, so that nothing it does can overwrite the state, quantum
                // and count that the case assigns below.
                startRun();
                platform::assignFile(runState.textFile, platform::String(kSample));
                platform::resetFile(runState.textFile);
                const auto id = static_cast<ThreadId>(c.worker + 3);
                runState.threadState[id] = c.state;
                runState.quantum[c.worker + 1] = c.quantum;
                runState.currentWorker = static_cast<std::uint8_t>(c.worker);
                (c.worker < 2 ? runState.textCount : runState.squareCount) = c.count;
                // Set only after the preparation, so the list starts with the turn's own first
                // event. It ends with the lambda, before the collector goes out of scope.
                Recording recording(&collector);
                kTurns[c.worker]();
            },
            options);
        // The whole vectors are compared, so an extra, missing or reordered event fails as well as
        // a wrong one.
        EXPECT_EQ(shown(collector.events), c.events);
    }
}

struct ProgramCase {
    const char* what;
    // Only presses are listed. The releases show up in the expected events by themselves, 0x01 at
    // 5 s being followed by 0x81 at 5.050.
    std::vector<std::pair<double, std::uint8_t>> keys;  // key presses: second, make code
    std::vector<std::string> events;
};

// Whole short runs of the program with seed 1, from the first screen to the
// end.
TEST(RunRecord, ShortRunsOfTheProgram) {
    // What every run reports before its first turn: the states of threads 1 to 6, then both
    // buffers at zero.
    const std::vector<std::string> start = {
        "0.000 state 1 active",     "0.000 state 2 active",     "0.000 state 3 notStarted",
        "0.000 state 4 notStarted", "0.000 state 5 notStarted", "0.000 state 6 notStarted",
        "0.000 buffer 1 = 0",       "0.000 buffer 2 = 0",
    };
    // Works on a copy of the common beginning, so each case gets it unchanged.
    const auto with = [&](std::vector<std::string> rest) {
        std::vector<std::string> all = start;
        all.insert(all.end(), rest.begin(), rest.end());
        return all;
    };
    // Esc does not cut a turn short. The running one finishes, then comes the drain, after which
    // only consumers take turns until both buffers are empty. In the second case buffer 2 holds 3
    // items at 70 s, so three turns of 10 s lead to the exit at 100 s; the wait of thread 4 in
    // between costs nothing. In the third, thread 5 is restarted outside its own turn and becomes
    // waiting, where a restart within the turn makes it active.
    const ProgramCase cases[] = {
        {"Esc in the first turn",
         {{5, 0x01}},
         with({"0.000 turn 4", "0.000 state 4 active", "0.000 state 4 waiting", "0.000 done 4 waited",
               "0.000 turn 6", "0.000 state 6 active", "0.000 state 6 waiting", "0.000 done 6 waited",
               "0.000 turn 5", "0.000 state 5 active", "0.000 buffer 2 = 1", "5.000 key 0x01", "5.050 key 0x81",
               "10.000 state 5 timeUp", "10.000 done 5 item", "10.000 drain", "10.000 turn 4",
               "10.000 state 4 active", "10.000 state 4 waiting", "10.000 done 4 waited", "10.000 turn 4",
               "10.000 state 4 waiting", "10.000 state 4 waiting", "10.000 done 4 waited", "10.000 turn 6",
               "10.000 state 6 active", "10.000 buffer 2 = 0", "20.000 state 6 timeUp", "20.000 done 6 item",
               "20.000 exit 0"})},
        {"Esc with items in buffer 2",
         {{65, 0x01}},
         with({"0.000 turn 4", "0.000 state 4 active", "0.000 state 4 waiting", "0.000 done 4 waited",
               "0.000 turn 6", "0.000 state 6 active", "0.000 state 6 waiting", "0.000 done 6 waited",
               "0.000 turn 5", "0.000 state 5 active", "0.000 buffer 2 = 1", "10.000 state 5 timeUp",
               "10.000 done 5 item", "10.000 turn 3", "10.000 state 3 active", "10.000 buffer 1 = 1",
               "20.000 state 3 timeUp", "20.000 done 3 item", "20.000 turn 4", "20.000 state 4 active",
               "20.000 buffer 1 = 0", "30.000 state 4 timeUp", "30.000 done 4 item", "30.000 turn 5",
               "30.000 state 5 active", "30.000 buffer 2 = 2", "40.000 state 5 timeUp", "40.000 done 5 item",
               "40.000 turn 4", "40.000 state 4 active", "40.000 state 4 waiting", "40.000 done 4 waited",
               "40.000 turn 3", "40.000 state 3 active", "40.000 buffer 1 = 1", "50.000 state 3 timeUp",
               "50.000 done 3 item", "50.000 turn 4", "50.000 state 4 active", "50.000 buffer 1 = 0",
               "60.000 state 4 timeUp", "60.000 done 4 item", "60.000 turn 5", "60.000 state 5 active",
               "60.000 buffer 2 = 3", "65.000 key 0x01", "65.050 key 0x81", "70.000 state 5 timeUp",
               "70.000 done 5 item", "70.000 drain", "70.000 turn 6", "70.000 state 6 active",
               "70.000 buffer 2 = 2", "80.000 state 6 timeUp", "80.000 done 6 item", "80.000 turn 6",
               "80.000 state 6 active", "80.000 buffer 2 = 1", "90.000 state 6 timeUp", "90.000 done 6 item",
               "90.000 turn 4", "90.000 state 4 active", "90.000 state 4 waiting", "90.000 done 4 waited",
               "90.000 turn 6", "90.000 state 6 active", "90.000 buffer 2 = 0", "100.000 state 6 timeUp",
               "100.000 done 6 item", "100.000 exit 0"})},
        {"producer 2 stopped in its turn, restarted as waiting",
         {{1, 0x25}, {12, 0x25}, {15, 0x01}},
         with({"0.000 turn 4", "0.000 state 4 active", "0.000 state 4 waiting", "0.000 done 4 waited",
               "0.000 turn 6", "0.000 state 6 active", "0.000 state 6 waiting", "0.000 done 6 waited",
               "0.000 turn 5", "0.000 state 5 active", "0.000 buffer 2 = 1", "1.000 key 0x25",
               "1.000 state 5 stopped", "1.050 key 0xA5", "10.000 done 5 stopped", "10.000 turn 3",
               "10.000 state 3 active", "10.000 buffer 1 = 1", "12.000 key 0x25", "12.000 state 5 waiting",
               "12.050 key 0xA5", "15.000 key 0x01", "15.050 key 0x81", "20.000 state 3 timeUp",
               "20.000 done 3 item", "20.000 drain", "20.000 turn 6", "20.000 state 6 active",
               "20.000 buffer 2 = 0", "30.000 state 6 timeUp", "30.000 done 6 item", "30.000 turn 4",
               "30.000 state 4 active", "30.000 buffer 1 = 0", "40.000 state 4 timeUp", "40.000 done 4 item",
               "40.000 exit 0"})},
    };
    for (const ProgramCase& c : cases) {
        SCOPED_TRACE(c.what);
        Collector collector;
        sim::Options options;
        for (const auto& [t, code] : c.keys) sim::pressKey(options, t, code);
        // Declared after the collector, so it is destroyed first and the global pointer never
        // refers to a dead collector.
        Recording recording(&collector);
        const sim::Outcome outcome = runProgram({"a", kSample}, options);
        EXPECT_TRUE(outcome.exited);
        EXPECT_EQ(shown(collector.events), c.events);
    }
}

// The speaker's events are the audible changes that the machine heard, with
// the short silence of every tone change between two tones.
TEST(RunRecord, SpeakerEventsFollowTheSpeaker) {
    Collector collector;
    sim::Options options;
    sim::pressKey(options, 40, 0x18);  // music off
    sim::pressKey(options, 45, 0x18);  // and on again
    sim::pressKey(options, 60, 0x01);
    sim::Outcome outcome;
    {
        // The inner block ends the recording as soon as the run is over, while the outcome stays
        // available for the comparison.
        Recording recording(&collector);
        outcome = runProgram({"a", kSample}, options);
    }
    // The recorded events, reduced to what can be heard, in the same form as the machine's own
    // list.
    std::vector<sim::SpeakerEvent> heard;
    for (const auto& e : collector.events) {
        if (e.kind != rec::Kind::speaker) continue;
        // Goes through seconds as a double to reach the machine's clock, which can round. The
        // comparison below therefore allows a difference of one clock unit.
        const sim::Clock t = sim::fromSeconds(static_cast<double>(e.time) / 1e9);
        // Within one moment only the last change is audible.
        if (!heard.empty() && heard.back().time == t) heard.pop_back();
        // Keeps an event only if it changes the sound: on or off, or another divisor while
        // sounding. With a tone of divisor 500 playing, an "off" and an "on 500" at one moment
        // leave nothing: the second removes the first, then equals the tone before it.
        if (heard.empty() || heard.back().sounding != (e.subject != 0) ||
            (e.subject && heard.back().divisor != e.value))
            heard.push_back({t, e.subject != 0, static_cast<std::uint16_t>(e.value)});
    }
    // Must stop the test on a mismatch, because the loop indexes both lists with the same i.
    ASSERT_EQ(heard.size(), outcome.sound.size());
    for (std::size_t i = 0; i < heard.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_NEAR(static_cast<double>(heard[i].time), static_cast<double>(outcome.sound[i].time), 1);
        EXPECT_EQ(heard[i].sounding, outcome.sound[i].sounding);
        // A divisor has no meaning during silence, so it is compared only for tones.
        if (heard[i].sounding) {
            EXPECT_EQ(heard[i].divisor, outcome.sound[i].divisor);
        }
    }
    // Two empty lists would also be equal. This makes sure that the music really was recorded.
    EXPECT_GT(heard.size(), 100u);
}

// Everything a run shows: the screens along the way, the sound, the vectors,
// what it printed and how it ended.
struct Observed {
    sim::Outcome outcome;
    std::vector<platform::machine::PageSnapshot> screens;
};

// The options are taken by value, so the probes added here do not pile up in the caller's copy
// when it observes a second run.
Observed observe(const std::vector<std::string>& args, sim::Options options) {
    Observed o;
    // A screen every 7 s from 0 to 3997, at most 572 of them. The probes hold a reference to the
    // local result, which is valid because the run finishes before the return.
    for (int s = 0; s <= 4000; s += 7)
        options.probes.push_back({sim::fromSeconds(s), [&o] { o.screens.push_back(platform::machine::snapshotPage()); }});
    o.outcome = runProgram(args, options);
    return o;
}

// Everything is compared exactly, with no tolerance, since both runs keep virtual time. The size
// checks guard the loops; when one fails it leaves only this function, and the calling test goes
// on.
void expectSameRun(const Observed& a, const Observed& b) {
    EXPECT_EQ(a.outcome.exited, b.outcome.exited);
    EXPECT_EQ(a.outcome.exitCode, b.outcome.exitCode);
    EXPECT_EQ(a.outcome.endTime, b.outcome.endTime);
    EXPECT_EQ(a.outcome.stdoutBytes, b.outcome.stdoutBytes);
    EXPECT_EQ(a.outcome.stderrText, b.outcome.stderrText);
    EXPECT_EQ(a.outcome.page, b.outcome.page);
    ASSERT_EQ(a.outcome.sound.size(), b.outcome.sound.size());
    for (std::size_t i = 0; i < a.outcome.sound.size(); ++i) {
        EXPECT_EQ(a.outcome.sound[i].time, b.outcome.sound[i].time);
        EXPECT_EQ(a.outcome.sound[i].sounding, b.outcome.sound[i].sounding);
        EXPECT_EQ(a.outcome.sound[i].divisor, b.outcome.sound[i].divisor);
    }
    ASSERT_EQ(a.outcome.vectorChanges.size(), b.outcome.vectorChanges.size());
    for (std::size_t i = 0; i < a.outcome.vectorChanges.size(); ++i) {
        EXPECT_EQ(a.outcome.vectorChanges[i].time, b.outcome.vectorChanges[i].time);
        EXPECT_EQ(a.outcome.vectorChanges[i].handler, b.outcome.vectorChanges[i].handler);
    }
    ASSERT_EQ(a.screens.size(), b.screens.size());
    for (std::size_t i = 0; i < a.screens.size(); ++i) EXPECT_EQ(a.screens[i], b.screens[i]) << "screen " << i;
}

TEST(RunRecord, RecordingNeverChangesARun) {
    struct Case {
        const char* what;
        std::vector<std::string> args;
        std::vector<std::pair<double, std::uint8_t>> keys;
    };
    // The cases cover a long run ended by Esc, one spent mostly waiting, and one whose arguments
    // give no run at all. The last Esc comes at 3600 s, inside the limit of 4000 s.
    const Case cases[] = {
        {"keys of every kind, then Esc",
         {"b", kSample},
         {{30, 0x19}, {95, 0x19}, {100, 0x04}, {101, 0x04}, {200, 0x26}, {700, 0x26}, {800, 0x17}, {820, 0x18},
          {900, 0x18}, {1000, 0x0A}, {1200, 0x12}, {1500, 0x25}, {1800, 0x25}, {2500, 0x01}}},
        {"both producers stopped: the consumers wait", {"a", kSample}, {{5, 0x19}, {6, 0x25}, {3600, 0x01}}},
        {"no run: a wrong header position", {"c", kSample}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        sim::Options options;
        options.until = sim::fromSeconds(4000);
        for (const auto& [t, code] : c.keys) sim::pressKey(options, t, code);
        // The reference run, made while no recorder is set.
        const Observed plain = observe(c.args, options);

        const std::string trace = writeTempFile("recorded.json", "");
        // The trace, chart and statistics are all switched on, so the recorder under test is the
        // real one with all its work, not a simple collector.
        sim::Outputs outputs;
        outputs.setTrace(trace);
        outputs.setChart();
        outputs.setStats();
        std::string error, text;
        // Preparation gets its own copy, so both runs are given identical options.
        sim::Options prepared = options;
        outputs.prepare(prepared);
        Observed recorded;
        {
            // The recording ends with this block, before the outputs are written.
            Recording recording(outputs.recorder());
            recorded = observe(c.args, options);
        }
        sim::Outcome outcome;
        // Only the end time is filled in for the outputs, taken from the virtual clock where the
        // recorded run left it.
        outcome.endTime = sim::now();
        // The commit is tried only if the write succeeded, and the error text of whichever failed
        // is shown.
        EXPECT_TRUE(outputs.write(outcome, text, error) && outputs.commit(error)) << error;
        outputs.settle();
        expectSameRun(plain, recorded);
    }
}

}  // namespace
}  // namespace zolt::test
