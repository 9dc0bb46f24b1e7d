// The real machine: the interrupt flag is one lock; a timer thread, a keyboard
// thread and a display thread play the timer, the keyboard and the video card;
// a signal thread turns signals into their ends. However the program ends,
// the terminal gets back every mode it had.
#include "platform/posix/machine.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <langinfo.h>
#include <mutex>
#include <poll.h>
#include <string>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <termios.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "platform/machine.h"
#include "platform/platform.h"
#include "platform/record.h"
#include "platform/write_all.h"
#include "platform/posix/messages.h"
#include "platform/posix/tick_schedule.h"
#include "platform/posix/tick_timer.h"
#include "platform/posix/term/frame.h"
#include "platform/posix/term/keys.h"
#include "platform/audio/audio.h"

namespace posix {
namespace {

using SteadyClock = std::chrono::steady_clock;
namespace pm = platform::machine;

constexpr auto kFrame = std::chrono::microseconds(16667);
constexpr auto kRecheck = std::chrono::milliseconds(200);
constexpr int kEscSettleMs = 30;
constexpr auto kQueryWait = std::chrono::milliseconds(300);

// Sent at every end, picked without allocation from a signal handler: pop the
// keyboard protocol if pushed, default colours, autowrap back on, cursor to
// column 1, row 25 of the picture (when there is one) and visible.
constexpr const char* kRestore[4] = {
    "\x1b[0m\x1b[?7h\x1b[?25h",
    "\x1b[0m\x1b[?7h\x1b[25;1H\x1b[?25h",
    "\x1b[<u\x1b[0m\x1b[?7h\x1b[?25h",
    "\x1b[<u\x1b[0m\x1b[?7h\x1b[25;1H\x1b[?25h",
};

struct Machine {
    int tty = -1;
    termios saved{};
    bool haveSaved = false;
    int timeScale = 1;
    std::string codeset;
    term::Capabilities terminal;

    // The interrupt flag.
    std::mutex irq;
    // Woken after every delivered interrupt.
    std::mutex waitMutex;
    std::condition_variable waitCv;

    TickTimer* timer = nullptr;

    std::thread display, keyboard;
    std::mutex displayMutex;
    std::condition_variable displayCv;
    bool displayStop = false;
    bool displayPoke = false;  // a key was delivered
    int keyboardWake[2] = {-1, -1};

    // One writer of the terminal at a time; held across a stop (Ctrl-Z).
    std::mutex ttyMutex;
    std::atomic<bool> screenActive{false};
    std::atomic<bool> kittyOn{false};      // the terminal confirmed the protocol
    std::atomic<bool> kittyPushed{false};  // our flags are on its stack now
    std::atomic<bool> resized{true};
    std::atomic<bool> redraw{false};
    std::atomic<bool> writeFailed{false};
    std::atomic<bool> ending{false};
    std::atomic<bool> inKeyWait{false};  // a start-up key wait has the terminal raw
    // A crash puts the terminal back from whatever thread it hits; frames
    // being written on other threads finish first, and none start after it.
    std::atomic<bool> crashing{false};
    std::atomic<int> ttyWriters{0};

    // Standard error while the screen is up: kept in memory, shown at the end.
    std::atomic<int> savedStderr{-1};
    int stderrBuffer = -1;

