/*
 * Takes control sequences out of raw terminal input by editing the string in place. takeAnswers
 * and takeSignalKeys walk it with nextCsi, cutting out what they recognise and stepping past the
 * rest, so the other bytes keep their order. Neither touches a sequence whose final byte has not
 * come; unfinishedCsi returns such a tail.
 */
#include "platform/posix/replies.h"

#include <csignal>
#include <cstdint>
#include <vector>

namespace posix {
namespace {

// A control sequence ESC [ params final, found at `start`.
struct Csi {
    std::size_t start, end;  // end: one past the final byte
    std::string params;
    char final;
};

bool nextCsi(const std::string& s, std::size_t from, Csi& out) {
    for (std::size_t i = s.find('\x1b', from); i != std::string::npos; i = s.find('\x1b', i + 1)) {
        if (i + 1 >= s.size() || s[i + 1] != '[') continue;
        std::size_t j = i + 2;
        while (j < s.size() && static_cast<unsigned char>(s[j]) >= 0x20 && static_cast<unsigned char>(s[j]) <= 0x3F)
            ++j;
        if (j >= s.size()) return false;  // unfinished
        const auto f = static_cast<unsigned char>(s[j]);
        // Resuming just after this ESC lets a new ESC that broke the sequence off be found next.
        if (f < 0x40 || f > 0x7E) continue;
        out = {i, j + 1, s.substr(i + 2, j - i - 2), static_cast<char>(f)};
        return true;
    }
    return false;
}

// Splits "a:b:c;d:e" into fields of sub-fields; empty sub-fields are 0.
std::vector<std::vector<std::uint32_t>> fields(const std::string& p) {
    std::vector<std::vector<std::uint32_t>> out(1, std::vector<std::uint32_t>(1, 0));
    for (char c : p) {
        if (c == ';')
            out.push_back({0});
        else if (c == ':')
            out.back().push_back(0);
        else if (c >= '0' && c <= '9')
            out.back().back() = out.back().back() * 10 + static_cast<std::uint32_t>(c - '0');
        else
            return {};
        // Checked after each digit, so the product above stays below 12 million and cannot wrap; a
        // larger number voids the whole list.
        if (out.back().back() > 0x10FFFF) return {};
    }
    return out;
}

int signalFor(std::uint32_t key) {
    switch (key) {
        case 'c': case 'C': return SIGINT;
        case 'z': case 'Z': return SIGTSTP;
        case '\\': return SIGQUIT;
        default: return 0;
    }
}

}  // namespace

void takeAnswers(std::string& input, QueryAnswers& answers) {
    Csi c;
    std::size_t from = 0;
    while (nextCsi(input, from, c)) {
        const bool answer = !c.params.empty() && c.params[0] == '?' && (c.final == 'u' || c.final == 'c');
        if (!answer) {
            from = c.end;
            continue;
        }
        (c.final == 'u' ? answers.flags : answers.attributes) = true;
        input.erase(c.start, c.end - c.start);
        // The bytes after the cut have moved down to c.start; c.end would skip some of them.
        from = c.start;
    }
}

int takeSignalKeys(std::string& input) {
    int result = 0;
    Csi c;
    std::size_t from = 0;
    while (nextCsi(input, from, c)) {
        from = c.end;
        if (c.final != 'u' || c.params.empty() || c.params[0] < '0' || c.params[0] > '9') continue;
        const auto f = fields(c.params);
        if (f.size() < 2) continue;
        // The field is 1 plus the modifier bits: 5 gives 4, Ctrl; 69 gives 68, Ctrl with Caps
        // Lock, which the mask below reduces to 4. Empty or 0 means none and must not wrap.
        const std::uint32_t mods = f[1][0] ? f[1][0] - 1 : 0;
        const std::uint32_t event = f[1].size() > 1 ? f[1][1] : 1;
        // Ctrl alone (Caps Lock and Num Lock aside): Shift, Alt or Super make another key.
        if ((mods & 0x3F) != 0x04) continue;
        int sig = signalFor(f[0][0]);
        // For 1089::99;5u the key 1089 matches nothing, but the base-layout 99 is 'c' and gives
        // SIGINT.
        if (!sig && f[0].size() > 2) sig = signalFor(f[0][2]);
        if (!sig) continue;
        // Releases (event 3) and later matches set no signal but are still removed.
        if (!result && event != 3) result = sig;
        input.erase(c.start, c.end - c.start);
        from = c.start;
    }
    return result;
}

std::string unfinishedCsi(const std::string& input) {
    const auto esc = input.rfind('\x1b');
    if (esc == std::string::npos || esc + 1 >= input.size() || input[esc + 1] != '[') return {};
    // Longer than any key event: not one, leave it to the decoder.
    if (input.size() - esc > 64) return {};
    for (std::size_t i = esc + 2; i < input.size(); ++i) {
        const auto c = static_cast<unsigned char>(input[i]);
        // A final byte also ends up here: the sequence is complete, with nothing to hold.
        if (c < 0x30 || c > 0x3F) return {};
    }
    return input.substr(esc);
}

}  // namespace posix
