#include "pty_session.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>

#include "read_file.h"

namespace ptytest {

using testsupport::readFile;

namespace {

using Clock = std::chrono::steady_clock;

// The process id keeps parallel test processes apart and the counter keeps calls within one
// process apart, as in /tmp/zolt-pty-123-1-stderr. Only a name is made here; the caller creates
// the file.
std::string tempPath(const char* what) {
    static int n = 0;
    return std::string("/tmp/zolt-pty-") + std::to_string(::getpid()) + "-" + std::to_string(++n) + "-" + what;
}

// The fixed lines of the picture: the top of the first panel and the hint
// line at the bottom.
const struct {
    int row;  // 0-based
    // No trailing blanks: pictureShownLocked() strips them from the screen's row before it
    // compares.
    const char* text;
} kFixedRows[] = {
    {1, " ┌──────────────Процесс 1────────────────┐ ┌────────Состояния потоков─────────┐"},
    {23, " └───────────────────────────────────────┘  Esc - выход"},
};

}  // namespace

// expectStatus() compares these strings, so whatever is left out here, such as the time of
// reaping, does not count as a difference.
std::string describe(const Status& s) {
    if (s.exited) return "exit " + std::to_string(s.code);
    return std::string("signal ") + std::to_string(s.code) + " (" + strsignal(s.code) + ")" + (s.core ? ", core" : "");
}

PtySession::PtySession(const PtyOptions& options) : options_(options), userSize_(options.cols, options.rows) {
    winsize ws{};
    ws.ws_col = static_cast<unsigned short>(options.cols);
    ws.ws_row = static_cast<unsigned short>(options.rows);
    if (::openpty(&master_, &slave_, nullptr, nullptr, &ws) != 0) {
        std::perror("openpty");
        std::abort();
    }
    ::fcntl(master_, F_SETFD, FD_CLOEXEC);
    ::fcntl(slave_, F_SETFD, FD_CLOEXEC);
    // Applied before before_ is read, so the altered modes are the ones actAsShell() brings back
    // later.
    if (options.modes) {
        termios t{};
        ::tcgetattr(slave_, &t);
        options.modes(t);
        ::tcsetattr(slave_, TCSANOW, &t);
    }
    ::tcgetattr(slave_, &before_);
    // Rows and columns fall back to the terminal's size separately, so the emulator can be given a
    // size that differs from what the program is told.
    emulator_ = std::make_unique<Emulator>(options.emulatorRows ? options.emulatorRows : options.rows,
                                           options.emulatorCols ? options.emulatorCols : options.cols);

    // Everything the child needs, made before the fork.
    std::vector<std::string> env = {"PATH=/usr/bin:/bin", "HOME=/tmp", "TERM=xterm-256color", "LANG=C.UTF-8",
                                    "ZOLT_AUDIO=none", "ZOLT_TIME_SCALE=50",
                                    "UBSAN_OPTIONS=print_stacktrace=1"};
    // The sanitizers' settings as the test got them; a preloaded helper is
    // not instrumented.
    const char* asan = std::getenv("ASAN_OPTIONS");
    // With ASAN_OPTIONS=a=1 in the test's environment this gives a=1:verify_asan_link_order=0;
    // without it there is no leading colon.
    env.push_back(std::string("ASAN_OPTIONS=") + (asan ? asan : "") + (asan ? ":" : "") + "verify_asan_link_order=0");
    if (const char* tsan = std::getenv("TSAN_OPTIONS")) env.push_back(std::string("TSAN_OPTIONS=") + tsan);
    // An entry replaces the default of the same name, and an empty value only removes it:
    // TERM=dumb drops the old TERM and adds the new one, while TERM= has 5 characters, not more
    // than 4 + 1, and is not added.
    for (const std::string& e : options.env) {
        const std::string name = e.substr(0, e.find('='));
        for (auto it = env.begin(); it != env.end();)
            it = it->compare(0, name.size() + 1, name + "=") == 0 ? env.erase(it) : it + 1;
        if (e.size() > name.size() + 1) env.push_back(e);
    }
    // Added after the overrides, so no entry in options.env can remove it.
    if (!options.preload.empty()) env.push_back("LD_PRELOAD=" + options.preload);
    std::vector<std::string> args = {options.program};
    args.insert(args.end(), options.args.begin(), options.args.end());
    // These arrays point into the strings of args and env, so neither vector may change from here
    // until the exec. Both end in the null pointer that execve() requires.
    std::vector<char*> argv, envp;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);

