#include "machines/terminal/tty.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include "platform/write_all.h"

namespace terminal::tty {
namespace {

// Sent at every end, picked without allocation from a signal handler: pop the
// keyboard protocol if pushed, default colours, autowrap back on, cursor to
// column 1, row 25 of the picture (when there is one) and visible.
constexpr const char* kReset[4] = {
    "\x1b[0m\x1b[?7h\x1b[?25h",
    "\x1b[0m\x1b[?7h\x1b[25;1H\x1b[?25h",
    "\x1b[<u\x1b[0m\x1b[?7h\x1b[?25h",
    "\x1b[<u\x1b[0m\x1b[?7h\x1b[25;1H\x1b[?25h",
};
constexpr const char kPushProtocol[] = "\x1b[>15u";

// Set by open() before any thread.
int ttyFd = -1;
termios saved{};
bool haveSaved = false;

std::mutex ttyMutex;
std::atomic<bool> modesChanged{false};  // raw or key-wait modes were set
std::atomic<bool> keyWait{false};       // a start-up key wait has the terminal raw
std::atomic<bool> screenActive{false};
std::atomic<bool> protocolOn{false};    // the terminal confirmed the protocol
std::atomic<bool> protocolPushed{false};  // our flags are on its stack now
std::atomic<bool> failed{false};
std::atomic<std::int64_t> giveUpAt{kNever};

// A crash puts the terminal back from whatever thread it hits; work on the
// terminal on other threads finishes first, and none starts after it.
std::atomic<bool> crash{false};
std::atomic<int> workers{0};
thread_local int ownWork = 0;

// A terminal too small at start is asked to grow; the size it had is given
// back at the end. Written under ttyMutex before `asked` is set.
int askedCols = 0, askedRows = 0, oldCols = 0, oldRows = 0;
char giveBack[32] = {};
std::atomic<bool> asked{false}, waiting{false};

termios rawModes() {
    termios t = saved;
    // Signals stay with the terminal driver: Ctrl-C, Ctrl-Z and Ctrl-\ work
    // as the user expects even while the program is busy.
    t.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ECHONL | IEXTEN);
    t.c_lflag |= ISIG;
    t.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF | ICRNL | INLCR | IGNCR | ISTRIP);
    t.c_cc[VMIN] = 1;
    t.c_cc[VTIME] = 0;
    return t;
}

termios keyWaitModes() {
    termios t = rawModes();
    t.c_iflag = saved.c_iflag;
    return t;
}

void setModes(const termios& t) {
    modesChanged.store(true);
    ::tcsetattr(ttyFd, TCSANOW, &t);
}

// Async-signal-safe.
void sendReset(std::int64_t deadline, bool last) {
    if (!screenActive.load() && !protocolPushed.load()) return;
    const char* r = kReset[(screenActive.load() ? 1 : 0) | (protocolPushed.load() ? 2 : 0)];
    (void)writeBounded(r, std::strlen(r), deadline, last);
}

// The xterm window operation that sets the size in cells (CSI 8 ; rows ;
// columns t); terminals that do not have it ignore it.
void appendResize(std::string& out, int cols, int rows) {
    out += "\x1b[8;" + std::to_string(rows) + ';' + std::to_string(cols) + 't';
}

}  // namespace