    // The display's knowledge of the terminal.
    term::Screen shown;
    bool cursorVisible = true;
    bool noticeShown = false;
    int cols = 0, rows = 0;
    pm::PageSnapshot powerOnPage{};
} m;

thread_local int interruptDepth = 0;  // disableInterrupts() nesting on this flow
// The display and keyboard threads are joined by whoever ends the program; if
// they try to end it too, they leave their loop instead of waiting forever.
thread_local bool joinedThread = false;
struct LeaveThread {};

// The body of a thread that the end joins; leaving is an ordinary return.
void runJoined(void (*body)()) {
    joinedThread = true;
    try {
        body();
    } catch (const LeaveThread&) {
    }
}
thread_local bool inHandler = false;  // a delivering thread already holds the flag

void notifyInterrupt() {
    { std::lock_guard g(m.waitMutex); }
    m.waitCv.notify_all();
}

// ---- Terminal output.

using platform::writeAll;

void writeStdout(const std::string& s) { (void)writeAll(STDOUT_FILENO, s.data(), s.size()); }

thread_local bool writingTty = false;

// Under ttyMutex.
void ttyWrite(const std::string& s) {
    if (s.empty() || m.writeFailed.load()) return;
    // Counted before the crash flag is read: a crash handler either sees
    // this write and waits for it, or this write sees the crash and stays out.
    m.ttyWriters.fetch_add(1);
    writingTty = true;
    if (!m.crashing.load() && !writeAll(m.tty, s.data(), s.size())) m.writeFailed.store(true);
    writingTty = false;
    m.ttyWriters.fetch_sub(1);
}

int restoreIndex() { return (m.screenActive.load() ? 1 : 0) | (m.kittyPushed.load() ? 2 : 0); }

// Async-signal-safe: standard error back where it was, with what was kept.
void restoreStderr() {
    const int saved = m.savedStderr.exchange(-1);
    if (saved < 0) return;
    ::dup2(saved, STDERR_FILENO);
    if (m.stderrBuffer >= 0 && ::lseek(m.stderrBuffer, 0, SEEK_SET) == 0) {
        char buf[4096];
        ssize_t n;
        std::size_t total = 0;
        while (total < (1u << 20) && (n = ::read(m.stderrBuffer, buf, sizeof buf)) > 0) {
            if (!writeAll(STDERR_FILENO, buf, static_cast<std::size_t>(n))) break;
            total += static_cast<std::size_t>(n);
        }
    }
}

void keepStderrOffScreen() {
    if (!::isatty(STDERR_FILENO)) return;
    const int buffer = ::memfd_create("zolt-stderr", MFD_CLOEXEC);
    if (buffer < 0) return;
    const int saved = ::fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 3);
    if (saved < 0 || ::dup2(buffer, STDERR_FILENO) < 0) {
        if (saved >= 0) ::close(saved);
        ::close(buffer);
        return;
    }
    m.stderrBuffer = buffer;
    m.savedStderr.store(saved);
}

// Async-signal-safe: every mode back as it was; pending input dropped so that
// late answers and keys do not reach the shell.
void restoreTerminal() {
    if (m.tty < 0) return;
    if (m.screenActive.load() || m.kittyPushed.load()) {
        const char* r = kRestore[restoreIndex()];
        (void)writeAll(m.tty, r, std::strlen(r));
    }
    if (m.haveSaved) ::tcsetattr(m.tty, TCSAFLUSH, &m.saved);
    restoreStderr();
}

termios rawModes() {
    termios t = m.saved;
    // Signals stay with the terminal driver: Ctrl-C, Ctrl-Z and Ctrl-\ work
    // as the user expects even while the program is busy.
    t.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ECHONL | IEXTEN);
    t.c_lflag |= ISIG;
    t.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF | ICRNL | INLCR | IGNCR | ISTRIP);
    t.c_cc[VMIN] = 1;
    t.c_cc[VTIME] = 0;
    return t;
}

// A start-up key wait: no line editing and no echo; input as usual.
termios keyWaitModes() {
    termios t = rawModes();
    t.c_iflag = m.saved.c_iflag;
    return t;
}

void enterRaw() {
    const termios t = rawModes();
    ::tcsetattr(m.tty, TCSANOW, &t);
}

// ---- The display.

void querySize() {
    winsize ws{};
    if (::ioctl(m.tty, TIOCGWINSZ, &ws) == 0 && ws.ws_col > 0 && ws.ws_row > 0) {
        m.cols = ws.ws_col;
        m.rows = ws.ws_row;
    } else {
        m.cols = 80;
        m.rows = 25;
    }
}

// Appends what brings the terminal up to date with the page and the cursor
// shape; under ttyMutex.
void composeFrame(const pm::PageSnapshot& page, pm::CursorShape shape, bool last, std::string& out) {
    if (m.resized.exchange(false)) {
        querySize();
        m.redraw.store(true);
    }
    if (m.cols < 80 || m.rows < 25) {
        if (!m.noticeShown || m.redraw.exchange(false)) {
            term::renderSizeNotice(m.cols, m.rows, out);
            m.noticeShown = true;
        }
        m.shown.valid = false;
        return;
    }
    if (m.noticeShown || m.redraw.exchange(false)) {
        // Resizes may reflow what is there; start from a clear terminal.
        out += "\x1b[0m\x1b[2J";
        m.noticeShown = false;
        m.shown.valid = false;
    }
    const std::size_t before = out.size();
    term::renderFrame(page, m.shown, m.terminal, out);
    const bool visible = last || !pm::cursorHidden(shape);
    if (visible && (out.size() != before || !m.cursorVisible || last))
        out += "\x1b[25;1H\x1b[?25h";
    else if (!visible && m.cursorVisible)
        out += "\x1b[?25l";
    m.cursorVisible = visible;
}

