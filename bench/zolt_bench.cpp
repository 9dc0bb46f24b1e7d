// Figures of zolt on a terminal, measured in one run: CPU share, bytes sent
// (beside a full repaint and beside ncurses drawing the same frames), tick
// accuracy, key-to-screen latency and peak memory. Runs zolt on
// pseudo-terminals of 80x25 and plays the terminal for it.
//
// Usage: zolt_bench [seconds]   (the measuring window, 60 by default)
#define NCURSES_WIDECHAR 1
#include <ncursesw/curses.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <poll.h>
#include <pty.h>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>
#include <vterm.h>

#include "platform/timer_clock.h"

#include "machines/terminal/tick_schedule.h"
#include "machines/terminal/tick_timer.h"

namespace {

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point t) { return std::chrono::duration<double>(Clock::now() - t).count(); }

// One read from a pseudo-terminal with its arrival time. `inWindow` is the program's flag at that
// moment, which lets framesOf() find the measured part later.
struct Chunk {
    Clock::time_point at;
    std::string bytes;
    bool inWindow;
};

struct Zolt {
    pid_t pid = -1;
    int fd = -1;
    std::vector<Chunk> chunks;  // everything it sent
    bool inWindow = false;
    std::uint64_t windowBytes = 0;
    std::string answerScan;     // to answer the device-attributes question

    void start(const std::vector<std::string>& env) {
        winsize ws{};
        ws.ws_row = 25;
        ws.ws_col = 80;
        // The size goes in with the fork, so the child finds 80x25 from its first look. The parent
        // gets the terminal's end in `fd`; the child has the other end as its standard input,
        // output and error.
        pid = forkpty(&fd, nullptr, nullptr, &ws);
        if (pid < 0) {
            std::perror("forkpty");
            std::exit(1);
        }
        if (pid == 0) {
            ::unsetenv("COLORTERM");
            ::setenv("TERM", "xterm-256color", 1);
            // putenv() keeps the pointer and makes no copy. The strings stay alive in the child's
            // own memory until execl() replaces it.
            for (const auto& e : env) ::putenv(const_cast<char*>(e.c_str()));
            ::execl(ZOLT_BINARY, "zolt", "a", ZOLT_SAMPLE, static_cast<char*>(nullptr));
            // Leaves without flushing the stdio buffers or running the exit handlers that the
            // child inherited from the benchmark.
            std::_Exit(127);
        }
    }

    // Reads what is there; answers like a terminal without the kitty protocol.
    std::size_t pump() {
        char buf[65536];
        std::size_t total = 0;
        // Reads until a poll with no wait finds nothing, so one call empties the terminal without
        // blocking. A closed terminal makes read() fail, which ends the loop too.
        for (;;) {
            pollfd p{fd, POLLIN, 0};
            if (::poll(&p, 1, 0) <= 0) break;
            const ssize_t n = ::read(fd, buf, sizeof buf);
            if (n <= 0) break;
            chunks.push_back({Clock::now(), std::string(buf, static_cast<std::size_t>(n)), inWindow});
            if (inWindow) windowBytes += static_cast<std::uint64_t>(n);
            total += static_cast<std::size_t>(n);
            // The question may be split between two reads, such as ESC [ in one and c in the next,
            // so the search runs over the kept tail plus the new bytes. Clearing after the answer
            // keeps the same question from being answered again.
            answerScan += chunks.back().bytes;
            if (answerScan.find("\x1b[c") != std::string::npos) {
                (void)!::write(fd, "\x1b[?62;22c", 9);
                answerScan.clear();
            }
            if (answerScan.size() > 16) answerScan.erase(0, answerScan.size() - 16);
        }
        return total;
    }

    void send(const std::string& keys) { (void)!::write(fd, keys.data(), keys.size()); }

