#include "machines/terminal/ending.h"

#include <atomic>
#include <csignal>
#include <mutex>
#include <sys/resource.h>
#include <unistd.h>

#include "platform/pc_model.h"
#include "platform/record.h"
#include "machines/terminal/display.h"
#include "machines/terminal/interrupts.h"
#include "machines/terminal/keyboard.h"
#include "machines/terminal/machine.h"
#include "machines/terminal/messages.h"
#include "machines/terminal/settings.h"
#include "machines/terminal/stderr_capture.h"
#include "machines/terminal/tty.h"
#include "outputs/record/live_trace.h"
#include "outputs/sound/audio.h"

namespace terminal::ending {
namespace {

std::atomic<bool> claimed{false};
// The display and keyboard threads are joined by whoever ends the program; if
// they try to end it too, they leave their loop instead of waiting forever.
thread_local bool joinedThread = false;
struct LeaveThread {};

// Only the first flow to end goes past this.
void claim() {
    // Never wait below with the interrupt flag held: the threads to be joined
    // may need it.
    irq::releaseHeld();
    if (claimed.exchange(true)) {
        // Another flow is ending the program; it exits for both.
        if (joinedThread) throw LeaveThread{};
        for (;;) ::pause();
    }
    // From here on a terminal that does not read holds up no write for long.
    tty::giveUpFrom(tty::monotonicNs() + tty::kEndWritesNs);
}

void stopThreads() {
    irq::stopTimer();
    // The display first: it is the one that starts the keyboard thread.
    display::stopAndJoin();
    keyboard::stopAndJoin();
}

// The run's record ends and the sound stops. A file (the WAV, the trace)
// whose writing failed is reported after the end; the status says so, 2,
// where it would say the run went well.
int closeRun(int code, std::string& reports) {
    platform::events::programEnds(code);
    sound::stop();
    for (const std::string& report : {sound::failure(), record::liveTraceFailure()}) {
        if (report.empty()) continue;
        reports += localeText(report, settings().codeset.c_str());
        if (code == 0) code = 2;
    }
    return code;
}

// Async-signal-safe and bounded.
void restoreAll() {
    if (tty::fd() < 0) return;
    const std::int64_t deadline = tty::monotonicNs() + tty::kRestoreNs;
    tty::restore(deadline);
    capture::giveBack(deadline);
}

// The last picture, the terminal as it was, then the reports.
void putBack(const std::string& reports) {
    {
        std::lock_guard g(tty::lock());
        display::drawLast();
        restoreAll();
    }
    if (!reports.empty()) capture::report(reports.data(), reports.size(), tty::monotonicNs() + tty::kRestoreNs);
}

// What every end but a crash does before the process goes, on the first
// flow to end: the threads stopped, the vectors back unless the program
// halted, the run closed, the terminal put back. Returns the status.
int finish(int code, std::string reports, bool machineBack) {
    claim();
    stopThreads();
    if (machineBack) platform::machine::restoreMachine();
    code = closeRun(code, reports);
    putBack(reports);
    return code;
}

// The signal's own default action. The other signals whose default is a
// core (SIGXCPU, SIGXFSZ) end the process without one: there is nothing
// wrong to look at.
void dieOf(int sig) {
    if (sig == SIGQUIT) return;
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

}  // namespace

void runJoined(void (*body)()) {
    joinedThread = true;
    try {
        body();
    } catch (const LeaveThread&) {
    }
}

bool begun() { return claimed.load(); }

void orderly(int code) { ::_exit(finish(code, "", false)); }

void withReport(int code, const std::string& report) { ::_exit(finish(code, report, true)); }

void bySignal(int sig) {
    const int code = finish(128 + sig, "", true);
    // Die of it, so that the shell (and a script's loop) sees the signal and
    // not an ordinary exit. Ctrl-\ would dump a core after everything has
    // been put back; it exits with 128 + SIGQUIT instead.
    dieOf(sig);
    ::_exit(code);
}

void byCrash(int sig) {
    // The restore must be the last thing the terminal gets: let a frame that
    // another thread is writing end first (a stalled terminal gets 200 ms).
    tty::beginCrash();
    tty::waitForWorkInFlight();
    restoreAll();
    sound::stopFromSignal();
    ::signal(sig, SIG_DFL);
    ::raise(sig);
}

}  // namespace terminal::ending

namespace terminal {

void abandonStart(const std::string& why) { ending::withReport(2, "zolt: cannot start: " + why + "\n"); }

}  // namespace terminal

void platform::halt(int exitCode) { terminal::ending::orderly(exitCode); }