    stderrPath_ = tempPath("stderr");
    stdoutPath_ = tempPath("stdout");
    // A descriptor of -1 means that the stream stays on the terminal; the dup2() calls in the
    // child test for it.
    const int errFd = options.stderrToTerminal ? -1 : ::open(stderrPath_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    const int outFd = options.stdoutFile ? ::open(stdoutPath_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600) : -1;
    const int inFd = options.stdinNull ? ::open("/dev/null", O_RDONLY | O_CLOEXEC) : -1;

    // Carries the job's pid first, then one int for each change of state. The constructor reads
    // the pid; reap() reads the rest.
    int statuses[2] = {-1, -1};
    if (options.jobControlShell && ::pipe2(statuses, O_CLOEXEC) != 0) std::abort();
    pid_ = ::fork();
    if (options.jobControlShell && pid_ == 0) {
        // The shell: leads the session, puts the job in front, and passes on
        // every change of the job's state.
        ::setsid();
        ::ioctl(slave_, TIOCSCTTY, 0);
        ::signal(SIGTTOU, SIG_IGN);
        // Holds the job back until its process group is in the foreground; otherwise the program
        // could start in the background and be stopped when it touches the terminal. Both sides
        // call setpgid(), so the group exists whichever of them runs first.
        int ready[2];
        if (::pipe(ready) != 0) ::_exit(126);
        const pid_t job = ::fork();
        if (job == 0) {
            ::setpgid(0, 0);
            char c;
            // Once released, the job leaves this block with pid_ still 0 and goes through the same
            // setup as a child without a shell. The shell itself never leaves its loop except by
            // _exit().
            if (::read(ready[0], &c, 1) != 1) ::_exit(126);
            ::close(ready[0]);
            ::close(ready[1]);
        } else {
            ::setpgid(job, job);
            ::tcsetpgrp(slave_, job);
            (void)!::write(ready[1], "", 1);
            (void)!::write(statuses[1], &job, sizeof job);
            // WUNTRACED makes waitpid() report stops as well as the end. The final status is
            // written before the shell exits, so it can still be read from the pipe afterwards.
            for (;;) {
                int st = 0;
                if (::waitpid(job, &st, WUNTRACED) != job) ::_exit(0);
                (void)!::write(statuses[1], &st, sizeof st);
                if (WIFEXITED(st) || WIFSIGNALED(st)) ::_exit(0);
            }
        }
    }
    if (pid_ == 0) {
        // A process must lead its session to take a controlling terminal. Under the shell, the
        // shell has already done both.
        if (!options.jobControlShell) ::setsid();
        if (options.controllingTerminal && !options.jobControlShell) ::ioctl(slave_, TIOCSCTTY, 0);
        ::dup2(inFd >= 0 ? inFd : slave_, 0);
        ::dup2(outFd >= 0 ? outFd : slave_, 1);
        ::dup2(errFd >= 0 ? errFd : slave_, 2);
        // Nothing the test process happens to hold open reaches the program:
        // a file limit then means the same whoever runs the test.
        ::close_range(3, ~0U, 0);
        // Done after the dup2() calls, so a test can start the program with a standard stream
        // missing altogether.
        for (int fd : options.closed) ::close(fd);
        const rlimit noCore{0, 0};
        ::setrlimit(RLIMIT_CORE, &noCore);
        // Zero leaves the inherited limit. Soft and hard limit are set alike, so an unprivileged
        // program cannot raise it again.
        if (options.fileLimit) {
            const rlimit files{static_cast<rlim_t>(options.fileLimit), static_cast<rlim_t>(options.fileLimit)};
            ::setrlimit(RLIMIT_NOFILE, &files);
        }
        if (options.fileSizeLimit) {
            const rlimit size{static_cast<rlim_t>(options.fileSizeLimit), static_cast<rlim_t>(options.fileSizeLimit)};
            ::setrlimit(RLIMIT_FSIZE, &size);
        }
        // Blocked and ignored signals survive an exec. Without this reset the program would
        // inherit the test runner's, and under the shell also the ignored SIGTTOU.
        sigset_t none;
        sigemptyset(&none);
        ::sigprocmask(SIG_SETMASK, &none, nullptr);
        for (int s = 1; s < NSIG; ++s) ::signal(s, SIG_DFL);
        // A failed chdir() shows up as exit code 126 and a failed execve() as 127, the codes
        // shells use.
        if (::chdir(options.directory.c_str()) != 0) ::_exit(126);
        ::execve(argv[0], argv.data(), envp.data());
        ::_exit(127);
    }
    for (int fd : {errFd, outFd, inFd})
        if (fd >= 0) ::close(fd);
    // From here pid_ is the program itself and shell_ its parent. The write end is closed first,
    // so if the shell dies early the read meets the end of the pipe and aborts instead of waiting
    // forever.
    if (options.jobControlShell) {
        shell_ = pid_;
        ::close(statuses[1]);
        shellStatuses_ = statuses[0];
        if (::read(shellStatuses_, &pid_, sizeof pid_) != sizeof pid_) std::abort();
    }
    // Started last: the fields readLoop() uses are set by now, and the fork happens before this
    // session has a second thread.
    reader_ = std::thread([this] { readLoop(); });
}

PtySession::~PtySession() {
    // Under the shell the killed job is collected by the shell, which then exits, so it is the
    // shell that must be waited for here.
    if (pid_ > 0 && !reaped_) {
        ::kill(pid_, SIGKILL);
        int st;
        ::waitpid(shell_ > 0 ? shell_ : pid_, &st, 0);
    }
    // waitExit() took the program's status from the pipe, which leaves the shell itself still to
    // be collected.
    if (shell_ > 0 && reaped_) {
        int st;
        ::waitpid(shell_, &st, 0);
    }
    if (shellStatuses_ >= 0) ::close(shellStatuses_);
    // The reader polls master_, so it has to be joined before the descriptor is closed.
    stop_.store(true);
    if (reader_.joinable()) reader_.join();
    if (master_ >= 0) ::close(master_);
    if (slave_ >= 0) ::close(slave_);
    std::remove(stderrPath_.c_str());
    std::remove(stdoutPath_.c_str());
}

// Each round handles what has fallen due and then polls for at most 5 ms, so that stop_, paused_
// and the delays are looked at often. While paused nothing is read, answered or resized, and the
// program's output piles up in the terminal.
void PtySession::readLoop() {
    char buf[4096];
    while (!stop_.load()) {
        if (paused_.load()) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            continue;
        }
        // Every answer is queued with the same delay, so the list is in order of time and the
        // first one not yet due ends the scan.
        for (auto it = dueAnswers_.begin(); it != dueAnswers_.end();) {
            if (it->first > Clock::now()) break;
            send(it->second);
            it = dueAnswers_.erase(it);
        }
        while (!dueResizes_.empty() && dueResizes_.front().first <= Clock::now()) {
            setSize(dueResizes_.front().second.first, dueResizes_.front().second.second);
            dueResizes_.erase(dueResizes_.begin());
            resizesDone_.fetch_add(1);
        }
        pollfd p{master_, POLLIN, 0};
        if (::poll(&p, 1, 5) <= 0) {
            // Tells waitExit() that the reader has caught up and found nothing more to read.
            quietPolls_.fetch_add(1);
            continue;
        }
        const ssize_t n = ::read(master_, buf, sizeof buf);
        if (n <= 0) {
            // Nobody has the slave open, or it hung up: nothing more to read.
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            continue;
        }
        // Collected under the lock but acted on after it is released, because setSize() takes
        // mutex_ itself.
        std::string replies;
        std::vector<std::pair<int, int>> resizes;
        {
            std::lock_guard g(mutex_);
            output_.append(buf, static_cast<std::size_t>(n));
            emulator_->write(std::string(buf, static_cast<std::size_t>(n)));
            // The questions a terminal answers: keyboard protocol, then the
            // device attributes that every terminal sends.
            for (;;) {
                const std::size_t q = output_.find("\x1b[?u", answered_), d = output_.find("\x1b[c", answered_);
                if (q == std::string::npos && d == std::string::npos) break;
                // npos is the largest value, so this also holds when only the keyboard query was
                // found. For ESC[?u followed by ESC[c, q is 0 and d is 4: the first round sets
                // answered_ to 4, the second finds only d and sets it to 7. Without kitty the
                // keyboard query is passed over in silence.
                if (q < d) {
                    if (options_.kitty) replies += "\x1b[?0u";
                    answered_ = q + 4;
                } else {
                    replies += "\x1b[?62;22c";
                    answered_ = d + 3;
                }
            }
            // Keeps the last 4 bytes for the next search, in case a read cut a query in two. The
            // condition stops answered_ from moving back, so no query is answered twice.
            if (output_.size() > answered_ + 4) answered_ = output_.size() - 4;
            if (options_.honoursResize) scanResizes(resizes);
        }
        // With answers off the replies are dropped, as by a terminal that never responds.
        if (!replies.empty() && options_.answers)
            dueAnswers_.emplace_back(Clock::now() + std::chrono::milliseconds(options_.answerDelayMs), replies);
        for (const auto& size : resizes)
            dueResizes_.emplace_back(Clock::now() + std::chrono::milliseconds(options_.resizeDelayMs), size);
    }
}

