// The machine as the program sees it: a PC with a colour text page, a console
// library, interrupt vectors, the keyboard port, the speaker, a calibrated
// delay, text files, one random generator, number formatting, the command line
// and process exit. Nothing else of the platform is visible to the logic.
//
// The logic links against exactly one machine (virtual-time or real terminal);
// the pieces that both machines share are implemented once in src/platform.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <span>

#include "platform/pstring.h"

namespace platform {

// ---- Colour text page (segment B800h): 80x25 cells, character then attribute.
inline constexpr std::uint16_t kPageBytes = 4000;

// Every byte is stored and loaded whole: the display and the handlers may touch
// the page while another flow is writing it.
void pokeVideo(std::uint16_t offset, std::uint8_t value);
std::uint8_t peekVideo(std::uint16_t offset);
// The cells from `offset` on, one for each of `chars`: the attribute, then the
// character, as that many pairs of pokeVideo (one store, one step each).
void pokeVideoCells(std::uint16_t offset, std::span<const std::uint8_t> chars, std::uint8_t attribute);

// ---- Console library (window, cursor and current attribute over the page).
void consoleSetBackground(std::uint8_t colour);     // bits 4-6 of the attribute
void consoleSetAttribute(std::uint8_t attribute);   // stored unchanged
void consoleClearWindow();                          // spaces; cursor to (1, 1)
void consoleDefineWindow(int x1, int y1, int x2, int y2);  // bad requests ignored
void consoleGotoXY(int column, int row);            // window-relative
void consoleWriteChar(std::uint8_t c);
void consoleWrite(const String& text);
void consoleLineEnd();

// ---- Standard output (start-up messages) and the two start-up waits.
void stdoutWrite(const String& text);
void stdoutLineEnd();
void waitForKey();   // one key, no echo
void readLine();     // a line ended by Enter, echoed, discarded

// ---- Interrupts.
using InterruptHandler = void (*)();
inline constexpr std::uint8_t kTimerVector = 0x08;
inline constexpr std::uint8_t kKeyboardVector = 0x09;

InterruptHandler getVector(std::uint8_t vector);                 // DOS 35h
void setVector(std::uint8_t vector, InterruptHandler handler);   // DOS 25h
void chainInterrupt(InterruptHandler previous);                  // pushf; call far

// The interrupt flag, for the main flow's short test-and-write sections.
void disableInterrupts();
void enableInterrupts();

// A step of a flow is done: a write of a field shared with the handlers, or
// (inside pokeVideo) of a cell. On the PC an interrupt may fall after any
// step; the virtual-time machine can deliver one there for a test.
inline void noteStep();

// ---- I/O ports: 60h keyboard data; 42h, 43h, 61h timer channel 2 and speaker.
std::uint8_t inPort(std::uint16_t port);
void outPort(std::uint16_t port, std::uint8_t value);

// Speaker through timer channel 2: nothing for f <= 18 Hz.
void toneStart(std::uint16_t frequency);
void toneOff();

// ---- Video BIOS: INT 10h, AH = 01h (cursor shape; bit 5 of start hides it).
void biosSetCursorShape(std::uint8_t startLine, std::uint8_t endLine);

// ---- Time.
void delay(std::uint16_t milliseconds);   // interrupts stay enabled
// Counts every delay and every delivered interrupt. A stretch of main-flow work
// during which it does not move took no time and saw no interrupt.
inline std::uint32_t activityCount();
// Waits until the next interrupt has been delivered. Used where the main flow
// would otherwise spin without effect until one comes.
void waitForInterrupt();

// ---- Text files (read-only, a byte stream of code page 866).
struct TextFile {
    int handle = -1;
    String name;                       // as the program gave it
    std::array<char, 4097> path{};     // the file system's own bytes
    std::array<std::uint8_t, 4096> buffer{};
    std::uint16_t position = 0, filled = 0;
};
void assignFile(TextFile& file, const String& name);
// Opens for reading at the start; an open file is closed and opened again.
void resetFile(TextFile& file);
// The automatic I/O check (on at program start). While it is on, a failed
// operation ends the program through the run-time error path; while it is
// off, an open's result is left for ioResult().
void setIoChecks(bool on);
// Result of the last open, cleared by reading it (0 = success).
int ioResult();
// True when no byte remains or the next byte is 1Ah.
bool endOfFile(TextFile& file);
std::uint8_t readChar(TextFile& file);

// ---- Random numbers: one generator, shared by the main flow and the handlers.
void randomize();                              // seed from the time of day
std::uint16_t random(std::uint16_t n);         // uniform in 0 .. n - 1

// ---- The scheduler's draw: which worker runs next, among `workers` (their
// indexes, 0 to 3). By default it is workers[random(workers.size())]; a
// machine in scheduler mode hands it to a chooser, and the generator's value
// is drawn all the same, so every other random value stays the seed's.
enum class DrawKind : std::uint8_t {
    run,    // the scheduler loop: any of the four workers
    drain,  // the shutdown's drain: one of the two consumers
};
std::uint8_t drawWorker(std::span<const std::uint8_t> workers, DrawKind kind);

// ---- Number formatting.
String intToText(std::int32_t value);
// Fixed point with `decimals` decimals, padded left with spaces to `width`.
String realToText(long double value, int width, int decimals);

// ---- Command line and process.
int paramCount();
String paramStr(int n);
std::uint8_t upCase(std::uint8_t c);           // a-z only
[[noreturn]] void halt(int exitCode);

// ---- Kept here, not behind a call, because the main flow asks at every draw
// and every shared write: the machine's side of them, which the logic never
// touches itself.
namespace detail {
inline std::atomic<void (*)()> stepObserver{nullptr};  // machine::setStepObserver
inline std::atomic<std::uint32_t> activity{0};         // machine::noteActivity
}  // namespace detail

inline void noteStep() {
    if (auto observer = detail::stepObserver.load(std::memory_order_relaxed)) observer();
}
inline std::uint32_t activityCount() { return detail::activity.load(std::memory_order_acquire); }

}  // namespace platform