    // CPU time of every thread, in seconds, to the nanosecond (schedstat).
    double cpuSeconds() const {
        // Adds up the first field of each thread's schedstat, its time on a CPU in nanoseconds. A
        // thread that has ended has no entry here, so the difference of two readings is right only
        // for threads that live through both.
        double ns = 0;
        const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
        for (const auto& t : std::filesystem::directory_iterator(tasks)) {
            std::ifstream in(t.path() / "schedstat");
            double run = 0;
            if (in >> run) ns += run;
        }
        return ns / 1e9;
    }

    // Times its threads went to sleep, each a wake-up to come (schedstat's
    // third field counts the times a thread waited to run, not this).
    std::uint64_t sleeps() const {
        std::uint64_t n = 0;
        const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
        for (const auto& t : std::filesystem::directory_iterator(tasks)) {
            std::ifstream in(t.path() / "status");
            for (std::string line; std::getline(in, line);)
                if (line.rfind("voluntary_ctxt_switches:", 0) == 0) n += std::stoull(line.substr(24));
        }
        return n;
    }

    long peakKib() const {
        // VmHWM is the kernel's high mark of resident memory. It has to be read while the process
        // still runs; without the line the result is -1.
        std::ifstream in("/proc/" + std::to_string(pid) + "/status");
        for (std::string line; std::getline(in, line);)
            if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6));
        return -1;
    }
};

// Serves all programs together, so that none blocks on a full terminal buffer while another is
// read. The poll wakes at least every 20 ms to look at the clock, so the call can run slightly
// past `seconds`.
void pumpAll(std::vector<Zolt*>& all, double seconds) {
    const auto end = Clock::now() + std::chrono::duration<double>(seconds);
    while (Clock::now() < end) {
        std::vector<pollfd> p;
        for (auto* z : all) p.push_back({z->fd, POLLIN, 0});
        ::poll(p.data(), p.size(), 20);
        for (auto* z : all) z->pump();
    }
}

// Sorts its own copy and takes the value at rank q * size: of 200 values, p50 is index 100 and p99
// index 198. The bound keeps q = 1 inside the vector, and an empty one gives 0.
double percentile(std::vector<double> v, double q) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, static_cast<std::size_t>(q * static_cast<double>(v.size())))];
}

// Key to screen on a zolt that draws nothing by itself: from the key's byte
// to the first byte of the changed cell.
std::vector<double> keyLatencies(Zolt& z, int presses) {
    std::vector<double> ms;
    // Waiting output is drained before each key, or it would count as the answer. A press with no
    // output within a second adds no sample, so the result can be shorter than `presses`.
    for (int i = 0; i < presses; ++i) {
        z.pump();
        z.send(i % 2 == 0 ? "1" : "2");
        const auto sent = Clock::now();
        for (;;) {
            pollfd p{z.fd, POLLIN, 0};
            if (::poll(&p, 1, 1000) <= 0) break;
            if (z.pump() > 0) {
                ms.push_back(secondsSince(sent) * 1000);
                break;
            }
        }
        // Time for the rest of the answer to arrive, so that the pump at the top of the next round
        // takes it away.
        std::this_thread::sleep_for(std::chrono::milliseconds(40));
    }
    return ms;
}

// ---- The same frames through ncurses.

struct Cell {
    // The defaults describe a blank cell; colour -1 stands for the terminal's own colour, both in
    // colourIndex() and in ncurses.
    std::uint32_t ch = ' ';
    int fg = -1, bg = -1;
    bool blink = false, bold = false;
    bool operator==(const Cell&) const = default;
};
using Grid = std::vector<Cell>;

int colourIndex(VTermScreen* screen, const VTermColor& c, bool foreground) {
    if (foreground ? VTERM_COLOR_IS_DEFAULT_FG(&c) : VTERM_COLOR_IS_DEFAULT_BG(&c)) return -1;
    if (VTERM_COLOR_IS_INDEXED(&c)) return c.indexed.idx;
    VTermColor rgb = c;
    vterm_screen_convert_color_to_rgb(screen, &rgb);
    // A 24-bit colour as the nearest of the 6x6x6 cube.
    const auto level = [](int v) { return v < 48 ? 0 : v < 115 ? 1 : (v - 35) / 40; };
    // Each channel becomes a level from 0 to 5. Red 175, green 0, blue 255 gives levels 3, 0, 5
    // and so 16 + 108 + 0 + 5 = 129.
    return 16 + 36 * level(rgb.rgb.red) + 6 * level(rgb.rgb.green) + level(rgb.rgb.blue);
}

