// The real machine's start, and the operations of platform.h that belong to
// no thread of its own. The rest lives with its concern: interrupts.cpp (the
// interrupt flag, the delay), keyboard.cpp (the start-up waits), ending.cpp
// (halt).
#include "machines/terminal/machine.h"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include "platform/pc_model.h"
#include "platform/platform.h"
#include "platform/record.h"
#include "platform/visible_text.h"
#include "platform/write_all.h"
#include "machines/terminal/display.h"
#include "machines/terminal/ending.h"
#include "machines/terminal/interrupts.h"
#include "machines/terminal/keyboard.h"
#include "machines/terminal/messages.h"
#include "machines/terminal/settings.h"
#include "machines/terminal/signals.h"
#include "machines/terminal/stderr_capture.h"
#include "machines/terminal/tty.h"

namespace terminal {
namespace {

namespace pm = platform::machine;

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
    signals::block();
    if (!readSettings()) {
        error = "zolt: ZOLT_TIME_SCALE must be a whole number from 1 to 1000";
        return false;
    }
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
    if (!tty::open()) {
        error = std::string("zolt: no terminal to run on (/dev/tty): ") + std::strerror(errno);
        return false;
    }
    capture::configure();
    if (textFileIsOurTerminal()) {
        const bool utf8 = platform::isUtf8Codeset(settings().codeset.c_str());
        error = "zolt: the text file " + platform::visibleText(pm::rawArgument(2), utf8) +
                " is this program's own terminal; name a file to show";
        return false;
    }
    return true;
}

void start() {
    signals::installCrashHandler();
    if (!keyboard::prepare()) abandonStart(std::strerror(errno));
    display::prepare();
    irq::startTimer(settings().timeScale);
    display::start();
    // Last: an end from a signal reads what the lines above set up.
    signals::start();
}

}  // namespace terminal

namespace platform {

namespace {

void writeStdout(const std::string& s) { (void)writeAll(STDOUT_FILENO, s.data(), s.size()); }

const auto processStart = std::chrono::steady_clock::now();

}  // namespace

void stdoutWrite(const String& text) {
    writeStdout(terminal::terminalText(text.view(), machine::rawArgument(2), terminal::settings().codeset.c_str()));
}

void stdoutLineEnd() { writeStdout("\n"); }

void randomize() {
    const auto t = std::chrono::system_clock::now().time_since_epoch();
    machine::seedRandom(static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(t).count()));
}

std::int64_t events::now() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - processStart).count();
}

void machine::runtimeError(int errorNumber) {
    const int code = errorNumber > 0 && errorNumber < 256 ? errorNumber : EIO;
    const char* codeset = terminal::settings().codeset.c_str();
    const std::string report = terminal::localeText("zolt: ошибка ввода-вывода при чтении файла ", codeset) +
                               platform::visibleText(machine::rawArgument(2), platform::isUtf8Codeset(codeset)) +
                               ": " + std::strerror(code) + " (" + std::to_string(code) + ")\n";
    terminal::ending::withReport(code, report);
}

}  // namespace platform
