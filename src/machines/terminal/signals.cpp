#include "machines/terminal/signals.h"

#include <csignal>
#include <mutex>
#include <thread>

#include "machines/terminal/display.h"
#include "machines/terminal/ending.h"
#include "machines/terminal/keyboard.h"
#include "machines/terminal/tty.h"

namespace terminal::signals {
namespace {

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
    keyboard::waitForAnswer();
    std::lock_guard g(tty::lock());
    {
        tty::Work work;
        if (tty::crashing() || ending::begun()) return true;
        tty::leaveForStop(tty::monotonicNs() + tty::kEndWritesNs);
        display::cursorShownAgain();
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
    std::lock_guard g(tty::lock());
    // Never after an end has begun or a crash has put the terminal back.
    tty::Work work;
    if (tty::crashing() || ending::begun()) return;
    if (tty::takeBackAfterStop(tty::monotonicNs() + tty::kEndWritesNs)) display::redrawAll();
}

void signalLoop() {
    const sigset_t set = handledSignals();
    for (;;) {
        int sig = 0;
        if (sigwait(&set, &sig) != 0) continue;
        switch (sig) {
            case SIGWINCH: display::sizeChanged(); break;
            // The stop takes hold before raise() returns; the resume waits
            // for the SIGCONT that ends it, or follows at once where the
            // stop did not take.
            case SIGTSTP:
                if (!suspend()) resume();
                break;
            case SIGCONT: resume(); break;
            default: ending::bySignal(sig);
        }
    }
}

}  // namespace

void block() {
    const sigset_t set = handledSignals();
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
}

void installCrashHandler() {
    ::signal(SIGPIPE, SIG_IGN);
    struct sigaction sa {};
    sa.sa_handler = ending::byCrash;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESETHAND | SA_NODEFER;
    for (int s : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGTRAP, SIGSYS}) ::sigaction(s, &sa, nullptr);
}

void start() { std::thread(signalLoop).detach(); }

}  // namespace terminal::signals
