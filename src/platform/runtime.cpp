// The language runtime's share of the platform: the random generator, number
// formatting, upper-casing and the command line.
#include <atomic>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/pc_model.h"
#include "platform/platform.h"
#include "platform/utf8.h"

namespace platform {
namespace {

// One generator for every flow. Each draw claims its own step of a counter
// with one atomic add, so a handler that draws in the middle of a draw on the
// main flow never tears or repeats the state. A machine whose flows take
// turns on one thread needs no locked add, which costs more than the rest of
// a draw.
std::atomic<std::uint64_t> randomState{0x2545F4914F6CDD1DULL};
std::atomic<bool> oneThread{false};

std::uint64_t nextRandom64() {
    constexpr std::uint64_t kGamma = 0x9E3779B97F4A7C15ULL;
    std::uint64_t z;
    if (oneThread.load(std::memory_order_relaxed)) {
        z = randomState.load(std::memory_order_relaxed) + kGamma;
        randomState.store(z, std::memory_order_relaxed);
    } else {
        z = randomState.fetch_add(kGamma, std::memory_order_relaxed) + kGamma;
    }
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
}

std::vector<std::string> arguments;  // [0] is the program name

// The argument in code page 866 when every character of it has a place there.
std::string argumentAsCp866(const std::string& raw) {
    std::string out;
    for (std::size_t i = 0; i < raw.size();) {
        char32_t u = 0;
        const std::size_t n = decodeUtf8(raw, i, u);
        const int c = n ? machine::unicodeToCp866(u) : -1;
        if (c < 0) return raw;
        out.push_back(static_cast<char>(c));
        i += n;
    }
    return out;
}

}  // namespace

void machine::seedRandom(std::uint64_t seed) { randomState.store(seed, std::memory_order_relaxed); }
void machine::setOneThread(bool one) { oneThread.store(one, std::memory_order_relaxed); }

std::uint16_t random(std::uint16_t n) {
    if (n == 0) return 0;
    // A power of two (the scheduler's draws) needs neither division: the
    // same values as below, at a draw every few nanoseconds.
    if ((n & (n - 1)) == 0) {
        std::uint64_t x;
        do x = nextRandom64();
        while (x > UINT64_MAX - n);
        return static_cast<std::uint16_t>(x & (n - 1));
    }
    // Rejection keeps every value equally likely (no modulo bias).
    const std::uint64_t limit = UINT64_MAX - UINT64_MAX % n;
    std::uint64_t x;
    do x = nextRandom64();
    while (x >= limit);
    return static_cast<std::uint16_t>(x % n);
}

String intToText(std::int32_t value) {
    char buf[16];
    const int n = std::snprintf(buf, sizeof buf, "%ld", static_cast<long>(value));
    return String(std::string_view(buf, static_cast<std::size_t>(n)));
}

String realToText(long double value, int width, int decimals) {
    char buf[64];
    int n = std::snprintf(buf, sizeof buf, "%*.*Lf", width, decimals, value);
    if (n < 0) n = 0;
    if (n > static_cast<int>(sizeof buf) - 1) n = sizeof buf - 1;
    return String(std::string_view(buf, static_cast<std::size_t>(n)));
}

std::uint8_t upCase(std::uint8_t c) { return c >= 'a' && c <= 'z' ? static_cast<std::uint8_t>(c - 32) : c; }

void machine::setCommandLine(int argc, const char* const* argv) {
    arguments.clear();
    for (int i = 0; i < argc; ++i) arguments.emplace_back(argv[i] ? argv[i] : "");
}

std::string machine::rawArgument(int n) {
    return n >= 0 && n < static_cast<int>(arguments.size()) ? arguments[n] : std::string();
}

int paramCount() { return arguments.empty() ? 0 : static_cast<int>(arguments.size()) - 1; }

String paramStr(int n) {
    if (n < 0 || n >= static_cast<int>(arguments.size())) return String();
    return String(argumentAsCp866(arguments[n]));
}

}  // namespace platform
