// Signals. Every signal whose default action ends or stops the process goes
// to one thread, which turns each into its end, a stop (Ctrl-Z) and resume,
// or a redraw (a resize). The crash signals have a handler instead
// (ending::byCrash), run on whatever thread they hit.
#pragma once

namespace terminal::signals {

// Main flow, in configure(), before any thread: the handled signals are
// blocked, and every thread started from here on inherits the mask. A write
// over a file size limit then fails with EFBIG (its SIGXFSZ waits on the
// writing thread, which never takes it) and is an error to report, not an end.
void block();

// Main flow, in start(): SIGPIPE ignored and the crash handler installed.
void installCrashHandler();

// Main flow, last in start(): the signal thread, which may end the program
// at once and so reads whatever start() set up before it.
void start();

}  // namespace terminal::signals
