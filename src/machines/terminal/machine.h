// The real machine on a Linux terminal: what main() calls before it hands
// over to the program. doc/maintainers/maintaining.md tells how the pieces meet.
//
// Thread     Runs                                       Owns
// main flow  the program, the start-up waits            the interrupt flag while interrupts are off
// timer      tick_timer.cpp: each tick's interrupt      its schedule
// display    display.cpp: the frames; brings the        what the terminal shows, under the tty lock
//            screen up and starts the keyboard thread
// keyboard   keyboard.cpp: input to scan-code bytes,    the key decoder, the protocol question
//            one interrupt each
// signal     signals.cpp: resize, stop and resume,      nothing; it holds the tty lock while stopped
//            the signals' ends
// (sound)    outputs/sound/: the wave                          its own state
// Whichever flow ends the program (ending.cpp) stops the timer, then joins
// the display and the keyboard thread; the signal thread is left to the exit.
//
// Lock                         Guards
// interrupt flag (interrupts)  handlers against each other and the main flow's short sections
// tty lock (tty.cpp)           every write to the terminal and change of its modes, the
//                              display's knowledge of the terminal, the size asked for
// display lock (display.cpp)   the display's stop and wake-up flags
// wait lock (interrupts.cpp)   the wake-up of waitForInterrupt
// Lock order: interrupt flag, then tty lock, then display lock. The wait
// lock, the timer's own and those of the recorder and the sound are taken
// last, with no other after them. Nothing waits for a thread with a lock
// held; an end lets go of the interrupt flag first.
//
// A signal handler (ending::byCrash, on any thread) takes no lock and
// allocates nothing. It touches only atomics, what is set before any thread
// (the descriptor, the saved modes), the size to give back (written before
// its atomic flag), standard error's saved descriptor and buffer, and the
// sound's stop (sound::stopFromSignal).
#pragma once

#include <string>

namespace terminal {

// Main flow, before any thread: reads the environment (time scale) and opens
// the controlling terminal. False with one line in `error` when the program
// cannot run here (also when the text file named is this terminal).
bool configure(std::string& error);

// Main flow: installs the signal paths and starts the timer and display
// threads. The keyboard thread starts with the screen. Throws
// std::system_error when a thread cannot be started.
void start();

// Any flow: what the start could not have. One line on standard error, the
// terminal as it was, status 2.
[[noreturn]] void abandonStart(const std::string& why);

}  // namespace terminal
