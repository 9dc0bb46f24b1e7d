// The keyboard: the thread that turns the terminal's input into scan-code
// bytes, each delivered as a keyboard interrupt, and the two waits of the
// start-up (platform.h's waitForKey and readLine, in keyboard.cpp). The
// thread first asks the terminal for the kitty keyboard protocol and takes
// its answers out of the input.
#pragma once

namespace terminal::keyboard {

// Main flow, in start(), before any thread: the pipe that wakes the thread
// for the end. False with errno set when there is none.
bool prepare();

// The display, under the terminal's lock, as it sends the question: the
// answer is due.
void openQuestion();
// The signal thread, before a stop, not under the terminal's lock: waits
// (400 ms at most) until the keyboard thread has taken the answer, which in
// the shell's modes would be echoed and left for the shell.
void waitForAnswer();

// The display, once the screen is up: the keyboard thread. A thread that
// cannot be had is a refused start.
void start();

// The ending flow, once the display is joined (it alone starts this
// thread): the thread leaves its loop, taking an answer still due, and is
// joined unless it is this flow.
void stopAndJoin();

}  // namespace terminal::keyboard
