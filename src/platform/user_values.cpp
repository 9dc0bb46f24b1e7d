#include "platform/user_values.h"

#include <cstdint>
#include <cstdlib>
#include <string>

namespace platform::values {

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// The digits from `i` on; false when there is none.
bool digits(std::string_view text, std::size_t& i) {
    const std::size_t start = i;
    while (i < text.size() && isDigit(text[i])) ++i;
    return i > start;
}

// Whether `text` is DIGITS or, with `fraction`, DIGITS.DIGITS.
bool wellFormed(std::string_view text, bool fraction) {
    std::size_t i = 0;
    if (!digits(text, i)) return false;
    if (fraction && i < text.size() && text[i] == '.' && !(++i, digits(text, i))) return false;
    return i == text.size();
}

}  // namespace

std::optional<std::uint64_t> whole(std::string_view text, std::uint64_t min, std::uint64_t max) {
    if (!wellFormed(text, false)) return std::nullopt;
    std::uint64_t v = 0;
    for (const char c : text) {
        const auto d = static_cast<std::uint64_t>(c - '0');
        if (v > (UINT64_MAX - d) / 10) return std::nullopt;
        v = v * 10 + d;
    }
    if (v < min || v > max) return std::nullopt;
    return v;
}

std::optional<double> seconds(std::string_view text, double max) {
    if (!wellFormed(text, true)) return std::nullopt;
    // strtod reads all of a well-formed text, correctly rounded.
    const double v = std::strtod(std::string(text).c_str(), nullptr);
    if (v > max) return std::nullopt;
    // A text just above a whole `max` rounds to it: the range is the text's.
    if (v == max && max == static_cast<double>(static_cast<std::uint64_t>(max))) {
        const std::size_t point = text.find('.');
        const auto units = whole(text.substr(0, point), 0, UINT64_MAX);
        if (point != std::string_view::npos && units && *units == static_cast<std::uint64_t>(max) &&
            text.find_first_not_of('0', point + 1) != std::string_view::npos)
            return std::nullopt;
    }
    return v;
}

}  // namespace platform::values