Grid readGrid(VTermScreen* screen) {
    Grid g(80 * 25);
    for (int r = 0; r < 25; ++r)
        for (int c = 0; c < 80; ++c) {
            VTermScreenCell cell{};
            vterm_screen_get_cell(screen, VTermPos{r, c}, &cell);
            Cell& out = g[static_cast<std::size_t>(r * 80 + c)];
            // A cell never written holds 0 and looks the same as a space, so both become a space.
            // Only the first code point of a cell is kept.
            out.ch = cell.chars[0] ? cell.chars[0] : ' ';
            out.fg = colourIndex(screen, cell.fg, true);
            out.bg = colourIndex(screen, cell.bg, false);
            out.blink = cell.attrs.blink;
            out.bold = cell.attrs.bold;
        }
    return g;
}

struct NcursesCount {
    std::uint64_t bytes = 0;
    std::size_t frames = 0;
};

// Draws every frame of `frames` after the first with ncurses on an 80x25
// xterm-256color and counts what it sends (the first frame is its start).
NcursesCount drawWithNcurses(const std::vector<Grid>& frames) {
    NcursesCount count;
    if (frames.size() < 2) return count;
    ::setenv("LINES", "25", 1);
    ::setenv("COLUMNS", "80", 1);
    // ncurses writes to a file, so that the file position tells how many bytes it has sent. A file
    // has no window size to ask for, hence LINES and COLUMNS above.
    FILE* out = std::tmpfile();
    FILE* in = std::fopen("/dev/null", "r");
    SCREEN* scr = newterm("xterm-256color", out, in);
    set_term(scr);
    start_color();
    // Needed before the pairs are made: it allows -1 as a colour, which the grids use for the
    // default.
    use_default_colors();
    curs_set(0);
    const auto draw = [&](const Grid& g) {
        for (int r = 0; r < 25; ++r)
            for (int c = 0; c < 80; ++c) {
                const Cell& cell = g[static_cast<std::size_t>(r * 80 + c)];
                // Returns the pair already made for the same two colours, or makes one. setcchar()
                // takes the number through its last argument, an ncurses extension that overrides
                // the 0 given as the short pair.
                int pair = alloc_pair(cell.fg, cell.bg);
                wchar_t w[2] = {static_cast<wchar_t>(cell.ch), 0};
                cchar_t cc;
                setcchar(&cc, w, (cell.blink ? A_BLINK : A_NORMAL) | (cell.bold ? A_BOLD : A_NORMAL), 0, &pair);
                // In the bottom right corner this reports an error, because the cursor cannot move
                // on, but the cell is still set. The result is therefore ignored.
                mvadd_wch(r, c, &cc);
            }
        // ncurses sends only what differs from the screen it last drew. After the flush the file
        // position is the total so far, so callers subtract the total before.
        refresh();
        std::fflush(out);
        return static_cast<std::uint64_t>(std::ftell(out));
    };
    // The clearing and the full first drawing go into the starting total and so stay out of the
    // count.
    std::uint64_t before = draw(frames[0]);
    for (std::size_t i = 1; i < frames.size(); ++i) {
        const std::uint64_t after = draw(frames[i]);
        count.bytes += after - before;
        before = after;
    }
    count.frames = frames.size() - 1;
    endwin();
    delscreen(scr);
    std::fclose(out);
    std::fclose(in);
    return count;
}

