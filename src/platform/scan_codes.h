// Scan code set 1 make codes of the PC keyboard's main block, by the
// characters its keys carry on the US layout: for the machines that turn a
// typed character or a key's name into a key (the terminal's key decoder,
// zolt-sim's --key).
#pragma once

#include <array>
#include <cstdint>

namespace platform::scan {

inline constexpr std::uint8_t kEsc = 0x01;
inline constexpr std::uint8_t kBackspace = 0x0E;
inline constexpr std::uint8_t kTab = 0x0F;
inline constexpr std::uint8_t kEnter = 0x1C;
inline constexpr std::uint8_t kSpace = 0x39;

namespace detail {

// A row of keys whose make codes follow one another, unshifted and shifted.
struct Row {
    std::uint8_t first;
    const char* plain;
    const char* shifted;
};

inline constexpr Row kUsRows[] = {
    {0x02, "1234567890-=", "!@#$%^&*()_+"},
    {0x10, "qwertyuiop[]", "QWERTYUIOP{}"},
    {0x1E, "asdfghjkl;'`", "ASDFGHJKL:\"~"},
    {0x2B, "\\zxcvbnm,./", "|ZXCVBNM<>?"},
};

inline constexpr std::array<std::uint8_t, 128> kUsKeys = [] {
    std::array<std::uint8_t, 128> keys{};
    for (const Row& row : kUsRows)
        for (int i = 0; row.plain[i] != '\0'; ++i) {
            keys[static_cast<unsigned char>(row.plain[i])] = static_cast<std::uint8_t>(row.first + i);
            keys[static_cast<unsigned char>(row.shifted[i])] = static_cast<std::uint8_t>(row.first + i);
        }
    keys[' '] = kSpace;
    return keys;
}();

}  // namespace detail

// The key that carries the printable ASCII character `c` on the US layout,
// shifted or not; 0 for any other character.
constexpr std::uint8_t usKey(char32_t c) { return c < detail::kUsKeys.size() ? detail::kUsKeys[c] : 0; }

}  // namespace platform::scan
