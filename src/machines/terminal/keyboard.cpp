#include "machines/terminal/keyboard.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <fcntl.h>
#include <poll.h>
#include <system_error>
#include <thread>
#include <unistd.h>
#include <vector>

#include "platform/platform.h"
#include "machines/terminal/display.h"
#include "machines/terminal/ending.h"
#include "machines/terminal/interrupts.h"
#include "machines/terminal/machine.h"
#include "machines/terminal/tty.h"
#include "machines/terminal/term/keys.h"

namespace terminal::keyboard {
namespace {

using SteadyClock = std::chrono::steady_clock;

// How long the rest of a key's bytes (or of an escape sequence) may take.
constexpr int kEscSettleMs = 30;
// How long the terminal has to answer the keyboard-protocol question.
constexpr auto kQuestionWait = std::chrono::milliseconds(300);

std::thread thread;       // started by the display, joined by the end
int wake[2] = {-1, -1};   // set by prepare() before any thread
std::atomic<bool> question{false};  // the protocol question awaits its answer

void deliver(std::vector<std::uint8_t>& scan) {
    if (scan.empty()) return;
    for (std::uint8_t b : scan) irq::deliverKeyboardByte(b);
    scan.clear();
    display::poke();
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
    const auto queryEnd = SteadyClock::now() + kQuestionWait;
    // Cleared however the loop is left, so that a stop never waits for it.
    struct QuestionClosed {
        ~QuestionClosed() { question.store(false); }
    } questionClosed;
    const auto endQuery = [&] {
        querying = false;
        if (kittyAnswered) {
            std::lock_guard g(tty::lock());
            tty::pushKeyboardProtocol();
            decoder.setKittyProtocol(true);
        }
        question.store(false);
        deliver(scan);
    };

    char buf[512];
    for (;;) {
        int timeout = -1;
        if (querying)
            timeout = static_cast<int>(std::max<long long>(
                0, std::chrono::duration_cast<std::chrono::milliseconds>(queryEnd - SteadyClock::now()).count() + 1));
        else if (decoder.pending())
            timeout = kEscSettleMs;
        pollfd fds[2] = {{tty::fd(), POLLIN, 0}, {wake[0], stopping ? short(0) : short(POLLIN), 0}};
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
            deliver(scan);
            continue;
        }
        const ssize_t n = ::read(tty::fd(), buf, sizeof buf);
        if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        if (n <= 0) ending::bySignal(SIGHUP);  // the terminal went away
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
        deliver(scan);
        // Without the kitty protocol the terminal driver raises these itself.
        if (tty::keyboardProtocolOn() && signalOf(signalKeys)) ::kill(::getpid(), signalOf(signalKeys));
    }
}

// A terminal whose read has just ended: hung up when the read failed or
// poll says so (an end of file alone is Ctrl-D).
bool hungUp(int fd, ssize_t readResult) {
    pollfd p{fd, 0, 0};
    return readResult < 0 || (::poll(&p, 1, 0) == 1 && (p.revents & POLLHUP) != 0);
}

}  // namespace

bool prepare() { return ::pipe2(wake, O_CLOEXEC) == 0; }

void openQuestion() { question.store(true); }

void waitForAnswer() {
    const auto answerDue = SteadyClock::now() + kQuestionWait + std::chrono::milliseconds(100);
    while (question.load() && SteadyClock::now() < answerDue) std::this_thread::sleep_for(std::chrono::milliseconds(5));
}

void start() {
    try {
        thread = std::thread(ending::runJoined, keyboardLoop);
    } catch (const std::system_error& e) {
        question.store(false);
        abandonStart(e.code().message());
    }
}

void stopAndJoin() {
    if (!thread.joinable()) return;
    const char b = 1;
    (void)!::write(wake[1], &b, 1);
    if (thread.get_id() != std::this_thread::get_id()) thread.join();
}

}  // namespace terminal::keyboard

namespace platform {

namespace tty = terminal::tty;

// Key waits of the start-up: raw, no echo, any key; the rest of the key's
// bytes (an arrow's escape sequence) is read away too.
void waitForKey() {
    {
        std::lock_guard g(tty::lock());
        tty::enterKeyWait();
    }
    char buf[64];
    for (;;) {
        pollfd fd{tty::fd(), POLLIN, 0};
        if (::poll(&fd, 1, -1) < 0 && errno == EINTR) continue;
        const ssize_t n = ::read(tty::fd(), buf, sizeof buf);
        if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        if (n <= 0) terminal::ending::bySignal(SIGHUP);  // no terminal any more
        break;
    }
    for (;;) {
        pollfd fd{tty::fd(), POLLIN, 0};
        if (::poll(&fd, 1, terminal::keyboard::kEscSettleMs) <= 0 || ::read(tty::fd(), buf, sizeof buf) <= 0) break;
    }
    std::lock_guard g(tty::lock());
    tty::leaveKeyWait();
}

void readLine() {
    // Standard input as the shell gave it: on a terminal in its own line mode
    // it echoes what is typed, and Enter ends the line.
    // Asked before the read: a terminal that has hung up is no terminal.
    const bool terminal = ::isatty(STDIN_FILENO);
    char c;
    for (;;) {
        const ssize_t n = ::read(STDIN_FILENO, &c, 1);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0 && terminal && terminal::keyboard::hungUp(STDIN_FILENO, n)) terminal::ending::bySignal(SIGHUP);
        if (n <= 0 || c == '\n') return;
    }
}

}  // namespace platform
