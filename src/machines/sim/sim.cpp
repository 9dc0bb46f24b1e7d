#include "machines/sim/sim.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/platform.h"
#include "platform/record.h"
#include "platform/visible_text.h"

namespace sim {
namespace {

struct Exit {
    int code;
};
struct Stopped {};

struct Machine {
    const Options* options = nullptr;
    Clock now = 0;
    std::uint64_t ticks = 0;  // delivered so far; the next one is at (ticks + 1) x 65536
    std::vector<ScanByte> keys;
    std::size_t nextKey = 0;
    std::vector<const Probe*> probes;
    std::size_t nextProbe = 0;
    std::size_t inputPos = 0;
    int interruptsOff = 0;
    bool inInterrupt = false;
    std::vector<std::uint8_t> raised;  // keyboard bytes waiting for the interrupt flag
    std::uint64_t steps = 0;
    Clock settled = -1;  // the last moment known to be over
    Clock waitEnd = kNever;  // where the main flow's wait ends, kNever: at the next interrupt
    Outcome outcome;
} m;

Clock nextTickTime() { return static_cast<Clock>(m.ticks + 1) * kTickClocks; }
Clock nextKeyTime() { return m.nextKey < m.keys.size() ? m.keys[m.nextKey].time : kNever; }
Clock nextProbeTime() { return m.nextProbe < m.probes.size() ? m.probes[m.nextProbe]->time : kNever; }

void runDueProbes() {
    while (nextProbeTime() <= m.now) m.probes[m.nextProbe++]->action();
}

// Everything stamped now has happened: the probes due see the machine, and
// the host is told, once per moment.
void momentOver() {
    if (m.settled == m.now) return;
    m.settled = m.now;
    runDueProbes();
    if (m.options->afterMoment) m.options->afterMoment();
}

// Time moves on only once the moment it leaves is over.
void moveTo(Clock t) {
    if (t <= m.now) return;
    momentOver();
    m.now = t;
}

// Runs one interrupt's handler; the main flow's steps meanwhile are not its own.
void interrupt(void (*deliver)(std::uint8_t), std::uint8_t byte) {
    m.inInterrupt = true;
    deliver(byte);
    m.inInterrupt = false;
    if (m.options->afterInterrupt) m.options->afterInterrupt();
}

void deliverTick(std::uint8_t) { platform::machine::deliverTimerTick(); }

// The raised keyboard bytes that the interrupt flag lets through now.
void deliverRaised() {
    while (!m.raised.empty() && m.interruptsOff == 0 && !m.inInterrupt) {
        const std::uint8_t byte = m.raised.front();
        m.raised.erase(m.raised.begin());
        interrupt(&platform::machine::deliverKeyboardByte, byte);
    }
}

// Delivers the earliest interrupt; a tick goes before a key byte due at the
// same clock.
void deliverNext() {
    const Clock tick = nextTickTime();
    const Clock key = nextKeyTime();
    if (tick <= key) {
        m.now = tick;
        ++m.ticks;
        interrupt(&deliverTick, 0);
    } else {
        m.now = key;
        interrupt(&platform::machine::deliverKeyboardByte, m.keys[m.nextKey++].byte);
    }
}

void onStep() {
    if (m.inInterrupt) return;
    if (m.options->atStep) m.options->atStep(++m.steps);
}

// Moves time forward to `end`, delivering everything due on the way; with
// `untilInterrupt`, returns right after the first interrupt instead. A probe
// due at the time of an interrupt or of the end waits until they are over.
void advance(Clock end, bool untilInterrupt) {
    m.waitEnd = untilInterrupt ? kNever : end;
    for (;;) {
        const Clock interrupt = std::min(nextTickTime(), nextKeyTime());
        const Clock limit = std::min(end, m.options->until);
        const Clock step = std::min(interrupt, limit);
        const Clock probe = nextProbeTime();
        const Clock next = std::min(step, probe);
        if (m.options->pace && next > m.now && !m.options->pace(next)) continue;
        if (probe < step) {
            // Nothing happens at the probe's time: its moment is over at once.
            moveTo(probe);
            momentOver();
            continue;
        }
        if (interrupt <= limit) {
            moveTo(interrupt);
            deliverNext();
            if (untilInterrupt) return;
            continue;
        }
        moveTo(limit);
        if (end <= m.options->until) return;
        // What is due at the limit itself has happened; the probes there see it.
        momentOver();
        throw Stopped{};
    }
}

[[noreturn]] void endProcess(int code) {
    // The program's last writes are done: probes at this time see them.
    runDueProbes();
    if (m.options->onExit) m.options->onExit(code);
    throw Exit{code};
}

bool sameSound(const SpeakerEvent& a, const SpeakerEvent& b) {
    return a.sounding == b.sounding && (!a.sounding || a.divisor == b.divisor);
}

// Keeps one event per audible change; the port writes of one tone start at one
// moment make one change.
void recordSpeaker(platform::machine::SpeakerState s) {
    auto& h = m.outcome.sound;
    const SpeakerEvent e{m.now, s.sounding, s.divisor};
    if (!h.empty() && h.back().time == m.now) h.pop_back();
    const SpeakerEvent before = h.empty() ? SpeakerEvent{0, false, 0} : h.back();
    if (!sameSound(before, e)) h.push_back(e);
    // Only the last change can be taken back, and only the one before it is
    // compared with: an older one is final and may go.
    if (h.size() > 2 && (h.end() - 3)->time > m.options->keepSoundUntil) h.erase(h.end() - 3);
}

// A key byte due by now is taken before the draw, as its interrupt would be
// on the PC: otherwise draws at one moment (turns that move no time) could
// go on without it, however long they last.
std::optional<std::uint8_t> chooseDraw(const platform::machine::Draw& draw) {
    while (nextKeyTime() <= m.now && m.interruptsOff == 0 && !m.inInterrupt)
        interrupt(&platform::machine::deliverKeyboardByte, m.keys[m.nextKey++].byte);
    return m.options->choose ? m.options->choose(draw) : std::nullopt;
}

void recordVector(std::uint8_t vector, platform::InterruptHandler handler) {
    m.outcome.vectorChanges.push_back({m.now, vector, handler});
}

}  // namespace

Clock fromSeconds(double seconds) { return static_cast<Clock>(std::llround(seconds * kClockHz)); }
double toSeconds(Clock t) { return static_cast<double>(t) / kClockHz; }
std::int64_t toNanoseconds(Clock t) {
    // Whole seconds first, so that a clock of any size stays in range.
    return t / kClockHz * 1000000000 + t % kClockHz * 1000000000 / kClockHz;
}

void pressKey(Options& options, double seconds, std::uint8_t makeCode) {
    options.scanBytes.push_back({fromSeconds(seconds), makeCode});
    options.scanBytes.push_back({fromSeconds(seconds + kKeyReleaseSeconds), static_cast<std::uint8_t>(makeCode | 0x80)});
}

Outcome run(const Options& options, const std::function<void()>& entry) {
    m = Machine{};
    m.options = &options;
    m.keys = options.scanBytes;
    std::stable_sort(m.keys.begin(), m.keys.end(), [](const ScanByte& a, const ScanByte& b) { return a.time < b.time; });
    for (const Probe& p : options.probes) m.probes.push_back(&p);
    std::stable_sort(m.probes.begin(), m.probes.end(), [](const Probe* a, const Probe* b) { return a->time < b->time; });

    platform::machine::powerOn();
    platform::machine::setSpeakerObserver(&recordSpeaker);
    platform::machine::setVectorObserver(&recordVector);
    platform::machine::setStepObserver(options.atStep ? &onStep : nullptr);
    platform::machine::setDrawChooser(&chooseDraw);
    platform::machine::setOneThread(true);
    std::vector<std::string> argv{"ZOLT.exe"};
    argv.insert(argv.end(), options.args.begin(), options.args.end());
    std::vector<const char*> raw;
    for (const auto& a : argv) raw.push_back(a.c_str());
    platform::machine::setCommandLine(static_cast<int>(raw.size()), raw.data());

    try {
        entry();
        runDueProbes();
        m.outcome.exited = false;  // returned without ending the process
    } catch (const Exit& e) {
        m.outcome.exited = true;
        m.outcome.exitCode = e.code;
    } catch (const Stopped&) {
        m.outcome.exited = false;
    }
    platform::machine::setSpeakerObserver(nullptr);
    platform::machine::setVectorObserver(nullptr);
    platform::machine::setStepObserver(nullptr);
    platform::machine::setDrawChooser(nullptr);
    platform::machine::setOneThread(false);
    platform::machine::closeAllFiles();
    m.outcome.endTime = m.now;
    m.outcome.page = platform::machine::snapshotPage();
    return m.outcome;
}

Clock now() { return m.now; }
void raiseKeyboardByte(std::uint8_t byte) {
    m.raised.push_back(byte);
    deliverRaised();
}
void passTime(Clock duration) { advance(m.now + duration, false); }
void stop() { throw Stopped{}; }
std::uint64_t ticksDelivered() { return m.ticks; }

Clock quietUntil(Clock next, std::uint64_t timerActs) {
    // Waiting for any interrupt, the main flow may start a turn at the first.
    if (m.waitEnd == kNever) return next;
    Clock quiet = std::min({m.waitEnd, nextKeyTime(), nextProbeTime(), m.options->until});
    if (timerActs > 0) quiet = std::min(quiet, static_cast<Clock>(m.ticks + timerActs) * kTickClocks);
    return std::max(quiet, next);
}

void feedScanByte(ScanByte byte) {
    byte.time = std::max(byte.time, m.now);
    if (!m.keys.empty()) byte.time = std::max(byte.time, m.keys.back().time);
    m.keys.push_back(byte);
}
const std::vector<SpeakerEvent>& speakerHistory() { return m.outcome.sound; }

std::string shownOutput(std::string_view bytes) {
    const std::size_t raw = platform::rawArgumentStart(bytes, platform::machine::rawArgument(2));
    std::string text;
    for (std::size_t k = 0; k < raw; ++k) {
        if (bytes[k] == '\n') text += '\n';
        else platform::machine::appendUtf8(text, static_cast<std::uint8_t>(bytes[k]));
    }
    text += platform::visibleText(bytes.substr(raw), true);
    return text;
}

}  // namespace sim

