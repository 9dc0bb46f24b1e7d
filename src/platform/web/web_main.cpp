// The browser's machine: the virtual-time PC, paced by the page's clock.
//
// The page sets a target moment; the program runs until it would have to wait
// beyond it and then sleeps (Asyncify unwinds the stack back to the page)
// until the page moves the target on or feeds a key. Ending the process
// abandons the sleeping stack for good; the page starts the next run afresh.
#include <emscripten/emscripten.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "control/program.h"
#include "platform/machine.h"
#include "platform/palette.h"
#include "platform/sim/sim.h"

extern "C" {
// From web_library.js. zolt_wait sleeps until the page wakes the program;
// zolt_exit never returns.
void zolt_wait(double next);
void zolt_exit(int code);
void zolt_stdout(const char* bytes, int length);
}

namespace {

sim::Options options;
sim::Clock target = 0;
bool running = false;
platform::machine::PageSnapshot page{};
std::vector<double> tones;  // (time in clocks, divisor or -1 when off) pairs

bool pace(sim::Clock next) {
    if (next <= target) return true;
    zolt_wait(static_cast<double>(next));
    return next <= target;
}

}  // namespace

extern "C" {

// ---- Before a run.
EMSCRIPTEN_KEEPALIVE void zolt_reset() {
    options = sim::Options{};
    target = 0;
    running = false;
}
EMSCRIPTEN_KEEPALIVE void zolt_arg(const char* utf8) { options.args.emplace_back(utf8); }
// The seed as decimal digits, so that every 64-bit seed comes through whole.
EMSCRIPTEN_KEEPALIVE void zolt_seed(const char* digits) { options.seed = std::strtoull(digits, nullptr, 10); }

// ---- Keys: before a run they join its script, during a run they are fed.
EMSCRIPTEN_KEEPALIVE void zolt_scan(double time, int byte) {
    const sim::ScanByte b{static_cast<sim::Clock>(time), static_cast<std::uint8_t>(byte)};
    if (running)
        sim::feedScanByte(b);
    else
        options.scanBytes.push_back(b);
}

// Runs the program from its start-up until it first waits beyond `until`
// (or ends); from then on the page paces it.
EMSCRIPTEN_KEEPALIVE void zolt_start(double until) {
    target = static_cast<sim::Clock>(until);
    options.pace = &pace;
    options.onExit = [](int code) { zolt_exit(code); };
    options.onStdout = [](const std::string& bytes) { zolt_stdout(bytes.data(), static_cast<int>(bytes.size())); };
    options.input = "\x01";  // a start-up wait ends at once
    platform::machine::closeAllFiles();
    running = true;
    sim::run(options, [] { zolt::runProgram(); });
}

EMSCRIPTEN_KEEPALIVE void zolt_target(double t) {
    if (static_cast<sim::Clock>(t) > target) target = static_cast<sim::Clock>(t);
}
EMSCRIPTEN_KEEPALIVE double zolt_now() { return static_cast<double>(sim::now()); }
// The moment the machine has run to: every interrupt due by then is delivered.
EMSCRIPTEN_KEEPALIVE double zolt_reached() { return static_cast<double>(std::max(target, sim::now())); }

EMSCRIPTEN_KEEPALIVE const std::uint8_t* zolt_page() {
    page = platform::machine::snapshotPage();
    return page.data();
}

// The speaker's changes so far, as pairs; the pointer holds until the next call.
EMSCRIPTEN_KEEPALIVE const double* zolt_tones() {
    tones.clear();
    for (const sim::SpeakerEvent& e : sim::speakerHistory()) {
        tones.push_back(static_cast<double>(e.time));
        tones.push_back(e.sounding ? static_cast<double>(e.divisor == 0 ? 65536 : e.divisor) : -1);
    }
    return tones.data();
}
// The sixteen CGA colours as r, g, b bytes.
EMSCRIPTEN_KEEPALIVE const std::uint8_t* zolt_palette() {
    static std::uint8_t rgb[48];
    for (int i = 0; i < 16; ++i) {
        rgb[3 * i] = static_cast<std::uint8_t>(platform::kCga[i].r);
        rgb[3 * i + 1] = static_cast<std::uint8_t>(platform::kCga[i].g);
        rgb[3 * i + 2] = static_cast<std::uint8_t>(platform::kCga[i].b);
    }
    return rgb;
}

EMSCRIPTEN_KEEPALIVE int zolt_tone_count() { return static_cast<int>(sim::speakerHistory().size()); }

}  // extern "C"
