// What the machines (virtual-time and real terminal) see of the shared PC
// model behind platform.h. The program's logic never includes this header;
// its build target does not even see it.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "platform/platform.h"

namespace platform::machine {

// ---- Power-on: every shared device back to how the PC starts. The
// virtual-time machine calls it before each run, the terminal once.
void powerOn();

// ---- Cell page.
using PageSnapshot = std::array<std::uint8_t, kPageBytes>;
PageSnapshot snapshotPage();
// Grows with every write into the page (wrapping round): equal counts
// before and after mean the page was not written in between.
std::uint32_t pageWriteCount();
// A copy of the page brought up to date row by row: a frame after a header
// step copies one row, not the page.
inline constexpr int kPageRows = 25;
struct PageCopy {
    PageSnapshot cells{};
    std::array<std::uint32_t, kPageRows> rowWrites{};  // the page's row counts it holds
    bool valid = false;  // false: nothing copied yet
};
// Copies into `copy` the rows written since it was last brought up to date
// (every row the first time). Exact for a reader on the flow that writes the
// page, as on the virtual-time machine; a reader on another thread (the
// terminal's display) would need ordering the marks do not give, and takes
// snapshotPage().
void updatePage(PageCopy& copy);
inline std::uint8_t cellChar(const PageSnapshot& p, int column, int row) {
    return p[(row - 1) * 160 + (column - 1) * 2];
}
inline std::uint8_t cellAttr(const PageSnapshot& p, int column, int row) {
    return p[(row - 1) * 160 + (column - 1) * 2 + 1];
}

// ---- Cursor shape (BIOS) and the console library's state.
struct CursorShape {
    std::uint8_t start;
    std::uint8_t end;
};
CursorShape cursorShape();
inline bool cursorHidden(CursorShape s) { return (s.start & 0x20) != 0; }

struct ConsoleState {
    int windowX1, windowY1, windowX2, windowY2;  // screen cells, inclusive
    int cursorColumn, cursorRow;                 // screen cells
    std::uint8_t attribute;
};
ConsoleState consoleState();

// ---- Interrupts. A machine delivers an interrupt while holding its
// interrupt flag; these run the handler that the vector holds.
void deliverTimerTick();
void deliverKeyboardByte(std::uint8_t scanCode);
// Counted by delay() implementations.
void noteActivity();
// The platform's own handlers, present before the program hooks anything.
InterruptHandler defaultTimerHandler();
InterruptHandler defaultKeyboardHandler();
// Told of every set-vector call, in order (the virtual-time machine keeps a log).
using VectorObserver = void (*)(std::uint8_t vector, InterruptHandler handler);
void setVectorObserver(VectorObserver observer);
// Told of every step (noteStep), from the flow that made it.
using StepObserver = void (*)();
void setStepObserver(StepObserver observer);
std::uint32_t biosTimeOfDay();          // ticks counted by the default handler
int biosKeyboardBufferCount();          // bytes the default handler kept (at most 16)

// ---- Speaker: gate bits of port 61h and the channel 2 divisor.
struct SpeakerState {
    bool sounding;           // both gate bits set
    std::uint16_t divisor;   // last divisor latched into channel 2 (0 = 65536)
};
SpeakerState speakerState();
// Called after every change of the speaker state, from the flow that made it.
using SpeakerObserver = void (*)(SpeakerState);
void setSpeakerObserver(SpeakerObserver observer);

// ---- Random generator.
void seedRandom(std::uint64_t seed);
// True from a machine that runs every flow on the one thread that calls it
// (the handlers inside the main flow's steps), while it runs them; false, as
// at start, lets flows on other threads draw at the same time.
void setOneThread(bool one);

// ---- The scheduler's draw in scheduler mode. The chooser is asked at every
// draw, on the main flow, after the generator has drawn; its answer is one
// of `workers`, or nullopt to keep what the generator drew. Time does not pass
// while it decides.
struct Draw {
    DrawKind kind;
    std::uint64_t place;                   // 1 for the run's first draw
    std::span<const std::uint8_t> workers;  // what the draw can take
    std::uint8_t seeded;                    // what the generator drew
};
using DrawChooser = std::optional<std::uint8_t> (*)(const Draw& draw);
// Null (as at power-on) leaves every draw to the generator.
void setDrawChooser(DrawChooser chooser);

// ---- Command line: the raw arguments as the operating system gave them.
// paramStr() turns each into code page 866 when it is valid UTF-8 that code
// page can hold, else passes its bytes through; assignFile() maps a name that
// came from an argument back to the argument's own bytes.
void setCommandLine(int argc, const char* const* argv);
std::string rawArgument(int n);

// ---- Files: what an exit closes, for a machine that runs many programs in
// one process.
void closeAllFiles();

// ---- Ending by other means (a file error while running, a signal): vectors
// back to the platform's own handlers and the speaker off.
void restoreMachine();
// I/O error while running; implemented by each machine.
[[noreturn]] void runtimeError(int errorNumber);

// ---- Code page 866 as Unicode (VGA glyphs for 00h-1Fh and 7Fh).
char32_t cp866ToUnicode(std::uint8_t c);
// Appends the UTF-8 form of one code page 866 byte; 00h and FFh become spaces
// when `forDisplay`, so that every byte shows as one printable glyph.
void appendUtf8(std::string& out, std::uint8_t c, bool forDisplay = false);
// Unicode to code page 866; -1 when the page has no such character. The
// control glyphs are not mapped back.
int unicodeToCp866(char32_t u);

}  // namespace platform::machine