// True when the frame had anything to send.
bool drawFrame(bool last) {
    const pm::PageSnapshot page = pm::snapshotPage();
    const pm::CursorShape shape = pm::cursorShape();
    std::string out;
    std::lock_guard g(m.ttyMutex);
    // The common case by far: nothing changed since the last frame.
    if (!last && m.shown.valid && !m.resized.load() && !m.redraw.load() &&
        m.cursorVisible == !pm::cursorHidden(shape) && page == m.shown.cells)
        return false;
    composeFrame(page, shape, last, out);
    ttyWrite(out);
    return !out.empty();
}

// `bySignal`: the signal that ends the program, 0 for any other end.
[[noreturn]] void finish(int code, const std::string& report, bool orderly, int bySignal = 0);

void keyboardLoop();

void startScreen() {
    std::lock_guard g(m.ttyMutex);
    // Keys typed before the screen came up have no effect on the run, as on
    // the PC, where they wait in the BIOS buffer that the program never reads;
    // here they would otherwise act once the keyboard is hooked.
    ::tcflush(m.tty, TCIFLUSH);
    enterRaw();
    keepStderrOffScreen();
    m.screenActive.store(true);
    // Ask for the kitty keyboard protocol: its flags answer, if any, comes
    // before the device attributes that every terminal sends.
    ttyWrite("\x1b[?u\x1b[c\x1b[0m\x1b[?7l\x1b[2J");
    m.shown.valid = false;
    m.keyboard = std::thread(runJoined, keyboardLoop);
}

// The display draws when a flow that may have changed the page says so (a
// handler after its interrupt, the main flow where it pauses) and at least
// every kRecheck besides; at most 60 frames a second carry bytes. Waking only
// for changes keeps a still program nearly idle.
void displayLoop() {
    auto next = SteadyClock::now() + kRecheck;
    auto lastSent = SteadyClock::now() - kFrame;
    for (;;) {
        bool poked;
        {
            std::unique_lock lk(m.displayMutex);
            if (m.displayCv.wait_until(lk, next, [] { return m.displayStop || m.displayPoke; }) && m.displayStop)
                return;
            poked = m.displayPoke;
            m.displayPoke = false;
        }
        const auto now = SteadyClock::now();
        if (poked && now < lastSent + kFrame) {
            next = lastSent + kFrame;
            continue;
        }
        next = now + kRecheck;
        if (!m.screenActive.load()) {
            // The screen comes up when the program first draws on the page
            // or hides the cursor: never for a start-up failure.
            const pm::PageSnapshot page = pm::snapshotPage();
            if (page == m.powerOnPage && !pm::cursorHidden(pm::cursorShape())) continue;
            startScreen();
        }
        if (drawFrame(false)) lastSent = now;
        if (m.writeFailed.load()) {
            // A write refused by a terminal that hung up is the hang-up, the
            // same end whichever thread notices it first.
            pollfd hup{m.tty, 0, 0};
            if (::poll(&hup, 1, 0) == 1 && (hup.revents & POLLHUP)) finish(128 + SIGHUP, "", false, SIGHUP);
            finish(EIO, localeText("zolt: запись на терминал не удалась\n", m.codeset.c_str()), false);
        }
    }
}

void pokeDisplay() {
    {
        std::lock_guard g(m.displayMutex);
        m.displayPoke = true;
    }
    m.displayCv.notify_one();
}

// Called by a flow after it may have written the page or the cursor shape:
// wakes the display if either differs from what this flow saw last time.
void noticeChanges() {
    thread_local pm::PageSnapshot seen{};
    thread_local pm::CursorShape seenShape{0xFF, 0xFF};
    const pm::PageSnapshot page = pm::snapshotPage();
    const pm::CursorShape shape = pm::cursorShape();
    if (page == seen && shape.start == seenShape.start && shape.end == seenShape.end) return;
    seen = page;
    seenShape = shape;
    pokeDisplay();
}

// ---- The keyboard.

void deliverScanCodes(std::vector<std::uint8_t>& scan) {
    if (scan.empty()) return;
    for (std::uint8_t b : scan) {
        {
            std::lock_guard g(m.irq);
            inHandler = true;
            pm::deliverKeyboardByte(b);
            inHandler = false;
        }
        notifyInterrupt();
    }
    scan.clear();
    pokeDisplay();
}