// Finds requests of the form ESC[8;rows;colst and adds them as (cols, rows). The caller holds
// mutex_, and resizesScanned_ remembers how far earlier calls got.
void PtySession::scanResizes(std::vector<std::pair<int, int>>& resizes) {
    for (;;) {
        const std::size_t at = output_.find("\x1b[8;", resizesScanned_);
        if (at == std::string::npos) {
            // The prefix has 4 bytes, so at most 3 of them can be waiting at the end for the next
            // read.
            resizesScanned_ = std::max(resizesScanned_, output_.size() < 3 ? 0 : output_.size() - 3);
            return;
        }
        const std::size_t end = output_.find_first_not_of("0123456789;", at + 4);
        if (end == std::string::npos) {
            resizesScanned_ = at;  // cut by the read: the rest comes later
            return;
        }
        int rows = 0, cols = 0;
        // For ESC[8;25;80t this adds (80, 25). Another final byte, a missing number or a zero size
        // is skipped.
        if (output_[end] == 't' && std::sscanf(output_.c_str() + at + 4, "%d;%d", &rows, &cols) == 2 && rows > 0 &&
            cols > 0)
            resizes.emplace_back(cols, rows);
        resizesScanned_ = end;
    }
}

// A short write goes on from where it stopped. On false, part of the bytes may already have been
// sent.
bool PtySession::send(const std::string& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(master_, bytes.data() + done, bytes.size() - done);
        if (n <= 0) return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

// A resize by the user: the new size becomes the one endStateProblems() expects at the end.
// Resizes the program asks for go straight to setSize() and leave userSize_ alone.
void PtySession::resize(int cols, int rows) {
    {
        std::lock_guard g(mutex_);
        userSize_ = {cols, rows};
    }
    setSize(cols, rows);
}

std::pair<int, int> PtySession::userSize() const {
    std::lock_guard g(mutex_);
    return userSize_;
}

void PtySession::setSize(int cols, int rows) {
    winsize ws{};
    ws.ws_col = static_cast<unsigned short>(cols);
    ws.ws_row = static_cast<unsigned short>(rows);
    {
        std::lock_guard g(mutex_);
        // The emulator changes before the terminal does, so it already has the new size when the
        // program hears of the change and redraws. A fixed emulatorCols keeps the emulator's rows
        // and columns as they were made.
        if (!options_.emulatorCols) emulator_->resize(rows, cols);
    }
    ::ioctl(master_, TIOCSWINSZ, &ws);
}

// Gives {0, 0} once closeMaster() has run, which endStateProblems() takes as no terminal to check.
std::pair<int, int> PtySession::size() const {
    winsize ws{};
    ::ioctl(master_, TIOCGWINSZ, &ws);
    return {ws.ws_col, ws.ws_row};
}

// Needs the reader paused, since otherwise it keeps taking the bytes counted here. As last starts
// at -1, the first look only starts the 300 ms.
bool PtySession::waitUntilFull(double seconds) {
    // Full once what waits in the terminal has stopped growing for a while.
    int last = -1;
    auto since = Clock::now();
    return waitFor(
        [&] {
            int queued = 0;
            ::ioctl(master_, FIONREAD, &queued);
            if (queued != last) {
                last = queued;
                since = Clock::now();
            }
            return queued > 0 && Clock::now() - since > std::chrono::milliseconds(300);
        },
        seconds);
}

// Writes through the slave side, as another process on the same terminal would, after putting back
// the modes the program started with.
void PtySession::actAsShell(const std::string& text) {
    ::tcsetattr(slave_, TCSANOW, &before_);
    if (::write(slave_, text.data(), text.size()) < 0) std::perror("write to the terminal");
}

// Hangs up the terminal. The reader is joined first because it polls master_; the -1 tells the
// destructor and waitExit() that the terminal is gone.
void PtySession::closeMaster() {
    stop_.store(true);
    if (reader_.joinable()) reader_.join();
    ::close(master_);
    master_ = -1;
}

// The condition is tested before the deadline, so it is tried at least once even with zero
// seconds. No lock is held meanwhile; a condition that reads shared state takes mutex_ itself.
bool PtySession::waitFor(const std::function<bool()>& done, double seconds) {
    const auto end = Clock::now() + std::chrono::duration<double>(seconds);
    for (;;) {
        if (done()) return true;
        if (Clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

// Searches everything since the start, so text that appeared earlier matches at once.
bool PtySession::waitForOutput(const std::string& needle, double seconds) {
    return waitFor(
        [&] {
            std::lock_guard g(mutex_);
            return output_.find(needle) != std::string::npos;
        },
        seconds);
}

// The caller holds mutex_. The size is checked first, so that the rows compared below exist in the
// emulator.
bool PtySession::pictureShownLocked() const {
    if (emulator_->rows() < 25 || emulator_->cols() < 80) return false;
    for (const auto& r : kFixedRows) {
        std::string row = emulator_->row(r.row);
        while (!row.empty() && row.back() == ' ') row.pop_back();
        if (row != r.text) return false;
    }
    return true;
}

bool PtySession::pictureShown() {
    std::lock_guard g(mutex_);
    return pictureShownLocked();
}

std::string PtySession::output() const {
    std::lock_guard g(mutex_);
    return output_;
}

std::size_t PtySession::outputSize() const {
    std::lock_guard g(mutex_);
    return output_.size();
}

std::string PtySession::screenRow(int row) const {
    std::lock_guard g(mutex_);
    return emulator_->row(row);
}

bool PtySession::screenHas(const std::string& text) const {
    std::lock_guard g(mutex_);
    return emulator_->contains(text);
}

// f runs with mutex_ held, so the screen cannot change under it, and it must not call methods that
// take the lock, such as output().
void PtySession::withEmulator(const std::function<void(const Emulator&)>& f) const {
    std::lock_guard g(mutex_);
    f(*emulator_);
}

std::optional<Status> PtySession::waitExit(double seconds) {
    // A process can be reaped only once, so the first result is kept for later calls.
    if (status_) return status_;
    const auto end = Clock::now() + std::chrono::duration<double>(seconds);
    for (;;) {
        int st = 0;
        if (reap(st, false) && (WIFEXITED(st) || WIFSIGNALED(st))) {
            // From now on the destructor must not signal pid_, which the system may give to
            // another process.
            reaped_ = true;
            Status s;
            s.exited = WIFEXITED(st);
            s.code = s.exited ? WEXITSTATUS(st) : WTERMSIG(st);
            s.core = !s.exited && WCOREDUMP(st);
            s.reaped = Clock::now();
            status_ = s;
            // The last bytes the program sent: the kernel may still be
            // passing them on for a moment, then the reader finds nothing.
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            // A paused reader never counts a quiet poll, and after closeMaster() there is no
            // reader, so waiting would only use up the 5 seconds.
            if (master_ >= 0 && !paused_.load()) {
                const unsigned quiet = quietPolls_.load();
                waitFor([&] { return quietPolls_.load() > quiet; }, 5);
            }
            return status_;
        }
        if (Clock::now() > end) return std::nullopt;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

bool PtySession::waitStopped(double seconds) {
    const auto end = Clock::now() + std::chrono::duration<double>(seconds);
    for (;;) {
        int st = 0;
        if (reap(st, true) && WIFSTOPPED(st)) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            return true;
        }
        if (Clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

// One change of the program's state, if there is one: from waitpid() or,
// under a job-control shell, from what the shell passed on.
bool PtySession::reap(int& status, bool stops) {
    if (shellStatuses_ < 0) return ::waitpid(pid_, &status, WNOHANG | (stops ? WUNTRACED : 0)) == pid_;
    for (;;) {
        pollfd p{shellStatuses_, POLLIN, 0};
        if (::poll(&p, 1, 0) != 1 || ::read(shellStatuses_, &status, sizeof status) != sizeof status) return false;
        // Stops stay in the pipe until they are read, so a caller that wants only the end has to
        // step over them. waitpid() without WUNTRACED does the same for a direct child.
        if (stops || !WIFSTOPPED(status)) return true;
    }
}

// Looks once without waiting for an end. If the program has ended, this call also reaps it and
// stores the status for waitExit().
bool PtySession::running() { return !waitExit(0).has_value(); }

termios PtySession::modesNow() const {
    termios t{};
    ::tcgetattr(slave_, &t);
    return t;
}

// Counts on the slave side: input the program could read but has not yet taken.
int PtySession::pendingInput() const {
    int n = 0;
    ::ioctl(slave_, FIONREAD, &n);
    return n;
}

std::string PtySession::stderrText() const { return readFile(stderrPath_); }
std::string PtySession::stdoutText() const { return readFile(stdoutPath_); }

double PtySession::cpuSeconds() const {
    // Fields 14 and 15 of /proc/PID/stat: user and system time in ticks.
    const std::string stat = readFile("/proc/" + std::to_string(pid_) + "/stat");
    // The second field is the command name in parentheses, which may itself hold spaces or
    // parentheses, so fields are counted from the last one. Skipping the parenthesis and the space
    // makes the first word field 3, where i starts.
    const std::size_t close = stat.rfind(')');
    if (close == std::string::npos) return 0;
    std::istringstream in(stat.substr(close + 2));
    std::string field;
    long long utime = 0, stime = 0;
    for (int i = 3; i <= 15 && in >> field; ++i) {
        if (i == 14) utime = std::atoll(field.c_str());
        if (i == 15) stime = std::atoll(field.c_str());
    }
    // At 100 ticks a second, 120 user and 30 system ticks give 1.5 seconds.
    return static_cast<double>(utime + stime) / static_cast<double>(::sysconf(_SC_CLK_TCK));
}

// Only creates the fifo. A writer's ordinary blocking open waits until startReading() opens the
// other end.
FifoReader::FifoReader() : path_(tempPath("fifo")) {
    if (::mkfifo(path_.c_str(), 0600) != 0) {
        std::perror("mkfifo");
        std::abort();
    }
}

FifoReader::~FifoReader() {
    stop_.store(true);
    if (reader_.joinable()) reader_.join();
    if (fd_ >= 0) ::close(fd_);
    std::remove(path_.c_str());
}

// O_NONBLOCK lets the open return although no writer is there yet. Bytes are counted and thrown
// away; while paused they stay in the pipe, which fills until the writer has to wait.
void FifoReader::startReading() {
    fd_ = ::open(path_.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    reader_ = std::thread([this] {
        char buf[65536];
        while (!stop_.load()) {
            pollfd p{fd_, POLLIN, 0};
            if (paused_.load() || ::poll(&p, 1, 5) <= 0) {
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
                continue;
            }
            const ssize_t n = ::read(fd_, buf, sizeof buf);
            if (n > 0) read_.fetch_add(static_cast<std::size_t>(n));
        }
    });
}

// Compared field by field, because a memcmp() of the whole structure would also take in padding
// and the line discipline.
bool sameModes(const termios& a, const termios& b) {
    return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag && a.c_lflag == b.c_lflag &&
           std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0 && cfgetispeed(&a) == cfgetispeed(&b) &&
           cfgetospeed(&a) == cfgetospeed(&b);
}

std::string describeModes(const termios& t) {
    char buf[160];
    std::snprintf(buf, sizeof buf, "iflag %o oflag %o cflag %o lflag %o (icanon %d echo %d isig %d) vmin %d vtime %d",
                  t.c_iflag, t.c_oflag, t.c_cflag, t.c_lflag, (t.c_lflag & ICANON) != 0, (t.c_lflag & ECHO) != 0,
                  (t.c_lflag & ISIG) != 0, t.c_cc[VMIN], t.c_cc[VTIME]);
    return buf;
}

// Replays the transcript and returns an empty string when all is in order. A byte or sequence that
// does not belong ends the check at once; wrong final states are gathered into one message.
std::string endStateProblems(const PtySession& session) {
    const std::string out = session.output();
    bool cursorVisible = true, autowrap = true, coloursDefault = true;
    int kittyDepth = 0;
    std::size_t lastRestore = 0;  // where the program's own text may begin
    for (std::size_t i = 0; i < out.size(); ++i) {
        const auto b = static_cast<unsigned char>(out[i]);
        if (b == 0x1B) {
            if (i + 1 >= out.size() || out[i + 1] != '[') return "ESC not starting a CSI at byte " + std::to_string(i);
            // For ESC[?25h at i = 0, j stops at 5, params is ?25 and the final byte is h. strchr()
            // also finds the zero that ends its set, so NUL bytes are ruled out separately here
            // and for the final byte.
            std::size_t j = i + 2;
            while (j < out.size() && std::strchr("0123456789;?<>=", out[j]) != nullptr && out[j] != '\0') ++j;
            if (j >= out.size()) return "unfinished sequence at the end";
            const std::string params = out.substr(i + 2, j - i - 2);
            const char final = out[j];
            // Of the window operations only setting the size (8).
            if (std::strchr("HmbXPJKlhuct@", final) == nullptr || final == '\0' ||
                (final == 't' && params.rfind("8;", 0) != 0))
                return "foreign sequence ESC [" + params + final + " at byte " + std::to_string(i);
            if (final == 'm') coloursDefault = params.empty() || params == "0";
            if (params == "?25" && final == 'l') cursorVisible = false;
            if (params == "?25" && final == 'h') {
                cursorVisible = true;
                lastRestore = j + 1;
            }
            if (params == "?7") autowrap = final == 'h';
            // Pushes and pops must balance: >1u adds one, <u takes one off, <2u takes two off.
            if (final == 'u' && !params.empty() && params[0] == '>') ++kittyDepth;
            if (final == 'u' && !params.empty() && params[0] == '<')
                kittyDepth -= params.size() > 1 ? std::atoi(params.c_str() + 1) : 1;
            i = j;
        } else if (b < 0x20 || b == 0x7F) {
            // Line ends and tabs belong to messages after the screen is gone.
            const bool message = (b == '\r' || b == '\n' || b == '\t') && i >= lastRestore && cursorVisible;
            if (!message) return "control byte " + std::to_string(b) + " at byte " + std::to_string(i);
        } else if (b == 0xC2 && i + 1 < out.size() && static_cast<unsigned char>(out[i + 1]) < 0xA0) {
            // In UTF-8, C2 80 to C2 9F encode the control characters U+0080 to U+009F; C2 A0, the
            // no-break space, is let through.
            return "C1 control at byte " + std::to_string(i);
        }
    }
    std::string problems;
    const auto size = session.size();  // nothing once the terminal is gone
    if (size.first > 0 && size != session.userSize()) problems += "size not given back; ";
    if (!cursorVisible) problems += "cursor left hidden; ";
    if (!autowrap) problems += "autowrap left off; ";
    if (!coloursDefault) problems += "colours not reset; ";
    // A negative depth is reported too: the program popped more than it had pushed.
    if (kittyDepth != 0) problems += "keyboard protocol pushed " + std::to_string(kittyDepth) + " more than popped; ";
    session.withEmulator([&](const Emulator& e) {
        if (e.bells) problems += "bell rung; ";
        if (e.propertyChanges) problems += "terminal properties (title) changed; ";
    });
    return problems;
}

void expectTerminalBack(const PtySession& t) {
    EXPECT_TRUE(sameModes(t.modesNow(), t.modesBefore()))
        << "now:    " << describeModes(t.modesNow()) << "\nbefore: " << describeModes(t.modesBefore());
    EXPECT_EQ(endStateProblems(t), "");
}

void expectStatus(PtySession& t, const Status& want, double seconds) {
    const auto got = t.waitExit(seconds);
    // A fatal assertion leaves only this function, so expectEnd() asks reaped() for itself before
    // it judges the terminal.
    ASSERT_TRUE(got.has_value()) << "still running";
    EXPECT_EQ(describe(*got), describe(want)) << t.stderrText();
}

void expectEnd(PtySession& t, const Status& want, double seconds) {
    expectStatus(t, want, seconds);
    if (t.reaped()) expectTerminalBack(t);
}

// Runs body once per keyboard, each time in a new session. If the picture does not appear, the
// other keyboard is still tried; a fatal failure in body returns only from body, so it is checked
// for here to end the loop.
void withEachKeyboard(const std::function<void(PtySession&, bool kitty)>& body, PtyOptions options) {
    for (bool kitty : {false, true}) {
        SCOPED_TRACE(kitty ? "kitty keyboard protocol" : "legacy keyboard");
        options.kitty = kitty;
        PtySession t(options);
        const bool shown = t.waitForPicture();
        EXPECT_TRUE(shown) << t.stderrText();
        if (!shown) continue;
        body(t, kitty);
        if (::testing::Test::HasFatalFailure()) return;
    }
}

}  // namespace ptytest
