// How the program ends. Each end is one of four named paths and runs once:
// the first flow to end claims it; another that tries meanwhile leaves (a
// thread the end joins) or waits for the exit. Whatever the path, the
// terminal gets back every mode it had.
#pragma once

#include <string>

namespace terminal::ending {

// The display and keyboard threads run their body through this: an end that
// another flow has begun makes them leave their loop instead of waiting.
void runJoined(void (*body)());

// Any thread: an end has begun (a stop or a resume then leaves the terminal
// alone).
bool begun();

// Any flow but a signal handler: never with the terminal's or the display's
// lock held (the interrupt flag is let go of first).
//
// The program's own end (halt): the last picture stays, status `code`.
[[noreturn]] void orderly(int code);
// An end the program did not choose (a start refused, a file or terminal
// error): vectors and speaker back as the PC had them, `report` on standard
// error once the terminal is back, status `code`.
[[noreturn]] void withReport(int code, const std::string& report);
// A signal that ends the program (or a terminal that went away, as SIGHUP):
// as withReport without a report, then the process dies of `sig`, so that the
// shell sees the signal; SIGQUIT exits with 128 + SIGQUIT instead of a core.
[[noreturn]] void bySignal(int sig);

// The handler of the crash signals, on whatever thread the crash hits;
// async-signal-safe. Frames being written elsewhere finish first (200 ms at
// most), the terminal and standard error are put back, and the signal's own
// default action follows.
void byCrash(int sig);

}  // namespace terminal::ending
