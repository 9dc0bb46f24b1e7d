// UTF-8 as every part of the program reads it: shortest form only, no
// surrogates, nothing above U+10FFFF. Standard library only, so that the
// logic's texts, the messages and the key decoder can all use it.
#pragma once

#include <cstddef>
#include <string_view>

namespace platform {

// The length of the sequence that `lead` begins: 1 for ASCII, 2 to 4, or 0
// for a byte that begins no valid sequence (a continuation byte, C0h, C1h,
// F5h and above).
constexpr std::size_t utf8SequenceLength(unsigned char lead) {
    if (lead < 0x80) return 1;
    if (lead >= 0xC2 && lead <= 0xDF) return 2;
    if (lead >= 0xE0 && lead <= 0xEF) return 3;
    if (lead >= 0xF0 && lead <= 0xF4) return 4;
    return 0;
}

constexpr bool isUtf8Continuation(unsigned char b) { return (b & 0xC0) == 0x80; }

// The characters of a text known to be valid UTF-8: its bytes that are no
// continuation bytes.
constexpr std::size_t utf8Characters(std::string_view s) {
    std::size_t n = 0;
    for (const char c : s) n += !isUtf8Continuation(static_cast<unsigned char>(c));
    return n;
}

// Length of the valid sequence at s[i], its character in `u`; 0 when there
// is none (a bad or cut-off sequence, an overlong form, a surrogate).
constexpr std::size_t decodeUtf8(std::string_view s, std::size_t i, char32_t& u) {
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
    const std::size_t n = utf8SequenceLength(byte(i));
    if (n == 0 || i + n > s.size()) return 0;
    char32_t v = n == 1 ? byte(i) : byte(i) & (0x7F >> n);
    for (std::size_t k = 1; k < n; ++k) {
        if (!isUtf8Continuation(byte(i + k))) return 0;
        v = (v << 6) | (byte(i + k) & 0x3F);
    }
    if ((n == 3 && v < 0x800) || (n == 4 && (v < 0x10000 || v > 0x10FFFF)) || (v >= 0xD800 && v <= 0xDFFF))
        return 0;
    u = v;
    return n;
}

}  // namespace platform
