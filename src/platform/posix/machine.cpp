// The real machine: the interrupt flag is one lock; a timer thread, a keyboard
// thread and a display thread play the timer, the keyboard and the video card;
// a signal thread turns signals into their ends. However the program ends,
// the terminal gets back every mode it had.
//
// Threads and locks. The main flow runs the program; the timer and keyboard
// threads deliver interrupts under `irq`; the display thread alone draws
// frames and starts the keyboard thread; the signal thread alone suspends and
// resumes. Whichever flow ends the program joins the display, then the
// keyboard thread; the others are left to the exit. Lock order: irq, then
// ttyMutex, then displayMutex or waitMutex; nothing waits for a thread while
// holding one. The terminal is non-blocking: a write that finds no room waits
// while the run goes on, but gives up at the end's deadline, so that a
// terminal that stops reading cannot hold up any end.
#include "platform/posix/machine.h"

#include <algorithm>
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
#include <system_error>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <termios.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "platform/machine.h"
#include "platform/platform.h"
#include "platform/record.h"
#include "platform/visible_text.h"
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
// How long a terminal asked to grow has before the size notice shows.
constexpr auto kGrowWait = std::chrono::milliseconds(500);
// How long the writes of an end (and those of a stop or a resume) may wait
// for a terminal that does not read, and the restore after them.
constexpr std::int64_t kEndWritesNs = 250'000'000;
constexpr std::int64_t kRestoreNs = 100'000'000;
constexpr std::int64_t kNever = INT64_MAX;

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
    bool stderrIsTerminal = false;  // so its reports are bounded as the terminal's writes

    // Terminal writes give up from here on (steady clock, ns): set by the end.
    std::atomic<std::int64_t> giveUpAt{kNever};
    std::atomic<bool> modesChanged{false};  // raw or key-wait modes were set
    std::atomic<bool> questionOpen{false};  // the keyboard-protocol question awaits its answer

    // The display's knowledge of the terminal.
    term::Screen shown;
    bool cursorVisible = true;
    bool noticeShown = false;
    int cols = 0, rows = 0;
    pm::PageSnapshot powerOnPage{};

    // A terminal too small at start is asked to grow; the size it had is
    // given back at the end while it has the size asked for, or may still
    // get it (the end came while the notice waited for the terminal).
    SteadyClock::time_point growUntil{};
    int askedCols = 0, askedRows = 0, oldCols = 0, oldRows = 0;
    char giveBack[32] = {};
    std::atomic<bool> asked{false}, waitingToGrow{false};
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

