// Column arithmetic for the text outputs, which are UTF-8 with one column per
// character, and JSON strings for the outputs written as JSON.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

#include "platform/utf8.h"

namespace record {

inline std::size_t columns(std::string_view s) { return platform::utf8Characters(s); }

inline std::string padRight(std::string s, std::size_t width) {
    for (std::size_t n = columns(s); n < width; ++n) s += ' ';
    return s;
}

inline std::string padLeft(const std::string& s, std::size_t width) {
    const std::size_t n = columns(s);
    return n >= width ? s : std::string(width - n, ' ') + s;
}

inline std::string fixed(double v, int decimals) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*f", decimals, v);
    return buf;
}

// `s` as a JSON string: quotes and backslashes escaped, control bytes as
// \u00XX, UTF-8 passed as it is.
inline void appendJsonString(std::string& out, std::string_view s) {
    out += '"';
    for (const char ch : s) {
        const auto c = static_cast<unsigned char>(ch);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += ch;
        } else if (c < 0x20) {
            static constexpr char kHex[] = "0123456789abcdef";
            const char esc[] = {'\\', 'u', '0', '0', kHex[c >> 4], kHex[c & 15]};
            out.append(esc, sizeof esc);
        } else {
            out += ch;
        }
    }
    out += '"';
}

}  // namespace record
