// The language runtime's share of the platform: the random generator, number
// formatting, upper-casing and the command line.
#include <atomic>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/machine.h"
#include "platform/platform.h"

namespace platform {
namespace {

// One generator for every flow. Each draw claims its own step of a counter
// with one atomic add, so a handler that draws in the middle of a draw on the
// main flow never tears or repeats the state.
std::atomic<std::uint64_t> randomState{0x2545F4914F6CDD1DULL};

std::uint64_t nextRandom64() {
    std::uint64_t z = randomState.fetch_add(0x9E3779B97F4A7C15ULL, std::memory_order_relaxed) +
                      0x9E3779B97F4A7C15ULL;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
}

std::vector<std::string> arguments;  // [0] is the program name

// Decodes one UTF-8 sequence; returns its length, or 0 when it is not valid.
int decodeUtf8(const std::string& s, std::size_t i, char32_t& out) {
    const auto b = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
    const unsigned char c = b(i);
    if (c < 0x80) {
        out = c;
        return 1;
    }
    int n = c >= 0xF0 && c < 0xF5 ? 4 : c >= 0xE0 ? 3 : c >= 0xC2 && c < 0xE0 ? 2 : 0;
    if (n == 0 || i + n > s.size()) return 0;
    char32_t u = c & (0x7F >> n);
    for (int k = 1; k < n; ++k) {
        if ((b(i + k) & 0xC0) != 0x80) return 0;
        u = (u << 6) | (b(i + k) & 0x3F);
    }
    if ((n == 3 && u < 0x800) || (n == 4 && (u < 0x10000 || u > 0x10FFFF)) || (u >= 0xD800 && u <= 0xDFFF))
        return 0;
    out = u;
    return n;
}

// The argument in code page 866 when every character of it has a place there.
std::string argumentAsCp866(const std::string& raw) {
    std::string out;
    for (std::size_t i = 0; i < raw.size();) {
        char32_t u = 0;
        const int n = decodeUtf8(raw, i, u);
        const int c = n ? machine::unicodeToCp866(u) : -1;
        if (c < 0) return raw;
        out.push_back(static_cast<char>(c));
        i += n;
    }
    return out;
}

}  // namespace

void machine::seedRandom(std::uint64_t seed) { randomState.store(seed, std::memory_order_relaxed); }

std::uint16_t random(std::uint16_t n) {
    if (n == 0) return 0;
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