// Async-signal-safe.
std::int64_t monotonicNs() {
    timespec t{};
    ::clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<std::int64_t>(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
}

// Async-signal-safe. Gives up at `deadline`; unless `last` (the restore, or
// what the crash handler sends), also at the end's deadline and once a crash
// is being handled.
bool writeTty(const char* p, std::size_t n, std::int64_t deadline, bool last = false) {
    return platform::writeAllOrGiveUp(m.tty, p, n, [&] {
        if (!last && m.crashing.load()) return true;
        const std::int64_t now = monotonicNs();
        return now >= deadline || (!last && now >= m.giveUpAt.load());
    });
}

// Whoever changes the terminal outside the crash handler is counted first: a
// crash handler either sees the change and waits for it, or the change sees
// the crash and stays out.
thread_local int ownTtyWork = 0;
struct TtyWork {
    TtyWork() {
        m.ttyWriters.fetch_add(1);
        ++ownTtyWork;
    }
    ~TtyWork() {
        --ownTtyWork;
        m.ttyWriters.fetch_sub(1);
    }
    TtyWork(const TtyWork&) = delete;
    TtyWork& operator=(const TtyWork&) = delete;
};

// Under ttyMutex. A write given up at a deadline is not a failure of the
// terminal.
void ttyWrite(const std::string& s, std::int64_t deadline = kNever) {
    if (s.empty() || m.writeFailed.load()) return;
    TtyWork work;
    if (!m.crashing.load() && !writeTty(s.data(), s.size(), deadline) && errno != EAGAIN) m.writeFailed.store(true);
}

// Async-signal-safe: a report on standard error, bounded as the terminal's
// writes are when standard error is the terminal.
void writeStderr(int fd, const char* p, std::size_t n, std::int64_t deadline) {
    if (m.stderrIsTerminal && m.tty >= 0)
        (void)writeTty(p, n, deadline, true);
    else
        (void)writeAll(fd, p, n);
}

int restoreIndex() { return (m.screenActive.load() ? 1 : 0) | (m.kittyPushed.load() ? 2 : 0); }

// Async-signal-safe: standard error back where it was, with what was kept.
void restoreStderr(std::int64_t deadline) {
    const int saved = m.savedStderr.exchange(-1);
    if (saved < 0) return;
    ::dup2(saved, STDERR_FILENO);
    if (m.stderrBuffer >= 0 && ::lseek(m.stderrBuffer, 0, SEEK_SET) == 0) {
        char buf[4096];
        ssize_t n;
        std::size_t total = 0;
        while (total < (1u << 20) && monotonicNs() < deadline && (n = ::read(m.stderrBuffer, buf, sizeof buf)) > 0) {
            writeStderr(STDERR_FILENO, buf, static_cast<std::size_t>(n), deadline);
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

// Async-signal-safe and bounded: every mode back as it was; pending input
// dropped so that late answers and keys do not reach the shell. The modes
// change at once (TCSANOW, not waiting for the output to drain) so that a
// terminal that does not read still gets them.
void restoreTerminal() {
    if (m.tty < 0) return;
    const std::int64_t deadline = monotonicNs() + kRestoreNs;
    if (m.screenActive.load() || m.kittyPushed.load()) {
        const char* r = kRestore[restoreIndex()];
        (void)writeTty(r, std::strlen(r), deadline, true);
    }
    winsize ws{};
    if (m.asked.exchange(false) && ::ioctl(m.tty, TIOCGWINSZ, &ws) == 0 &&
        ((ws.ws_col == m.askedCols && ws.ws_row == m.askedRows) ||
         (ws.ws_col == m.oldCols && ws.ws_row == m.oldRows && m.waitingToGrow.load())))
        (void)writeTty(m.giveBack, std::strlen(m.giveBack), deadline, true);
    if (m.haveSaved && m.modesChanged.load()) {
        ::tcflush(m.tty, TCIFLUSH);
        ::tcsetattr(m.tty, TCSANOW, &m.saved);
    }
    restoreStderr(deadline);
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

void setModes(const termios& t) {
    m.modesChanged.store(true);
    ::tcsetattr(m.tty, TCSANOW, &t);
}

void enterRaw() { setModes(rawModes()); }

// ---- The display.

void querySize() {
    winsize ws{};
    if (::ioctl(m.tty, TIOCGWINSZ, &ws) == 0 && ws.ws_col > 0 && ws.ws_row > 0) {
        m.cols = ws.ws_col;
        m.rows = ws.ws_row;
        m.shown.columns = m.cols;
    } else {
        m.cols = 80;
        m.rows = 25;
        m.shown.columns = 0;
    }
}

// The xterm window operation that sets the size in cells (CSI 8 ; rows ;
// columns t); terminals that do not have it ignore it.
void appendResize(std::string& out, int cols, int rows) {
    out += "\x1b[8;" + std::to_string(rows) + ';' + std::to_string(cols) + 't';
}

// Under ttyMutex, at the start of the screen: a terminal smaller than the
// picture is asked to grow, and the notice waits a little for it.
void askToGrow(std::string& out) {
    querySize();
    if (m.cols >= 80 && m.rows >= 25) return;
    m.oldCols = m.cols;
    m.oldRows = m.rows;
    m.askedCols = std::max(m.cols, 80);
    m.askedRows = std::max(m.rows, 25);
    std::string back;
    appendResize(back, m.cols, m.rows);
    std::memcpy(m.giveBack, back.c_str(), std::min(back.size() + 1, sizeof m.giveBack));
    appendResize(out, m.askedCols, m.askedRows);
    m.growUntil = SteadyClock::now() + kGrowWait;
    // Set last: a signal's end reads what is above.
    m.waitingToGrow.store(true);
    m.asked.store(true);
}

// Appends what brings the terminal up to date with the page and the cursor
// shape; under ttyMutex.
void composeFrame(const pm::PageSnapshot& page, pm::CursorShape shape, bool last, std::string& out) {
    if (m.resized.exchange(false)) {
        querySize();
        m.redraw.store(true);
    }
    if (m.cols < 80 || m.rows < 25) {
        if (m.cursorVisible) {
            out += "\x1b[?25l";
            m.cursorVisible = false;
        }
        m.shown.valid = false;
        if (m.waitingToGrow.load()) {
            if (SteadyClock::now() < m.growUntil) return;  // it may still grow as asked
            m.waitingToGrow.store(false);
        }
        if (!m.noticeShown || m.redraw.exchange(false)) {
            term::renderSizeNotice(m.cols, m.rows, out);
            m.noticeShown = true;
        }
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
    {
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
        m.questionOpen.store(true);
        std::string out = "\x1b[?u\x1b[c\x1b[0m\x1b[?7l\x1b[2J";
        askToGrow(out);
        ttyWrite(out);
        m.shown.valid = false;
    }
    try {
        m.keyboard = std::thread(runJoined, keyboardLoop);
    } catch (const std::system_error& e) {
        m.questionOpen.store(false);
        abandonStart(e.code().message());
    }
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
        if (m.growUntil > now) next = std::min(next, m.growUntil);  // then the notice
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
    // Cleared however the loop is left, so that a stop never waits for it.
    struct QuestionClosed {
        ~QuestionClosed() { m.questionOpen.store(false); }
    } questionClosed;
    const auto endQuery = [&] {
        querying = false;
        if (kittyAnswered) {
            std::lock_guard g(m.ttyMutex);
            ttyWrite("\x1b[>15u");
            m.kittyOn.store(true);
            m.kittyPushed.store(true);
            decoder.setKittyProtocol(true);
        }
        m.questionOpen.store(false);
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

// Every signal whose default action ends the process or stops it: each ends
// the program through its own end, with the terminal put back. The crash
// signals have a handler of their own instead.
sigset_t handledSignals() {
    sigset_t set;
    sigemptyset(&set);
    for (int s : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGTSTP, SIGCONT, SIGWINCH, SIGUSR1, SIGUSR2, SIGALRM, SIGVTALRM,
                  SIGPROF, SIGPWR, SIGSTKFLT, SIGIO, SIGXCPU, SIGXFSZ})
        sigaddset(&set, s);
    for (int s = SIGRTMIN; s <= SIGRTMAX; ++s) sigaddset(&set, s);
    return set;
}

// Ctrl-Z: the terminal as it was, stop. True when the program was stopped
// (and is now continued); false when the stop did not take, as the kernel
// drops it where no shell could resume the program (an orphaned process
// group: `script -c`, `xterm -e`, `ssh -t host zolt`).
bool suspend() {
    // The terminal's answer to the keyboard-protocol question is taken
    // first: in the shell's modes it would be echoed and left for the shell.
    const auto answerDue = SteadyClock::now() + kQueryWait + std::chrono::milliseconds(100);
    while (m.questionOpen.load() && SteadyClock::now() < answerDue)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    std::lock_guard g(m.ttyMutex);
    {
        TtyWork work;
        if (m.crashing.load() || m.ending.load()) return true;
        const std::int64_t deadline = monotonicNs() + kEndWritesNs;
        if (m.screenActive.load() || m.kittyPushed.load()) {
            const char* r = kRestore[restoreIndex()];
            (void)writeTty(r, std::strlen(r), deadline);
        }
        m.kittyPushed.store(false);
        if (m.haveSaved) ::tcsetattr(m.tty, TCSANOW, &m.saved);
        m.cursorVisible = true;
    }
    // The default action of SIGTSTP, taken on the way back from raise().
    sigset_t tstp;
    sigemptyset(&tstp);
    sigaddset(&tstp, SIGTSTP);
    pthread_sigmask(SIG_UNBLOCK, &tstp, nullptr);
    ::raise(SIGTSTP);
    pthread_sigmask(SIG_BLOCK, &tstp, nullptr);
    // A stop ends with a SIGCONT, which waits for the signal loop.
    sigset_t pending;
    sigemptyset(&pending);
    return ::sigpending(&pending) == 0 && sigismember(&pending, SIGCONT) == 1;
}

void resume() {
    std::lock_guard g(m.ttyMutex);
    // Never after an end has begun or a crash has put the terminal back.
    TtyWork work;
    if (m.crashing.load() || m.ending.load()) return;
    if (m.inKeyWait.load()) setModes(keyWaitModes());
    if (!m.screenActive.load()) return;
    const std::int64_t deadline = monotonicNs() + kEndWritesNs;
    enterRaw();
    if (m.kittyOn.load() && !m.kittyPushed.load()) {
        ttyWrite("\x1b[>15u", deadline);
        m.kittyPushed.store(true);
    }
    ttyWrite("\x1b[0m\x1b[?7l", deadline);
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
            // The stop takes hold before raise() returns; the resume waits
            // for the SIGCONT that ends it, or follows at once where the
            // stop did not take.
            case SIGTSTP:
                if (!suspend()) resume();
                break;
            case SIGCONT: resume(); break;
            default: finish(128 + sig, "", false, sig);
        }
    }
}

void crashHandler(int sig) {
    // The restore must be the last thing the terminal gets: let a frame that
    // another thread is writing end first (a stalled terminal gets 200 ms).
    m.crashing.store(true);
    const int own = ownTtyWork;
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
    // From here on a terminal that does not read holds up no write for long.
    m.giveUpAt.store(monotonicNs() + kEndWritesNs);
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
    // A recording that failed is reported after the end; the status says so
    // where it would say the run went well.
    std::string reports = report;
    int failure = 0;
    const std::string audioReport = audio::failure(failure);
    if (!audioReport.empty()) {
        reports += localeText(audioReport, m.codeset.c_str());
        if (code == 0) code = failure > 0 && failure < 256 ? failure : EIO;
    }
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
    if (!reports.empty()) writeStderr(STDERR_FILENO, reports.data(), reports.size(), monotonicNs() + kRestoreNs);
    // Ended by a signal: die of it, so that the shell (and a script's loop)
    // sees the signal and not an ordinary exit. Ctrl-\ would dump a core
    // after everything has been put back; it exits with 128 + SIGQUIT instead.
    // The other signals whose default is a core (SIGXCPU, SIGXFSZ) end the
    // process without one: there is nothing wrong to look at.
    const int sig = bySignal;
    if (sig > 0 && sig != SIGQUIT) {
        if (sig == SIGXCPU || sig == SIGXFSZ) {
            const rlimit noCore{0, 0};
            ::setrlimit(RLIMIT_CORE, &noCore);
        }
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
        setModes(keyWaitModes());
        m.inKeyWait.store(true);
    }
    char buf[64];
    for (;;) {
        pollfd fd{m.tty, POLLIN, 0};
        if (::poll(&fd, 1, -1) < 0 && errno == EINTR) continue;
        const ssize_t n = ::read(m.tty, buf, sizeof buf);
        if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        if (n <= 0) finish(128 + SIGHUP, "", false, SIGHUP);  // no terminal any more
        break;
    }
    for (;;) {
        pollfd fd{m.tty, POLLIN, 0};
        if (::poll(&fd, 1, kEscSettleMs) <= 0 || ::read(m.tty, buf, sizeof buf) <= 0) break;
    }
    std::lock_guard g(m.ttyMutex);
    m.inKeyWait.store(false);
    ::tcsetattr(m.tty, TCSANOW, &m.saved);
}

// A terminal whose read has just ended: hung up when the read failed or
// poll says so (an end of file alone is Ctrl-D).
bool hungUp(int fd, ssize_t readResult) {
    pollfd p{fd, 0, 0};
    return readResult < 0 || (::poll(&p, 1, 0) == 1 && (p.revents & POLLHUP) != 0);
}

// The text file named on the command line must not be this very terminal:
// the producer would eat the keys. Opened without blocking only to ask the
// terminal which session it belongs to.
bool textFileIsOurTerminal() {
    if (platform::paramCount() != 2) return false;
    const std::string path = pm::rawArgument(2);
    struct stat st {};
    if (path.find('\0') != std::string::npos || ::stat(path.c_str(), &st) != 0 || !S_ISCHR(st.st_mode)) return false;
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool ours = ::isatty(fd) && ::tcgetsid(fd) == ::getsid(0);
    ::close(fd);
    return ours;
}

}  // namespace

bool configure(std::string& error) {
    // Signals go to the signal thread only: every thread started from here
    // on inherits the mask. A write over a file size limit then fails with
    // EFBIG (its SIGXFSZ waits on the writing thread, which never takes it)
    // and is an error to report, not an end.
    const sigset_t set = handledSignals();
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
    const char* scale = std::getenv("ZOLT_TIME_SCALE");
    m.timeScale = parseTimeScale(scale);
    if (m.timeScale == 0) {
        error = "zolt: ZOLT_TIME_SCALE must be a whole number from 1 to 1000";
        return false;
    }
    const char* cs = nl_langinfo(CODESET);
    m.codeset = cs ? cs : "ANSI_X3.4-1968";
    m.terminal = term::detectCapabilities(std::getenv("COLORTERM"), std::getenv("TERM"), std::getenv("STY"));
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
    // Its own open file description: non-blocking touches nobody else's.
    const int flags = ::fcntl(m.tty, F_GETFL);
    if (flags >= 0) ::fcntl(m.tty, F_SETFL, flags | O_NONBLOCK);
    m.stderrIsTerminal = ::isatty(STDERR_FILENO) && ::tcgetsid(STDERR_FILENO) == ::getsid(0);
    if (textFileIsOurTerminal()) {
        const bool utf8 = platform::isUtf8Codeset(m.codeset.c_str());
        error = "zolt: the text file " + platform::visibleText(pm::rawArgument(2), utf8) +
                " is this program's own terminal; name a file to show";
        return false;
    }
    return true;
}

void start() {
    ::signal(SIGPIPE, SIG_IGN);
    struct sigaction sa {};
    sa.sa_handler = crashHandler;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESETHAND | SA_NODEFER;
    for (int s : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGTRAP, SIGSYS}) ::sigaction(s, &sa, nullptr);

    if (::pipe2(m.keyboardWake, O_CLOEXEC) != 0) abandonStart(std::strerror(errno));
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

void abandonStart(const std::string& why) { finish(2, "zolt: cannot start: " + why + "\n", false); }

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
    // Asked before the read: a terminal that has hung up is no terminal.
    const bool terminal = ::isatty(STDIN_FILENO);
    char c;
    for (;;) {
        const ssize_t n = ::read(STDIN_FILENO, &c, 1);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0 && terminal && posix::hungUp(STDIN_FILENO, n)) posix::finish(128 + SIGHUP, "", false, SIGHUP);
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
    const bool utf8 = platform::isUtf8Codeset(m.codeset.c_str());
    const std::string report = posix::localeText("zolt: ошибка ввода-вывода при чтении файла ", m.codeset.c_str()) +
                               platform::visibleText(machine::rawArgument(2), utf8) + ": " + std::strerror(code) +
                               " (" + std::to_string(code) + ")\n";
    posix::finish(code, report, false);
}

}  // namespace platform
