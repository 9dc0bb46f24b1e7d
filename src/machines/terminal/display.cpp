#include "machines/terminal/display.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <csignal>
#include <mutex>
#include <poll.h>
#include <string>
#include <sys/ioctl.h>
#include <thread>

#include "platform/pc_model.h"
#include "machines/terminal/ending.h"
#include "machines/terminal/keyboard.h"
#include "machines/terminal/messages.h"
#include "machines/terminal/settings.h"
#include "machines/terminal/stderr_capture.h"
#include "machines/terminal/tty.h"
#include "outputs/frame/frame.h"

namespace terminal::display {
namespace {

namespace pm = platform::machine;
using SteadyClock = std::chrono::steady_clock;

constexpr auto kFrame = std::chrono::microseconds(16667);
constexpr auto kNothingDue = SteadyClock::time_point::max();
// How long a terminal asked to grow has before the size notice shows.
constexpr auto kGrowWait = std::chrono::milliseconds(500);

// Assigned under displayMutex: the new thread, or any other that ends the
// program at once, may ask for it before start() has finished assigning it.
std::thread thread;
std::mutex displayMutex;
std::condition_variable displayCv;
bool stopping = false;  // under displayMutex
bool poked = false;     // under displayMutex

std::atomic<bool> resized{true};
std::atomic<bool> redraw{false};

// Under the terminal's lock.
frame::Screen shown;
bool cursorVisible = true;
bool noticeShown = false;
int cols = 0, rows = 0;
// The display thread's (and the ending's once it is joined).
SteadyClock::time_point growUntil{};
pm::PageSnapshot powerOnPage{};

void querySize() {
    winsize ws{};
    if (::ioctl(tty::fd(), TIOCGWINSZ, &ws) == 0 && ws.ws_col > 0 && ws.ws_row > 0) {
        cols = ws.ws_col;
        rows = ws.ws_row;
        shown.columns = cols;
    } else {
        cols = 80;
        rows = 25;
        shown.columns = 0;
    }
}

// Under the terminal's lock, at the start of the screen: a terminal smaller
// than the picture is asked to grow, and the notice waits a little for it.
void askToGrow(std::string& out) {
    querySize();
    if (cols >= 80 && rows >= 25) return;
    growUntil = SteadyClock::now() + kGrowWait;
    tty::askForSize(out, std::max(cols, 80), std::max(rows, 25), cols, rows);
}

// Under the terminal's lock: appends what brings the terminal up to date
// with the page and the cursor shape.
void composeFrame(const pm::PageSnapshot& page, pm::CursorShape shape, bool last, std::string& out) {
    if (resized.exchange(false)) {
        querySize();
        redraw.store(true);
    }
    if (cols < 80 || rows < 25) {
        if (cursorVisible) {
            out += "\x1b[?25l";
            cursorVisible = false;
        }
        shown.valid = false;
        if (tty::waitingToGrow()) {
            if (SteadyClock::now() < growUntil) return;  // it may still grow as asked
            tty::stopWaitingToGrow();
        }
        if (!noticeShown || redraw.exchange(false)) {
            frame::renderSizeNotice(cols, rows, out);
            noticeShown = true;
        }
        return;
    }
    if (noticeShown || redraw.exchange(false)) {
        // Resizes may reflow what is there; start from a clear terminal.
        out += "\x1b[0m\x1b[2J";
        noticeShown = false;
        shown.valid = false;
    }
    const std::size_t before = out.size();
    frame::renderFrame(page, shown, settings().terminal, out);
    const bool visible = last || !pm::cursorHidden(shape);
    if (visible && (out.size() != before || !cursorVisible || last))
        out += "\x1b[25;1H\x1b[?25h";
    else if (!visible && cursorVisible)
        out += "\x1b[?25l";
    cursorVisible = visible;
}

// True when the frame had anything to send.
bool drawFrame() {
    const pm::PageSnapshot page = pm::snapshotPage();
    const pm::CursorShape shape = pm::cursorShape();
    std::string out;
    std::lock_guard g(tty::lock());
    // The common case by far: nothing changed since the last frame.
    if (shown.valid && !resized.load() && !redraw.load() && cursorVisible == !pm::cursorHidden(shape) &&
        page == shown.cells)
        return false;
    composeFrame(page, shape, false, out);
    tty::write(out);
    return !out.empty();
}

void startScreen() {
    {
        std::lock_guard g(tty::lock());
        // Keys typed before the screen came up have no effect on the run, as on
        // the PC, where they wait in the BIOS buffer that the program never reads;
        // here they would otherwise act once the keyboard is hooked.
        tty::dropInput();
        tty::enterRaw();
        capture::keepOffScreen();
        tty::setScreenUp();
        // Ask for the kitty keyboard protocol: its flags answer, if any, comes
        // before the device attributes that every terminal sends.
        keyboard::openQuestion();
        std::string out = "\x1b[?u\x1b[c\x1b[0m\x1b[?7l\x1b[2J";
        askToGrow(out);
        tty::write(out);
        shown.valid = false;
    }
    keyboard::start();
}

// The display draws when a flow that may have changed the page says so (a
// handler after its interrupt, the main flow where it pauses, the keyboard
// after its keys, a resize); at most 60 frames a second carry bytes. The
// timer's flow looks after every tick, whoever wrote, so no change waits
// longer than a tick, and the display wakes only for a change or for what it
// has put off itself (a frame held back, the wait for a terminal to grow):
// a still program leaves it asleep, and a header step wakes it once.
void displayLoop() {
    auto next = kNothingDue;
    auto lastSent = SteadyClock::now() - kFrame;
    for (;;) {
        bool wasPoked;
        {
            std::unique_lock lk(displayMutex);
            const auto due = [] { return stopping || poked; };
            if (next == kNothingDue)
                displayCv.wait(lk, due);
            else
                (void)displayCv.wait_until(lk, next, due);
            if (stopping) return;
            wasPoked = poked;
            poked = false;
        }
        const auto now = SteadyClock::now();
        if (wasPoked && now < lastSent + kFrame) {
            next = lastSent + kFrame;
            continue;
        }
        next = kNothingDue;
        if (!tty::screenUp()) {
            // The screen comes up when the program first draws on the page
            // or hides the cursor: never for a start-up failure.
            const pm::PageSnapshot page = pm::snapshotPage();
            if (page == powerOnPage && !pm::cursorHidden(pm::cursorShape())) continue;
            startScreen();
        }
        if (drawFrame()) lastSent = now;
        if (growUntil > now) next = growUntil;  // then the notice
        if (tty::writeFailed()) {
            // A write refused by a terminal that hung up is the hang-up, the
            // same end whichever thread notices it first.
            pollfd hup{tty::fd(), 0, 0};
            if (::poll(&hup, 1, 0) == 1 && (hup.revents & POLLHUP)) ending::bySignal(SIGHUP);
            ending::withReport(EIO, localeText("zolt: запись на терминал не удалась\n", settings().codeset.c_str()));
        }
    }
}

}  // namespace

void prepare() { powerOnPage = pm::snapshotPage(); }

void start() {
    std::lock_guard g(displayMutex);
    thread = std::thread(ending::runJoined, displayLoop);
}

void poke() {
    {
        std::lock_guard g(displayMutex);
        poked = true;
    }
    displayCv.notify_one();
}

void noticeChanges() {
    // The page's write count, not the page: this runs after every tick.
    thread_local std::uint32_t seenWrites = 0;
    thread_local pm::CursorShape seenShape{0xFF, 0xFF};
    const std::uint32_t writes = pm::pageWriteCount();
    const pm::CursorShape shape = pm::cursorShape();
    if (writes == seenWrites && shape.start == seenShape.start && shape.end == seenShape.end) return;
    seenWrites = writes;
    seenShape = shape;
    poke();
}

void sizeChanged() {
    resized.store(true);
    poke();
}

void redrawAll() {
    resized.store(true);
    redraw.store(true);
    poke();
}

void cursorShownAgain() { cursorVisible = true; }

void stopAndJoin() {
    std::thread::id display;
    {
        std::lock_guard g(displayMutex);
        stopping = true;
        display = thread.get_id();
    }
    displayCv.notify_all();
    if (display != std::thread::id() && display != std::this_thread::get_id()) thread.join();
}

void drawLast() {
    if (!tty::screenUp() || tty::writeFailed()) return;
    std::string out;
    resized.store(true);
    composeFrame(pm::snapshotPage(), pm::cursorShape(), true, out);
    tty::write(out);
}

}  // namespace terminal::display
