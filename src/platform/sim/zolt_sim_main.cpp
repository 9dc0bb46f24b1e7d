// zolt-sim: the program on the virtual-time PC, driven from the command line.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>
#include <vector>

#include "control/program.h"
#include "platform/machine.h"
#include "platform/record/outputs.h"
#include "platform/sim/sim.h"

namespace {

// Goes to stderr after an error, with exit code 2, and to stdout for --help, with 0.
const char* const kUsage =
    "usage: zolt-sim [options] -- ARG...\n"
    "  --seed N        seed of the random generator (default 1)\n"
    "  --key T:NAME    at virtual second T the key NAME goes down, 0.05 s later up\n"
    "                  NAME: Esc, 0-9, A-Z, or 0xNN for a raw make code\n"
    "  --scan T:0xNN   one raw byte at port 60h at virtual second T\n"
    "  --input TEXT    what the user types at a start-up wait\n"
    "  --at T          print the screen at virtual second T (repeatable)\n"
    "  --until T       stop the run at virtual second T if still running\n"
    "                  (default 86400: one virtual day)\n"
    "  --attrs         with each screen, also print its attributes\n"
    "  --sound         print every tone change: time, on/off, Hz\n"
    "  --trace FILE    write the run as a trace for a trace viewer (JSON)\n"
    "  --chart         print a chart of the whole run: who ran when, the buffers\n"
    "  --stats         print the run's figures per worker and per buffer\n";

// Being noreturn, it lets makeCode end without a return value and lets the parsers use their
// result right after the check.
[[noreturn]] void usageError(const std::string& what) {
    std::fprintf(stderr, "zolt-sim: %s\n%s", what.c_str(), kUsage);
    std::exit(2);
}

double parseSeconds(const std::string& text, const char* option) {
    char* end = nullptr;
    const double v = std::strtod(text.c_str(), &end);
    // The negated test also refuses NaN, which strtod accepts and which fails every comparison;
    // infinity falls to the upper bound. An empty text needs its own test, since strtod then
    // leaves end on the terminating zero.
    if (text.empty() || *end != '\0' || !(v >= 0) || v > 1e9)
        usageError(std::string("bad time for ") + option + ": '" + text + "'");
    return v;
}

int parseByte(const std::string& text, const char* option) {
    char* end = nullptr;
    const long v = std::strtol(text.c_str(), &end, 16);
    // strtol in base 16 would also take a bare 1E, a sign or leading spaces, so the prefix is
    // checked on the text itself. 0x1E gives 30; 0x100 gives 256 and is refused.
    if (text.size() < 3 || text.compare(0, 2, "0x") != 0 || *end != '\0' || v < 0 || v > 255)
        usageError(std::string("bad byte for ") + option + ": '" + text + "'");
    return static_cast<int>(v);
}

// Scan code set 1 make codes by key name.
int makeCode(const std::string& name) {
    // The digit keys' codes run on from 02h in this order: '1' is at place 0 and gives 02h, '0' is
    // at place 9 and gives 0Bh.
    static const char* const kRow1 = "1234567890";
    // Indexed by the letter's place in the alphabet, since the codes follow the keyboard's rows
    // instead: Q is entry 16 and gives 10h.
    static const int kLetters[26] = {0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17, 0x24, 0x25, 0x26, 0x32,
                                     0x31, 0x18, 0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C};
    if (name == "Esc" || name == "esc" || name == "ESC") return 0x01;
    if (name.size() == 1) {
        const char c = name[0];
        if (const char* p = std::strchr(kRow1, c); p && c) return 0x02 + static_cast<int>(p - kRow1);
        if (c >= 'A' && c <= 'Z') return kLetters[c - 'A'];
        if (c >= 'a' && c <= 'z') return kLetters[c - 'a'];
    }
    if (name.size() > 2 && name.compare(0, 2, "0x") == 0) return parseByte(name, "--key");
    usageError("unknown key name '" + name + "'");
}

std::pair<std::string, std::string> splitAt(const std::string& value, const char* option) {
    // Only the first colon splits. An empty side passes here and is refused by the parser that
    // gets it: ":Esc" fails in parseSeconds.
    const auto colon = value.find(':');
    if (colon == std::string::npos) usageError(std::string(option) + " takes T:VALUE");
    return {value.substr(0, colon), value.substr(colon + 1)};
}

void printScreen(const std::string& label, bool attrs) {
    using namespace platform::machine;
    // One snapshot serves both passes, so the characters and the attributes belong to the same
    // moment.
    const PageSnapshot page = snapshotPage();
    std::string out = "--- t=" + label + "\n";
    for (int row = 1; row <= 25; ++row) {
        for (int column = 1; column <= 80; ++column) appendUtf8(out, cellChar(page, column, row), true);
        out += '\n';
    }
    if (attrs) {
        static const char* const kHex = "0123456789abcdef";
        for (int row = 1; row <= 25; ++row) {
            for (int column = 1; column <= 80; ++column) {
                const std::uint8_t a = cellAttr(page, column, row);
                // Two hex digits a cell, high half first, so a row is 160 digits long: attribute
                // 1Eh prints as 1e.
                out += kHex[a >> 4];
                out += kHex[a & 15];
            }
            out += '\n';
        }
    }
    std::fwrite(out.data(), 1, out.size(), stdout);
}

}  // namespace