std::int64_t monotonicNs() {
    timespec t{};
    ::clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<std::int64_t>(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
}

bool open() {
    ttyFd = ::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (ttyFd < 0 || ::tcgetattr(ttyFd, &saved) != 0) return false;
    haveSaved = true;
    // Its own open file description: non-blocking touches nobody else's.
    const int flags = ::fcntl(ttyFd, F_GETFL);
    if (flags >= 0) ::fcntl(ttyFd, F_SETFL, flags | O_NONBLOCK);
    return true;
}

int fd() { return ttyFd; }

std::mutex& lock() { return ttyMutex; }

bool writeBounded(const char* p, std::size_t n, std::int64_t deadline, bool last) {
    return platform::writeAllOrGiveUp(ttyFd, p, n, [&] {
        if (!last && crash.load()) return true;
        const std::int64_t now = monotonicNs();
        return now >= deadline || (!last && now >= giveUpAt.load());
    });
}

Work::Work() {
    workers.fetch_add(1);
    ++ownWork;
}

Work::~Work() {
    --ownWork;
    workers.fetch_sub(1);
}

void write(const std::string& s, std::int64_t deadline) {
    if (s.empty() || failed.load()) return;
    Work work;
    if (!crash.load() && !writeBounded(s.data(), s.size(), deadline) && errno != EAGAIN) failed.store(true);
}

bool writeFailed() { return failed.load(); }

void enterRaw() { setModes(rawModes()); }

void enterKeyWait() {
    setModes(keyWaitModes());
    keyWait.store(true);
}

void leaveKeyWait() {
    keyWait.store(false);
    ::tcsetattr(ttyFd, TCSANOW, &saved);
}

void dropInput() { ::tcflush(ttyFd, TCIFLUSH); }

void setScreenUp() { screenActive.store(true); }
bool screenUp() { return screenActive.load(); }

void pushKeyboardProtocol() {
    write(kPushProtocol);
    protocolOn.store(true);
    protocolPushed.store(true);
}

bool keyboardProtocolOn() { return protocolOn.load(); }

void leaveForStop(std::int64_t deadline) {
    sendReset(deadline, false);
    protocolPushed.store(false);
    if (haveSaved) ::tcsetattr(ttyFd, TCSANOW, &saved);
}

bool takeBackAfterStop(std::int64_t deadline) {
    if (keyWait.load()) setModes(keyWaitModes());
    if (!screenActive.load()) return false;
    enterRaw();
    if (protocolOn.load() && !protocolPushed.load()) {
        write(kPushProtocol, deadline);
        protocolPushed.store(true);
    }
    write("\x1b[0m\x1b[?7l", deadline);
    return true;
}

void askForSize(std::string& out, int cols, int rows, int fromCols, int fromRows) {
    askedCols = cols;
    askedRows = rows;
    oldCols = fromCols;
    oldRows = fromRows;
    std::string back;
    appendResize(back, fromCols, fromRows);
    std::memcpy(giveBack, back.c_str(), std::min(back.size() + 1, sizeof giveBack));
    appendResize(out, cols, rows);
    // Set last: a signal's end reads what is above.
    waiting.store(true);
    asked.store(true);
}

bool waitingToGrow() { return waiting.load(); }
void stopWaitingToGrow() { waiting.store(false); }

void giveUpFrom(std::int64_t at) { giveUpAt.store(at); }

void beginCrash() { crash.store(true); }
bool crashing() { return crash.load(); }

void waitForWorkInFlight() {
    const int own = ownWork;
    for (int i = 0; i < 200 && workers.load() > own; ++i) {
        const timespec ms{0, 1000000};
        ::nanosleep(&ms, nullptr);
    }
}

// The modes change at once (TCSANOW, not waiting for the output to drain) so
// that a terminal that does not read still gets them.
void restore(std::int64_t deadline) {
    if (ttyFd < 0) return;
    sendReset(deadline, true);
    winsize ws{};
    if (asked.exchange(false) && ::ioctl(ttyFd, TIOCGWINSZ, &ws) == 0 &&
        ((ws.ws_col == askedCols && ws.ws_row == askedRows) ||
         (ws.ws_col == oldCols && ws.ws_row == oldRows && waiting.load())))
        (void)writeBounded(giveBack, std::strlen(giveBack), deadline, true);
    if (haveSaved && modesChanged.load()) {
        ::tcflush(ttyFd, TCIFLUSH);
        ::tcsetattr(ttyFd, TCSANOW, &saved);
    }
}

}  // namespace terminal::tty