// The signal a Ctrl key stands for under the kitty protocol, where the
// terminal driver no longer sees it.
int signalOf(unsigned keys) {
    if (keys & term::kCtrlC) return SIGINT;
    if (keys & term::kCtrlBackslash) return SIGQUIT;
    if (keys & term::kCtrlZ) return SIGTSTP;
    return 0;
}

void keyboardLoop() {
    term::KeyDecoder decoder;
    std::vector<std::uint8_t> scan;  // keys typed while the question is open wait here
    bool querying = true;
    bool kittyAnswered = false;
    bool stopping = false;
    const auto queryEnd = SteadyClock::now() + kQueryWait;
    const auto endQuery = [&] {
        querying = false;
        if (kittyAnswered) {
            std::lock_guard g(m.ttyMutex);
            ttyWrite("\x1b[>15u");
            m.kittyOn.store(true);
            m.kittyPushed.store(true);
            decoder.setKittyProtocol(true);
        }
        deliverScanCodes(scan);
    };

    char buf[512];
    for (;;) {
        int timeout = -1;
        if (querying)
            timeout = static_cast<int>(std::max<long long>(
                0, std::chrono::duration_cast<std::chrono::milliseconds>(queryEnd - SteadyClock::now()).count() + 1));
        else if (decoder.pending())
            timeout = kEscSettleMs;
        pollfd fds[2] = {{m.tty, POLLIN, 0}, {m.keyboardWake[0], stopping ? short(0) : short(POLLIN), 0}};
        const int r = ::poll(fds, 2, timeout);
        if (r < 0) {
            if (errno == EINTR) continue;
            return;
        }
        if (fds[1].revents) {
            // Ending: still take the terminal's answer if it is due, so that
            // it cannot reach the shell afterwards.
            if (!querying) return;
            stopping = true;
            continue;
        }
        if (r == 0) {
            if (querying) {
                if (stopping) return;
                endQuery();
            } else if (decoder.pending()) {
                decoder.flush(scan);
            }
            deliverScanCodes(scan);
            continue;
        }
        const ssize_t n = ::read(m.tty, buf, sizeof buf);
        if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        if (n <= 0) finish(128 + SIGHUP, "", false, SIGHUP);  // the terminal went away
        // The decoder takes the terminal's answers out, also when a read cuts
        // one, and never turns them into keys.
        decoder.feed(reinterpret_cast<const std::uint8_t*>(buf), static_cast<std::size_t>(n), scan);
        const term::Replies replies = decoder.takeReplies();
        const unsigned signalKeys = decoder.takeSignalKeys();
        if (querying) {
            if (replies.keyboardFlags >= 0) kittyAnswered = true;
            if (replies.deviceAttributes) {
                if (stopping) return;
                endQuery();
            }
            continue;
        }
        deliverScanCodes(scan);
        // Without the kitty protocol the terminal driver raises these itself.
        if (m.kittyOn.load() && signalOf(signalKeys)) ::kill(::getpid(), signalOf(signalKeys));
    }
}

// ---- Signals.

sigset_t handledSignals() {
    sigset_t set;
    sigemptyset(&set);
    for (int s : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGTSTP, SIGCONT, SIGWINCH}) sigaddset(&set, s);
    return set;
}

// Ctrl-Z: the terminal as it was, stop; on resume raw mode and a full redraw.
void suspend() {
    std::lock_guard g(m.ttyMutex);
    if (m.screenActive.load() || m.kittyPushed.load()) {
        const char* r = kRestore[restoreIndex()];
        (void)writeAll(m.tty, r, std::strlen(r));
    }
    m.kittyPushed.store(false);
    if (m.haveSaved) ::tcsetattr(m.tty, TCSADRAIN, &m.saved);
    m.cursorVisible = true;
    ::kill(::getpid(), SIGSTOP);
}

void resume() {
    std::lock_guard g(m.ttyMutex);
    if (m.inKeyWait.load()) {
        const termios t = keyWaitModes();
        ::tcsetattr(m.tty, TCSANOW, &t);
    }
    if (!m.screenActive.load()) return;
    enterRaw();
    if (m.kittyOn.load() && !m.kittyPushed.load()) {
        ttyWrite("\x1b[>15u");
        m.kittyPushed.store(true);
    }
    ttyWrite("\x1b[0m\x1b[?7l");
    m.resized.store(true);
    m.redraw.store(true);
    pokeDisplay();
}

