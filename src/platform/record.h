// The run record: a handful of events that the logic reports, each stamped by
// the machine with its time and handed to one recorder, if one is set.
//
// Events, in the order the logic makes them (subject / value of Event):
//   turnBegin  worker ThreadId 3-6 / 0. Not made for a stopped worker's draw,
//              which returns at once without writing anything: how often that
//              happens depends only on how fast the machine spins.
//   turnEnd    worker ThreadId 3-6 / Outcome. Every turnBegin is followed by
//              the turnEnd of the same worker before the next turnBegin,
//              unless the run ends during the turn.
//   state      ThreadId 1-6 / Label: the state panel's text for that thread
//              was written (also when it already showed that text).
//   buffer     buffer 1 or 2 / its item count, 0-13, right after it changed.
//   key        0 / the scan code byte, as it arrives, before the handler.
//   speaker    1 sounding, 0 silent / channel 2 divisor (0 means 65536),
//              after a tone start or tone off that changed the speaker.
//   drain      0 / the consumers' quanta for the drain, consumer 1's in the
//              low byte and consumer 2's above it: the shutdown's settings
//              are made (these quanta are not written on the screen), the
//              drain begins.
//   end        0 / the exit code: the program ends, whichever way (a run
//              stopped from outside, as by zolt-sim's --until, has none).
//   choice     worker index 0-3 / the draw's place (1 for the run's first
//              draw): a scheduler's draw was chosen, not left to the
//              generator. Only a machine in scheduler mode makes it.
//   value      field 1-6 of the time panel (the four quanta, then the
//              header's and the music's pace) / the number written there
//              (also when it already showed that number).
//
// Time is in nanoseconds: virtual time on the virtual-time machine, time since
// the process started on the terminal machine. Events of one flow come in
// time order; on the terminal machine the handlers' events come from other
// threads and may cross the main flow's by the time it takes to stamp them.
//
// Without a recorder an event costs one test of `recorder`. Recording never
// changes the run: a recorder sees events, it never touches the machine.
//
// This header needs nothing but the standard library, so that every machine
// (the virtual-time one compiled for a browser included) can use it.
#pragma once

#include <cstdint>

namespace platform::events {

enum class Kind : std::uint8_t { turnBegin, turnEnd, state, buffer, key, speaker, drain, end, choice, value };

// How a turn ended.
enum class Outcome : std::uint8_t {
    item,      // one item moved, then the time ran out ("Время вышло")
    timeOut,   // the time ran out with nothing moved (a quantum of 0)
    stopped,   // stopped from the keyboard during the turn (after its item, if any)
    waited,    // its buffer blocked it: it became or stayed waiting
};

// The state panel's texts.
enum class Label : std::uint8_t {
    notStarted,  // "Не запущен"
    active,      // "Активен "
    waiting,     // "Ожидание "
    stopped,     // "Остановлен "
    timeUp,      // "Время вышло"
};

// The labels' texts, trailing blanks included, in UTF-8; the screen writes
// them in code page 866 (screen/status.cpp; the explanations' test holds
// the screen to these).
constexpr const char* labelText(Label label) {
    switch (label) {
        case Label::notStarted: return "Не запущен";
        case Label::active: return "Активен ";
        case Label::waiting: return "Ожидание ";
        case Label::stopped: return "Остановлен ";
        case Label::timeUp: return "Время вышло";
    }
    return "";
}

struct Event {
    std::int64_t time;      // nanoseconds
    Kind kind;
    std::uint8_t subject;
    std::uint32_t value;
};

class Recorder {
public:
    virtual ~Recorder() = default;
    // Called on the flow that made the event. On the terminal machine that
    // may be any of its threads, so a recorder there must be thread-safe.
    virtual void record(const Event& event) = 0;
};

// Set and cleared only while no flow of the machine runs (before the program
// starts, after it has ended).
inline Recorder* recorder = nullptr;

// The machine's time in nanoseconds; each machine provides it.
std::int64_t now();

// Stamps the event and hands it to the recorder.
void deliver(Kind kind, std::uint8_t subject, std::uint32_t value);

inline void turnBegins(std::uint8_t worker) {
    if (recorder) deliver(Kind::turnBegin, worker, 0);
}
inline void turnEnds(std::uint8_t worker, Outcome outcome) {
    if (recorder) deliver(Kind::turnEnd, worker, static_cast<std::uint16_t>(outcome));
}
inline void stateShown(std::uint8_t thread, Label label) {
    if (recorder) deliver(Kind::state, thread, static_cast<std::uint16_t>(label));
}
inline void bufferCount(std::uint8_t buffer, std::uint16_t count) {
    if (recorder) deliver(Kind::buffer, buffer, count);
}
inline void keyArrives(std::uint8_t scanCode) {
    if (recorder) deliver(Kind::key, 0, scanCode);
}
inline void speakerChanges(bool sounding, std::uint16_t divisor) {
    if (recorder) deliver(Kind::speaker, sounding ? 1 : 0, divisor);
}
inline void drainBegins(std::uint8_t consumer1Quantum, std::uint8_t consumer2Quantum) {
    if (recorder) deliver(Kind::drain, 0, consumer1Quantum | static_cast<std::uint32_t>(consumer2Quantum) << 8);
}
inline void programEnds(int exitCode) {
    if (recorder) deliver(Kind::end, 0, static_cast<std::uint16_t>(exitCode));
}
inline void drawChosen(std::uint8_t worker, std::uint64_t place) {
    // A place beyond what the event holds stays at its largest value.
    if (recorder) deliver(Kind::choice, worker, place < UINT32_MAX ? static_cast<std::uint32_t>(place) : UINT32_MAX);
}

inline void valueShown(std::uint8_t field, std::int32_t value) {
    if (recorder) deliver(Kind::value, field, static_cast<std::uint32_t>(value));
}

}  // namespace platform::events
