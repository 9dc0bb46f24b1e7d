// zolt in a pseudo-terminal of the test's own: the test is the terminal. It
// reads every byte the program sends (and plays it into an emulator), answers
// the program's questions as a terminal would, types, resizes, hangs up, and
// reads the terminal's modes back from the slave side when the program ends.
//
// Threads: a session is driven from one thread, the test's; its methods are
// not to be called from two threads at once. Each session runs one reader
// thread of its own, from the constructor to closeMaster() or the
// destructor: it alone reads the master side, appends to the output and the
// emulator under the session's lock, sends the answers and carries out the
// window operations when they are due. What reads the output or the screen
// takes that lock, so it sees whole reads of the reader.
//
// Timing: the reader looks at the terminal every 5 ms, and every wait below
// polls its condition every 5 ms up to its limit (20 s unless told), so a
// wait costs what the program takes plus a few ms, never a fixed time.
// waitExit() returns once the program is reaped and the reader has found the
// terminal empty at least 50 ms later, so output() then holds everything the
// program sent (unless reading is paused). The program's clock runs 50 times
// fast (ZOLT_TIME_SCALE) unless the options' environment says otherwise.
#pragma once

#include <sys/types.h>
#include <termios.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "vterm_emulator.h"

namespace ptytest {

using vtest::Emulator;

struct PtyOptions {
    std::string program = ZOLT_BINARY;
    std::string directory = ZOLT_SAMPLES_DIR;  // where it starts
    std::vector<std::string> args = {"a", "threads.txt"};  // after the program name
    // Added to a small clean environment (TERM, LANG, no sound, a fast
    // clock); "NAME=" with nothing after it removes NAME.
    std::vector<std::string> env;
    int cols = 80, rows = 25;
    // The emulator's size when it should differ from the terminal's, to
    // see anything drawn outside what the program was told.
    int emulatorCols = 0, emulatorRows = 0;
    bool kitty = false;         // the terminal speaks the kitty keyboard protocol
    bool answers = true;        // the terminal answers the program's questions at all
    int answerDelayMs = 0;      // and takes this long to
    bool honoursResize = false; // takes the window operation CSI 8 ; rows ; columns t
    int resizeDelayMs = 0;      // and takes this long to
    bool stderrToTerminal = false;
    bool stdinNull = false;     // standard input from /dev/null
    bool stdoutFile = false;    // standard output to a file
    std::vector<int> closed;    // standard streams closed before the start (0, 1, 2)
    bool controllingTerminal = true;  // else a new session without one
    std::string preload;        // LD_PRELOAD
    int fileLimit = 0;          // ulimit -n, when not 0
    long fileSizeLimit = 0;     // ulimit -f in bytes, when not 0
    // The program runs as a job of a shell that does job control: in a
    // process group of its own, the terminal's foreground, with that shell as
    // its parent. Else it leads a session of its own, as under `script -c`,
    // `xterm -e` or `ssh -t host zolt`, where nothing could resume it.
    bool jobControlShell = false;
    // The terminal's modes before the program starts, as the user left them.
    std::function<void(termios&)> modes;
};

struct Status {
    bool exited = false;
    int code = -1;    // exit code, or the signal that ended it
    bool core = false;
    std::chrono::steady_clock::time_point reaped{};  // when the harness saw the end
};
std::string describe(const Status& s);

class PtySession {
public:
    explicit PtySession(const PtyOptions& options = {});
    ~PtySession();
    PtySession(const PtySession&) = delete;
    PtySession& operator=(const PtySession&) = delete;

    pid_t pid() const { return pid_; }
    // Types (or answers) `bytes`; false if the terminal took not all of them.
    bool send(const std::string& bytes);
    // The user resizes the terminal.
    void resize(int cols, int rows);
    // The terminal's size now, and as the user last made it: columns, rows.
    std::pair<int, int> size() const;
    std::pair<int, int> userSize() const;
    // How many window operations the terminal has carried out.
    int resizesDone() const { return resizesDone_.load(); }
    // The terminal goes away: the master side is closed.
    void closeMaster();
    // What a shell does while the program is stopped: its own modes back
    // (those from before the program), and `text` written to the terminal.
    void actAsShell(const std::string& text);
    // Stops reading what the program sends, as a stalled link would.
    void pauseReading(bool paused) { paused_.store(paused); }
    // With reading paused: waits until the terminal's buffers are full, so
    // that the program's next write to the terminal blocks.
    bool waitUntilFull(double seconds = 20);