void signalLoop() {
    const sigset_t set = handledSignals();
    for (;;) {
        int sig = 0;
        if (sigwait(&set, &sig) != 0) continue;
        switch (sig) {
            case SIGWINCH:
                m.resized.store(true);
                pokeDisplay();
                break;
            // The stop takes hold after kill() returns; the resume waits for
            // the SIGCONT that ends it.
            case SIGTSTP: suspend(); break;
            case SIGCONT: resume(); break;
            default: finish(128 + sig, "", false, sig);
        }
    }
}

void crashHandler(int sig) {
    // The restore must be the last thing the terminal gets: let a frame that
    // another thread is writing end first (a stalled terminal gets 200 ms).
    m.crashing.store(true);
    const int own = writingTty ? 1 : 0;
    for (int i = 0; i < 200 && m.ttyWriters.load() > own; ++i) {
        const timespec ms{0, 1000000};
        ::nanosleep(&ms, nullptr);
    }
    restoreTerminal();
    audio::stopFromSignal();
    ::signal(sig, SIG_DFL);
    ::raise(sig);
}

// ---- Every end comes here once.

[[noreturn]] void finish(int code, const std::string& report, bool orderly, int bySignal) {
    // Never wait below with the interrupt flag held: the threads to be joined
    // may need it.
    if (interruptDepth > 0) {
        interruptDepth = 0;
        m.irq.unlock();
    }
    if (m.ending.exchange(true)) {
        // Another flow is ending the program; it exits for both.
        if (joinedThread) throw LeaveThread{};
        for (;;) ::pause();
    }
    const auto self = std::this_thread::get_id();
    if (m.timer) m.timer->stop();
    // The display first: it is the one that starts the keyboard thread.
    {
        std::lock_guard g(m.displayMutex);
        m.displayStop = true;
    }
    m.displayCv.notify_all();
    if (m.display.joinable() && m.display.get_id() != self) m.display.join();
    if (m.keyboard.joinable()) {
        const char b = 1;
        (void)!::write(m.keyboardWake[1], &b, 1);
        if (m.keyboard.get_id() != self) m.keyboard.join();
    }
    if (!orderly) pm::restoreMachine();
    platform::record::programEnds(code);
    audio::stop();
    {
        std::lock_guard g(m.ttyMutex);
        if (m.screenActive.load() && !m.writeFailed.load()) {
            // The last picture stays, with the cursor below it as on the PC.
            std::string out;
            m.resized.store(true);
            composeFrame(pm::snapshotPage(), pm::cursorShape(), true, out);
            ttyWrite(out);
        }
        restoreTerminal();
    }
    if (!report.empty()) (void)writeAll(STDERR_FILENO, report.data(), report.size());
    // Ended by a signal: die of it, so that the shell (and a script's loop)
    // sees the signal and not an ordinary exit. Ctrl-\ would dump a core
    // after everything has been put back; it exits with 128 + SIGQUIT instead.
    const int sig = bySignal;
    if (sig == SIGINT || sig == SIGTERM || sig == SIGHUP) {
        ::signal(sig, SIG_DFL);
        sigset_t one;
        sigemptyset(&one);
        sigaddset(&one, sig);
        pthread_sigmask(SIG_UNBLOCK, &one, nullptr);
        ::raise(sig);
    }
    ::_exit(code);
}

// Key waits of the start-up: raw, no echo, any key; the rest of the key's
// bytes (an arrow's escape sequence) is read away too.
void waitForTerminalKey() {
    {
        std::lock_guard g(m.ttyMutex);
        const termios t = keyWaitModes();
        ::tcsetattr(m.tty, TCSANOW, &t);
        m.inKeyWait.store(true);
    }
    char buf[64];
    for (;;) {
        pollfd fd{m.tty, POLLIN, 0};
        if (::poll(&fd, 1, -1) < 0 && errno == EINTR) continue;
        const ssize_t n = ::read(m.tty, buf, sizeof buf);
        if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        break;  // a key, or no terminal any more
    }
    for (;;) {
        pollfd fd{m.tty, POLLIN, 0};
        if (::poll(&fd, 1, kEscSettleMs) <= 0 || ::read(m.tty, buf, sizeof buf) <= 0) break;
    }
    std::lock_guard g(m.ttyMutex);
    m.inKeyWait.store(false);
    ::tcsetattr(m.tty, TCSANOW, &m.saved);
}

}  // namespace

