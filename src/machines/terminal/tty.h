// The user's terminal: its descriptor, its modes, every write to it and the
// reset that every end and every stop sends. Its writes never block: one
// that finds no room waits while the run goes on, but gives up at the end's
// deadline, so that a terminal that stops reading cannot hold up any end.
#pragma once

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>

namespace terminal::tty {

inline constexpr std::int64_t kNever = INT64_MAX;
// How long the writes of an end (and those of a stop or a resume) may wait
// for a terminal that does not read, and the restore after them.
inline constexpr std::int64_t kEndWritesNs = 250'000'000;
inline constexpr std::int64_t kRestoreNs = 100'000'000;

// Any thread, async-signal-safe: the steady clock in nanoseconds.
std::int64_t monotonicNs();

// Main flow, in configure(), before any thread: opens /dev/tty without
// blocking and keeps its modes. False with errno set when there is none.
bool open();
// Any thread: the descriptor, -1 before open().
int fd();

// One writer of the terminal at a time; held across a stop (Ctrl-Z). Taken
// after the interrupt flag and before the display's lock.
std::mutex& lock();

// Under lock(): writes `s` unless a write has failed or a crash is being
// handled. A write given up at `deadline` or at the end's is no failure.
void write(const std::string& s, std::int64_t deadline = kNever);
// Any thread: a write to the terminal failed (it hung up, or worse).
bool writeFailed();

// Any thread, async-signal-safe: gives up at `deadline`; unless `last` (the
// restore, or what the crash handler sends), also at the end's deadline and
// once a crash is being handled.
bool writeBounded(const char* p, std::size_t n, std::int64_t deadline, bool last = false);

// Any thread but the crash handler, around a change of the terminal outside
// write(): a crash handler either sees the change and waits for it, or the
// change sees the crash and stays out.
class Work {
public:
    Work();
    ~Work();
    Work(const Work&) = delete;
    Work& operator=(const Work&) = delete;
};

// ---- Modes, each under lock().
void enterRaw();       // the screen's: no line editing, no echo, signals kept
void enterKeyWait();   // a start-up key wait: the same, but input as usual
void leaveKeyWait();   // the modes as they were
void dropInput();      // keys typed so far are dropped

// What the restore must undo: set under lock(), read from any thread.
void setScreenUp();    // the picture is on the terminal
bool screenUp();
// The keyboard thread, under lock(): the terminal confirmed the kitty
// keyboard protocol; our flags go on its stack.
void pushKeyboardProtocol();
bool keyboardProtocolOn();  // any thread

// The signal thread, under lock(), inside a Work. A stop (Ctrl-Z): colours,
// autowrap, cursor and keyboard protocol back, and the modes as they were.
void leaveForStop(std::int64_t deadline);
// The resume after it: the modes of the moment again. True when the screen
// is up, and so must be drawn again.
bool takeBackAfterStop(std::int64_t deadline);

// Under lock(), at the start of the screen: appends the request for `cols`
// x `rows` to `out`; the restore gives back `oldCols` x `oldRows` while the
// terminal has the size asked for, or may still get it.
void askForSize(std::string& out, int cols, int rows, int oldCols, int oldRows);
bool waitingToGrow();      // any thread
void stopWaitingToGrow();  // the display: the wait for the size is over

// The ending flow: terminal writes give up from `at` (steady clock, ns).
void giveUpFrom(std::int64_t at);

// The crash handler: from here on no write starts; then it waits (200 ms
// at most) for the Work of other threads to end.
void beginCrash();
bool crashing();
void waitForWorkInFlight();

// Any thread, async-signal-safe, bounded by `deadline`: every mode back as
// it was, pending input dropped, the size given back.
void restore(std::int64_t deadline);

}  // namespace terminal::tty