    // Polls `done` until it holds; false after `seconds`.
    bool waitFor(const std::function<bool()>& done, double seconds = 20);
    bool waitForOutput(const std::string& needle, double seconds = 20);
    // The picture is up: the fixed frame lines of the program are on screen.
    bool pictureShown();
    bool waitForPicture(double seconds = 20) { return waitFor([&] { return pictureShown(); }, seconds); }

    std::string output() const;
    std::size_t outputSize() const;
    std::string screenRow(int row) const;  // 0-based, UTF-8
    bool screenHas(const std::string& text) const;
    // Runs `f` on the emulator under the output lock.
    void withEmulator(const std::function<void(const Emulator&)>& f) const;

    // The end of the program, reaped; nothing after `seconds`.
    std::optional<Status> waitExit(double seconds = 20);
    bool waitStopped(double seconds = 10);
    bool running();
    bool reaped() const { return reaped_; }  // waitExit() has seen the end

    termios modesBefore() const { return before_; }
    // Bytes typed (or answered) that wait in the terminal for a reader.
    int pendingInput() const;
    termios modesNow() const;
    std::string stderrText() const;
    std::string stdoutText() const;
    // CPU time the program has used so far, in seconds.
    double cpuSeconds() const;

private:
    bool pictureShownLocked() const;
    void setSize(int cols, int rows);
    // Window operations that set the size, found in the output so far.
    void scanResizes(std::vector<std::pair<int, int>>& resizes);
    void readLoop();

    PtyOptions options_;
    int master_ = -1, slave_ = -1;
    pid_t pid_ = -1;
    bool reaped_ = false;
    std::optional<Status> status_;
    pid_t shell_ = -1;       // the job-control shell, when there is one
    int shellStatuses_ = -1;  // what it learns from waitpid(), in order
    bool reap(int& status, bool stops);
    termios before_{};
    std::string stderrPath_, stdoutPath_;

    mutable std::mutex mutex_;
    std::string output_;
    std::size_t answered_ = 0;  // output scanned for questions so far
    std::size_t resizesScanned_ = 0;  // and for window operations
    std::pair<int, int> userSize_;
    std::vector<std::pair<std::chrono::steady_clock::time_point, std::pair<int, int>>> dueResizes_;  // reader thread only
    std::atomic<int> resizesDone_{0};
    std::vector<std::pair<std::chrono::steady_clock::time_point, std::string>> dueAnswers_;  // reader thread only
    std::unique_ptr<Emulator> emulator_;
    std::atomic<bool> stop_{false}, paused_{false};
    std::atomic<unsigned> quietPolls_{0};  // times the reader found nothing to read
    std::thread reader_;
};

// A FIFO for the program to write into, and its reader, which can stop
// reading while it keeps the FIFO open, as a stalled consumer would.
class FifoReader {
public:
    FifoReader();  // made, nobody reading yet
    ~FifoReader();
    FifoReader(const FifoReader&) = delete;
    FifoReader& operator=(const FifoReader&) = delete;
    const std::string& path() const { return path_; }
    void startReading();
    void pauseReading(bool paused) { paused_.store(paused); }
    std::size_t bytesRead() const { return read_.load(); }

private:
    std::string path_;
    int fd_ = -1;
    std::atomic<bool> stop_{false}, paused_{false};
    std::atomic<std::size_t> read_{0};
    std::thread reader_;
};

// Terminal modes equal in every field that matters.
bool sameModes(const termios& a, const termios& b);
std::string describeModes(const termios& t);

// Empty when what the program sent leaves the terminal as it found it: the
// cursor visible, default colours, autowrap on, every keyboard-protocol
// push popped, the size the user gave it, and nothing but glyphs and the
// machine's own sequences (no control byte of the page, no bell, no title).
// Else what is wrong.
std::string endStateProblems(const PtySession& session);

// Test checks (GoogleTest): the modes exactly as before and a clean end
// state; that the program ends within `seconds` as `want` says; expectEnd
// checks both.
void expectTerminalBack(const PtySession& session);
void expectStatus(PtySession& session, const Status& want, double seconds = 30);
void expectEnd(PtySession& session, const Status& want, double seconds = 30);
// Runs `body` on a fresh session with the picture up, once on a terminal
// without the kitty keyboard protocol and once on one with it.
void withEachKeyboard(const std::function<void(PtySession&, bool kitty)>& body, PtyOptions options = {});
inline Status exited(int code) { return {true, code, false}; }
inline Status killedBy(int sig) { return {false, sig, false}; }

}  // namespace ptytest