// ---- The machine-specific operations of platform.h.
namespace platform {

using sim::m;

void stdoutWrite(const String& text) {
    const std::string bytes(text.view());
    m.outcome.stdoutBytes += bytes;
    if (m.options->onStdout) m.options->onStdout(bytes);
}

void stdoutLineEnd() {
    m.outcome.stdoutBytes += '\n';
    if (m.options->onStdout) m.options->onStdout("\n");
}

void waitForKey() {
    // Any key counts and is not echoed; without typed input the wait ends at
    // once, so that no run can hang on it.
    if (m.inputPos < m.options->input.size()) ++m.inputPos;
}

void readLine() {
    const std::string& in = m.options->input;
    std::string line;
    while (m.inputPos < in.size()) {
        const char c = in[m.inputPos++];
        if (c == '\n' || c == '\r') break;
        line += c;
    }
    stdoutWrite(String(line));
    stdoutLineEnd();
}

void disableInterrupts() { ++m.interruptsOff; }
void enableInterrupts() {
    --m.interruptsOff;
    if (!m.raised.empty()) sim::deliverRaised();
}

// Time cannot pass with interrupts held off: no tick could come, as on the PC.
void requireInterruptsOn(const char* what) {
    if (m.interruptsOff != 0) {
        std::fprintf(stderr, "zolt-sim: %s with interrupts off\n", what);
        std::abort();
    }
}

void delay(std::uint16_t milliseconds) {
    requireInterruptsOn("delay");
    machine::noteActivity();
    sim::advance(m.now + (static_cast<sim::Clock>(milliseconds) * sim::kClockHz + 500) / 1000, false);
}

void waitForInterrupt() {
    requireInterruptsOn("wait for an interrupt");
    sim::advance(sim::kNever, true);
}

void randomize() { machine::seedRandom(m.options->seed); }

void halt(int exitCode) {
    events::programEnds(exitCode);
    sim::endProcess(exitCode);
}

std::int64_t events::now() { return sim::toNanoseconds(m.now); }

void machine::runtimeError(int errorNumber) {
    restoreMachine();
    const int code = errorNumber > 0 && errorNumber < 256 ? errorNumber : EIO;
    m.outcome.stderrText += "I/O error " + std::to_string(code) + " on " +
                            visibleText(machine::rawArgument(2), true) + ": " + std::strerror(code) + "\n";
    events::programEnds(code);
    sim::endProcess(code);
}

}  // namespace platform
