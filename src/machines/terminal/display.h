// The display thread plays the video card: it brings the terminal up to date
// with the page, at most 60 frames a second, and it alone starts the screen
// (and with it the keyboard thread). What it knows of the terminal (the
// cells shown, the cursor, the size) is guarded by the terminal's lock.
#pragma once

namespace terminal::display {

// Main flow, in start(), before the timer: the page as the power-on left it,
// so that the screen comes up only once the program draws.
void prepare();
// Main flow, in start(): the display thread. Throws std::system_error.
void start();

// Any thread, not under the display's lock: the display looks again soon.
void poke();
// Any flow that may have written the page or the cursor shape (a handler
// after its interrupt, the main flow where it pauses): pokes the display if
// the page was written or the shape changed since this flow last looked.
void noticeChanges();
// The signal thread: the terminal was resized.
void sizeChanged();
// The signal thread, under the terminal's lock, on a resume: everything is
// drawn again.
void redrawAll();
// The signal thread, under the terminal's lock, on a stop: the terminal's
// cursor is visible.
void cursorShownAgain();

// The ending flow: the display thread stops and is joined (unless it is
// this flow).
void stopAndJoin();
// The ending flow, under the terminal's lock, once the display is joined:
// the last picture stays, with the cursor below it as on the PC.
void drawLast();

}  // namespace terminal::display