bool configure(std::string& error) {
    const char* scale = std::getenv("ZOLT_TIME_SCALE");
    m.timeScale = parseTimeScale(scale);
    if (m.timeScale == 0) {
        error = "zolt: ZOLT_TIME_SCALE must be a whole number from 1 to 1000";
        return false;
    }
    const char* cs = nl_langinfo(CODESET);
    m.codeset = cs ? cs : "ANSI_X3.4-1968";
    m.terminal = term::detectCapabilities(std::getenv("COLORTERM"), std::getenv("TERM"));
    // A standard stream closed at start would be taken by the next open, the
    // terminal, and later written over as that stream; give it /dev/null.
    for (int fd = 0; fd <= 2; ++fd) {
        if (::fcntl(fd, F_GETFD) >= 0 || errno != EBADF) continue;
        const int null = ::open("/dev/null", O_RDWR);
        if (null >= 0 && null != fd) {
            ::dup2(null, fd);
            ::close(null);
        }
    }
    m.tty = ::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (m.tty < 0 || ::tcgetattr(m.tty, &m.saved) != 0) {
        error = std::string("zolt: no terminal to run on (/dev/tty): ") + std::strerror(errno);
        return false;
    }
    m.haveSaved = true;
    return true;
}

void start() {
    // Signals go to the signal thread only: every thread started from here
    // on inherits the mask.
    const sigset_t set = handledSignals();
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
    ::signal(SIGPIPE, SIG_IGN);
    struct sigaction sa {};
    sa.sa_handler = crashHandler;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESETHAND | SA_NODEFER;
    for (int s : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGTRAP, SIGSYS}) ::sigaction(s, &sa, nullptr);

    if (::pipe2(m.keyboardWake, O_CLOEXEC) != 0) m.keyboardWake[0] = m.keyboardWake[1] = -1;
    m.powerOnPage = pm::snapshotPage();
    static TickTimer timer(m.timeScale, [] {
        {
            std::lock_guard g(m.irq);
            inHandler = true;
            pm::deliverTimerTick();
            inHandler = false;
        }
        notifyInterrupt();
        noticeChanges();
    });
    m.timer = &timer;
    timer.start();
    m.display = std::thread(runJoined, displayLoop);
    // Last: an end from a signal reads what the lines above set up.
    std::thread(signalLoop).detach();
}

}  // namespace posix

// ---- The machine-specific operations of platform.h.
namespace platform {

using posix::m;

void stdoutWrite(const String& text) {
    posix::writeStdout(posix::terminalText(text.view(), machine::rawArgument(2), m.codeset.c_str()));
}

void stdoutLineEnd() { posix::writeStdout("\n"); }

void waitForKey() { posix::waitForTerminalKey(); }

void readLine() {
    // Standard input as the shell gave it: on a terminal in its own line mode
    // it echoes what is typed, and Enter ends the line.
    char c;
    for (;;) {
        const ssize_t n = ::read(STDIN_FILENO, &c, 1);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0 || c == '\n') return;
    }
}

void disableInterrupts() {
    if (posix::inHandler) return;
    if (posix::interruptDepth++ == 0) m.irq.lock();
}

void enableInterrupts() {
    if (posix::inHandler || posix::interruptDepth == 0) return;
    if (--posix::interruptDepth == 0) m.irq.unlock();
}

void delay(std::uint16_t milliseconds) {
    machine::noteActivity();
    posix::noticeChanges();
    std::this_thread::sleep_for(std::chrono::microseconds(milliseconds * 1000LL / m.timeScale));
}

void waitForInterrupt() {
    const std::uint32_t before = activityCount();
    posix::noticeChanges();
    std::unique_lock lk(m.waitMutex);
    m.waitCv.wait(lk, [&] { return activityCount() != before; });
}

void randomize() {
    const auto t = std::chrono::system_clock::now().time_since_epoch();
    machine::seedRandom(static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(t).count()));
}

void halt(int exitCode) { posix::finish(exitCode, "", true); }

namespace {
const auto processStart = std::chrono::steady_clock::now();
}
std::int64_t record::now() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - processStart).count();
}

void machine::runtimeError(int errorNumber) {
    const int code = errorNumber > 0 && errorNumber < 256 ? errorNumber : EIO;
    const bool utf8 = posix::isUtf8Codeset(m.codeset.c_str());
    const std::string report = posix::localeText("zolt: ошибка ввода-вывода при чтении файла ", m.codeset.c_str()) +
                               posix::visibleText(machine::rawArgument(2), utf8) + ": " + std::strerror(code) +
                               " (" + std::to_string(code) + ")\n";
    posix::finish(code, report, false);
}

}  // namespace platform