// Replays what zolt sent into a terminal emulator and keeps the screen after
// each of its frames in the window (writes less than 2 ms apart are one
// frame); the first grid is the screen at the window's start.
std::vector<Grid> framesOf(const Zolt& z, std::uint64_t& ourBytes) {
    VTerm* vt = vterm_new(25, 80);
    vterm_set_utf8(vt, 1);
    VTermScreen* screen = vterm_obtain_screen(vt);
    vterm_screen_reset(screen, 1);
    std::vector<Grid> frames;
    bool started = false;
    ourBytes = 0;
    // The chunks from before the window are replayed too, since the screen, the colours and the
    // cursor at its start result from them.
    for (std::size_t i = 0; i < z.chunks.size(); ++i) {
        const Chunk& c = z.chunks[i];
        if (c.inWindow && !started) {
            frames.push_back(readGrid(screen));
            started = true;
        }
        vterm_input_write(vt, c.bytes.data(), c.bytes.size());
        if (c.inWindow) ourBytes += c.bytes.size();
        // The gap is measured from the chunk before, not from the frame's start. Chunks at 0, 1.5,
        // 3 and 20 ms make two frames: the first three together, then the last.
        const bool frameEnds = i + 1 == z.chunks.size() || z.chunks[i + 1].at - c.at > std::chrono::milliseconds(2);
        if (c.inWindow && frameEnds) frames.push_back(readGrid(screen));
    }
    vterm_free(vt);
    return frames;
}

}  // namespace

