// The virtual-time PC. Time moves only inside delay() and waitForInterrupt();
// on the way every due timer tick and every scripted keyboard byte is
// delivered through the vector table, in time order, as interrupts would cut
// into the main flow. A whole run takes milliseconds of real time.
#pragma once

#include <cstdint>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/pc_model.h"
#include "platform/timer_clock.h"
#include "state/constants.h"

namespace sim {

// Virtual time in clocks of the PC's timer input, so that tick n falls
// exactly at n x 65536.
using Clock = std::int64_t;
inline constexpr Clock kClockHz = platform::timer::kInputHz;
inline constexpr Clock kTickClocks = platform::timer::kTickDivisor;
inline constexpr Clock kNever = std::numeric_limits<Clock>::max();

Clock fromSeconds(double seconds);
// The latest virtual second that an option may name.
inline constexpr double kLatestSeconds = 1e9;
double toSeconds(Clock t);
// Clocks as the record's nanoseconds (platform::events::now()).
std::int64_t toNanoseconds(Clock t);

struct ScanByte {
    Clock time;
    std::uint8_t byte;
};

struct Probe {
    Clock time;
    // Sees the machine after everything stamped `time` has happened: every
    // interrupt and key byte due then, and the main flow's steps until it
    // next lets time pass (or ends the run).
    std::function<void()> action;
};

struct SpeakerEvent {
    Clock time;
    bool sounding;
    std::uint16_t divisor;
    double hz() const { return platform::timer::speakerHz(divisor); }
};

struct VectorChange {
    Clock time;
    std::uint8_t vector;
    platform::InterruptHandler handler;
};

struct Options {
    std::vector<std::string> args;       // the program's arguments, as typed (UTF-8)
    std::vector<ScanByte> scanBytes;     // bytes for port 60h, any order
    std::string input;                   // what the user types at a start-up wait
    std::uint64_t seed = 1;
    // The program's constants: its own unless a run is a variant. The entry
    // hands them to the program (zolt::runProgram).
    zolt::Constants constants;
    Clock until = kNever;                // the run stops here if still going
    // Tone changes after this time are not kept beyond the last two, so that
    // a run whose outputs need none holds no memory that grows with it.
    Clock keepSoundUntil = kNever;
    std::vector<Probe> probes;
    std::function<void(const std::string&)> onStdout;  // code page 866, as written
    std::function<void()> afterInterrupt;  // right after every delivered interrupt
    // When everything stamped now has happened and time is about to move
    // on; not at the end of the run, whose last page the outcome holds.
    std::function<void()> afterMoment;
    // At every step of the main flow (platform::noteStep), numbered from 1:
    // a point at which raiseKeyboardByte lets a key fall into it.
    std::function<void(std::uint64_t step)> atStep;
    // A machine paced by a real clock: asked before virtual time moves on to
    // `next`; true lets it move there, false makes the machine look again at
    // what is due (a byte was fed meanwhile).
    std::function<bool(Clock next)> pace;
    // Told of the end of the process before the run unwinds. A host that
    // cannot unwind by exception abandons the run here and never returns.
    std::function<void(int exitCode)> onExit;
    // Scheduler mode: asked at every scheduler's draw, after the generator
    // has drawn (draw.seeded), for one of draw.workers, or nullopt for the
    // generator's. Virtual time stands still until it answers, so a host may
    // wait here for its user.
    std::function<std::optional<std::uint8_t>(const platform::machine::Draw& draw)> choose;
};

// A key goes down at `seconds` and comes up this much later.
inline constexpr double kKeyReleaseSeconds = 0.05;
void pressKey(Options& options, double seconds, std::uint8_t makeCode);

struct Outcome {
    bool exited = false;      // false: stopped by `until`
    int exitCode = 0;
    Clock endTime = 0;
    std::string stdoutBytes;  // code page 866; line ends as "\n"
    std::string stderrText;   // run-time error reports
    std::vector<SpeakerEvent> sound;  // up to Options::keepSoundUntil, and the last two
    std::vector<VectorChange> vectorChanges;  // every set-vector call, in order
    platform::machine::PageSnapshot page{};
};

// Powers the machine on, runs `entry` (the program, or any piece of it) and
// returns when it ends the process or `until` is reached.
Outcome run(const Options& options, const std::function<void()>& entry);

// While a run is going on (from a probe or from code inside `entry`).
Clock now();
// A byte from the keyboard now, wherever the main flow is: delivered at once
// while interrupts are enabled, else as soon as they are enabled again; never
// inside another interrupt.
void raiseKeyboardByte(std::uint8_t byte);
// Lets virtual time pass on the main flow, delivering what falls due, as a
// busy wait without the program's delay would.
void passTime(Clock duration);
// From a hook on the main flow (Options::choose, a probe): ends the run
// here, as reaching `until` would, without anything more happening.
[[noreturn]] void stop();
std::uint64_t ticksDelivered();
// From a pace hook: the earliest moment, `next` at the soonest, at which the
// run may do more than count ticks, when the timer's handler first acts at
// the `timerActs`th tick from now (0: not before a key). Before then only
// ticks that change nothing shown fall due, so a paced host may sleep
// through them and run them in one go.
Clock quietUntil(Clock next, std::uint64_t timerActs);
// Adds a byte for port 60h during the run, at `time` or, when that has
// passed, now; a byte fed later never comes before one fed earlier.
void feedScanByte(ScanByte byte);
const std::vector<SpeakerEvent>& speakerHistory();

// Bytes of one write of the program's standard output (code page 866) as
// UTF-8 for this process's output: line ends stay line ends, every other
// byte shows as its glyph, and a closing argument that code page 866 could
// not hold (a file name) shows as it was typed, its controls made visible.
std::string shownOutput(std::string_view bytes);

}  // namespace sim