int main(int argc, char** argv) {
    sim::Options options;
    options.until = sim::fromSeconds(86400);
    bool attrs = false, sound = false;
    record::Outputs outputs;
    // The two lists stay in step, one entry each per --at. The screen's heading repeats the time
    // as typed, so --at 1.50 prints t=1.50.
    std::vector<std::string> atLabels;
    std::vector<double> atTimes;
    int i = 1;
    for (; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--") {
            ++i;
            break;
        }
        // Moves i onto the value, so the loop's own step then goes past it. Whatever follows is
        // taken, even a word that starts with dashes.
        const auto value = [&]() -> std::string {
            if (i + 1 >= argc) usageError(arg + " needs a value");
            return argv[++i];
        };
        if (arg == "--seed") {
            const std::string v = value();
            char* end = nullptr;
            options.seed = std::strtoull(v.c_str(), &end, 10);
            // Without the empty test an empty seed would pass as 0; 12x stops at the x and is
            // refused.
            if (v.empty() || *end) usageError("bad seed '" + v + "'");
        } else if (arg == "--key") {
            const auto [t, name] = splitAt(value(), "--key");
            sim::pressKey(options, parseSeconds(t, "--key"), static_cast<std::uint8_t>(makeCode(name)));
        } else if (arg == "--scan") {
            const auto [t, byte] = splitAt(value(), "--scan");
            options.scanBytes.push_back(
                {sim::fromSeconds(parseSeconds(t, "--scan")), static_cast<std::uint8_t>(parseByte(byte, "--scan"))});
        } else if (arg == "--input") {
            options.input = value();
        } else if (arg == "--at") {
            const std::string t = value();
            atLabels.push_back(t);
            atTimes.push_back(parseSeconds(t, "--at"));
        } else if (arg == "--until") {
            options.until = sim::fromSeconds(parseSeconds(value(), "--until"));
        } else if (arg == "--attrs") {
            attrs = true;
        } else if (arg == "--sound") {
            sound = true;
        } else if (arg == "--trace") {
            outputs.tracePath = value();
        } else if (arg == "--chart") {
            outputs.chart = true;
        } else if (arg == "--stats") {
            outputs.stats = true;
        } else if (arg == "-h" || arg == "--help") {
            std::fputs(kUsage, stdout);
            return 0;
        } else {
            usageError("unknown option '" + arg + "'");
        }
    }
    // Finds words only after a --, as the loop above refuses any other word it does not know.
    for (; i < argc; ++i) options.args.emplace_back(argv[i]);
    for (std::size_t k = 0; k < atTimes.size(); ++k) {
        const std::string label = atLabels[k];
        // Made after all options are read, so --attrs counts for every --at wherever it stands.
        // The label is captured by copy, because the loop's own is gone once its turn ends.
        options.probes.push_back({sim::fromSeconds(atTimes[k]), [label, attrs] { printScreen(label, attrs); }});
    }
    options.onStdout = [](const std::string& bytes) {
        // Line ends stay line ends; every other byte shows as its glyph.
        std::string text;
        for (char c : bytes) {
            if (c == '\n') text += '\n';
            else platform::machine::appendUtf8(text, static_cast<std::uint8_t>(c));
        }
        std::fwrite(text.data(), 1, text.size(), stdout);
    };

    std::string error;
    // Opened before the run, so a failure here returns 2 before anything is simulated.
    if (!outputs.open(error)) {
        std::fprintf(stderr, "zolt-sim: %s\n", error.c_str());
        return 2;
    }
    // Set just before the run and cleared right after it, because the recorder may change only
    // while no flow of the machine runs.
    platform::record::recorder = outputs.recorder();
    const sim::Outcome outcome = sim::run(options, [] { zolt::runProgram(); });
    platform::record::recorder = nullptr;
    if (sound) {
        for (const sim::SpeakerEvent& e : outcome.sound) {
            if (e.sounding)
                std::printf("%.4f on %.2f Hz\n", sim::toSeconds(e.time), e.hz());
            else
                std::printf("%.4f off\n", sim::toSeconds(e.time));
        }
    }
    std::string text;
    // The text is printed even when this fails; the error and exit code 2 then follow and take the
    // place of the program's own exit code.
    const bool written = outputs.finish(platform::record::now(), text, error);
    std::fwrite(text.data(), 1, text.size(), stdout);
    if (!outcome.stderrText.empty()) std::fputs(outcome.stderrText.c_str(), stderr);
    if (!written) {
        std::fprintf(stderr, "zolt-sim: %s\n", error.c_str());
        return 2;
    }
    if (outcome.exited) {
        std::printf("exit %d\n", outcome.exitCode);
        return outcome.exitCode;
    }
    // Reached when the run stopped before the program ended, as by --until; the exit code is then
    // 3.
    std::printf("running at t=%.4f\n", sim::toSeconds(outcome.endTime));
    return 3;
}