int main(int argc, char** argv) {
    const double window = argc > 1 ? std::atof(argv[1]) : 60.0;
    std::setlocale(LC_ALL, "C.UTF-8");
    ::signal(SIGPIPE, SIG_IGN);

    // Two more with the live trace: at the defaults, and with both producers
    // stopped, where the waiting consumers are drawn at every tick.
    const std::string tracePath = "/tmp/zolt-bench-trace-" + std::to_string(::getpid());
    const std::string traces[2] = {"ZOLT_TRACE=" + tracePath + "-1.json", "ZOLT_TRACE=" + tracePath + "-2.json"};
    Zolt defaults, workersStopped, allStopped, traced, tracedWaiting;
    std::vector<Zolt*> all{&defaults, &workersStopped, &allStopped, &traced, &tracedWaiting};
    for (auto* z : {&defaults, &workersStopped, &allStopped}) z->start({});
    traced.start({traces[0]});
    tracedWaiting.start({traces[1]});
    pumpAll(all, 1.5);
    workersStopped.send("pjkl");
    allStopped.send("iopjkl");
    tracedWaiting.send("pk");
    pumpAll(all, 1.0);

    // The window: three programs and the timer alone, side by side.
    std::vector<Clock::time_point> ticks;
    std::mutex ticksMutex;
    terminal::TickTimer timer(1, [&] {
        const auto now = Clock::now();
        std::lock_guard g(ticksMutex);
        ticks.push_back(now);
    });
    std::map<Zolt*, double> cpuStart;
    std::map<Zolt*, std::uint64_t> sleepsStart;
    for (auto* z : all) {
        z->inWindow = true;
        cpuStart[z] = z->cpuSeconds();
        sleepsStart[z] = z->sleeps();
    }
    const auto windowStart = Clock::now();
    timer.start();
    pumpAll(all, window);
    timer.stop();
    const double elapsed = secondsSince(windowStart);
    std::map<Zolt*, double> cpuShare, wakeUps;
    for (auto* z : all) {
        cpuShare[z] = (z->cpuSeconds() - cpuStart[z]) / elapsed * 100;
        wakeUps[z] = static_cast<double>(z->sleeps() - sleepsStart[z]) / elapsed;
        z->inWindow = false;
    }

    // A full repaint: what a resize makes the still program send.
    allStopped.pump();
    ::kill(allStopped.pid, SIGWINCH);
    pumpAll(all, 0.3);
    std::uint64_t repaint = 0;
    for (auto it = allStopped.chunks.rbegin(); it != allStopped.chunks.rend() && secondsSince(it->at) < 0.35; ++it)
        repaint += it->bytes.size();

    const auto latencies = keyLatencies(allStopped, 200);
    long peak = 0;
    for (auto* z : all) peak = std::max(peak, z->peakKib());
    for (auto* z : all) ::kill(z->pid, SIGTERM);
    for (auto* z : all) {
        pumpAll(all, 0.1);
        ::waitpid(z->pid, nullptr, 0);
    }

    // Ticks against the clock; lateness against the grid the first tick sets.
    const double period = static_cast<double>(platform::timer::kTickDivisor) / platform::timer::kInputHz;
    const double expected = elapsed / period;
    std::vector<double> late;
    double base = 1e18;
    for (std::size_t n = 0; n < ticks.size(); ++n)
        base = std::min(base, std::chrono::duration<double>(ticks[n] - windowStart).count() - (n + 1) * period);
    for (std::size_t n = 0; n < ticks.size(); ++n)
        late.push_back((std::chrono::duration<double>(ticks[n] - windowStart).count() - (n + 1) * period - base) * 1000);

    for (int i = 1; i <= 2; ++i) std::filesystem::remove(tracePath + "-" + std::to_string(i) + ".json");

    std::uint64_t ours = 0;
    const auto frames = framesOf(defaults, ours);
    const auto curses = drawWithNcurses(frames);
    const double headerSteps = elapsed / (6 * period);

    std::printf("zolt benchmark: window %.1f s, 80x25, TERM=xterm-256color\n", elapsed);
    std::printf("CPU share of one core   defaults %.3f %%   workers stopped %.3f %%   everything stopped %.3f %%"
                "   (goals 0.5 / 0.5 / 0.2)\n",
                cpuShare[&defaults], cpuShare[&workersStopped], cpuShare[&allStopped]);
    std::printf("with ZOLT_TRACE         defaults %.3f %%   producers stopped %.3f %%   (goal 0.5)\n",
                cpuShare[&traced], cpuShare[&tracedWaiting]);
    // The floor: the timer's thread wakes at every tick, the display at
    // every header step; every other wake-up is one that a still screen
    // does not need. The tick rate is the one counted in the same window.
    const double tickRate = static_cast<double>(ticks.size()) / elapsed;
    const double floorMoving = tickRate * 7 / 6, floorStill = tickRate;
    std::printf("wake-ups a second       defaults %.2f (floor %.2f, ratio %.3f; goal <= 22)   workers stopped %.2f"
                " (ratio %.3f)   everything stopped %.2f (floor %.2f, ratio %.3f)\n",
                wakeUps[&defaults], floorMoving, wakeUps[&defaults] / floorMoving, wakeUps[&workersStopped],
                wakeUps[&workersStopped] / floorMoving, wakeUps[&allStopped], floorStill,
                wakeUps[&allStopped] / floorStill);
    std::printf("bytes to the terminal   %.1f B/s at the defaults (goal < 300)   %.1f B per header step"
                "   full repaint %llu B\n",
                static_cast<double>(defaults.windowBytes) / elapsed,
                static_cast<double>(workersStopped.windowBytes) / headerSteps,
                static_cast<unsigned long long>(repaint));
    std::printf("beside ncurses          %zu frames: zolt %llu B, ncurses %llu B, ratio %.3f (goal <= 1.0)\n",
                curses.frames, static_cast<unsigned long long>(ours), static_cast<unsigned long long>(curses.bytes),
                curses.bytes ? static_cast<double>(ours) / static_cast<double>(curses.bytes) : 0.0);
    std::printf("ticks                   %zu counted, %.2f expected, off by %.2f (goal within 1); "
                "lateness p99 %.3f ms, max %.3f ms (goal p99 < 2)\n",
                ticks.size(), expected, static_cast<double>(ticks.size()) - expected, percentile(late, 0.99),
                late.empty() ? 0.0 : *std::max_element(late.begin(), late.end()));
    std::printf("key to screen           %zu presses: p50 %.2f ms, p99 %.2f ms (goal p99 < 17)\n", latencies.size(),
                percentile(latencies, 0.5), percentile(latencies, 0.99));
    std::printf("peak resident memory    %.2f MiB (goal < 8)\n", static_cast<double>(peak) / 1024);
    return 0;
}
