// A seed of its own for each student: FNV-1a 64 over the bytes of the id (a
// challenge's or a question set's, or "questions" for the generated ones),
// a line feed and the student's name as given (UTF-8). Stated so that a
// teacher can work out any student's seed by hand.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/utf8.h"

namespace teaching {

// A student's name or id: 1 to this many characters of UTF-8, no controls.
inline constexpr std::size_t kLongestStudent = 100;

constexpr bool isStudentName(std::string_view name) {
    std::size_t characters = 0;
    for (std::size_t i = 0; i < name.size(); ++characters) {
        char32_t c = 0;
        const std::size_t n = platform::decodeUtf8(name, i, c);
        if (n == 0 || c < 0x20 || c == 0x7F) return false;
        i += n;
    }
    return characters >= 1 && characters <= kLongestStudent;
}

constexpr std::uint64_t studentSeed(std::string_view id, std::string_view student) {
    std::uint64_t h = 0xCBF29CE484222325ull;
    const auto add = [&h](unsigned char c) { h = (h ^ c) * 0x100000001B3ull; };
    for (char c : id) add(static_cast<unsigned char>(c));
    add('\n');
    for (char c : student) add(static_cast<unsigned char>(c));
    return h;
}

}  // namespace teaching
