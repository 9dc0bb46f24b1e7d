// Standard error while the picture is up: kept in memory instead of written
// over the picture, and shown once the terminal is back as it was.
#pragma once

#include <cstddef>
#include <cstdint>

namespace terminal::capture {

// Main flow, after the terminal is open and before any thread: whether
// standard error is this terminal, so that reports are bounded as its
// writes are.
void configure();

// The display, under the terminal's lock, when the screen comes up: from
// here on standard error goes to memory (when it is a terminal at all).
void keepOffScreen();

// Any thread, async-signal-safe: standard error back where it was, and what
// it was given meanwhile written there until `deadline`.
void giveBack(std::int64_t deadline);

// Any thread, async-signal-safe: a report on standard error, bounded by
// `deadline` when standard error is the terminal.
void report(const char* p, std::size_t n, std::int64_t deadline);

}  // namespace terminal::capture
