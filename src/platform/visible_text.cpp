#include "platform/visible_text.h"

#include <langinfo.h>
#include <strings.h>

namespace platform {
namespace {

void caret(std::string& out, unsigned char c) {
    out += '^';
    // ESC, 1Bh, plus 40h is 5Bh, '['. DEL would give BFh, outside ASCII, so it has its own case.
    out += c == 0x7F ? '?' : static_cast<char>(c + 0x40);
}

void hexBytes(std::string& out, std::string_view bytes) {
    static const char digits[] = "0123456789ABCDEF";
    for (const char ch : bytes) {
        const auto c = static_cast<unsigned char>(ch);
        out += "\\x";
        out += digits[c >> 4];
        out += digits[c & 15];
    }
}

bool isC1(char32_t u) { return u >= 0x80 && u < 0xA0; }

}  // namespace

std::string visibleText(std::string_view bytes, bool utf8Locale) {
    std::string out;
    for (std::size_t i = 0; i < bytes.size();) {
        const auto c = static_cast<unsigned char>(bytes[i]);
        if (c < 0x20 || c == 0x7F) {
            caret(out, c);
            ++i;
            continue;
        }
        char32_t u = 0;
        const std::size_t n = decodeUtf8(bytes, i, u);
        // An undecodable byte makes a piece of one, so the loop moves on even when n is 0.
        const std::string_view piece = bytes.substr(i, n ? n : 1);
        i += piece.size();
        // A terminal may read UTF-8 whatever the locale says: an encoded C1
        // control is one in every locale. Outside UTF-8 every byte 80h-9Fh is
        // one too, and a character holding such a byte goes whole.
        bool control = n != 0 && isC1(u);
        // The pair D0 90, a Cyrillic letter in UTF-8, holds 90h and so comes out as \xD0\x90 here.
        if (!utf8Locale)
            for (const char b : piece) control |= isC1(static_cast<unsigned char>(b));
        if (control || (utf8Locale && n == 0))
            hexBytes(out, piece);
        else
            out.append(piece);
    }
    return out;
}

std::string visibleValue(std::string_view value, bool utf8) {
    if (value.size() <= kShownBytes) return visibleText(value, utf8);
    std::size_t cut = kShownBytes;
    while (cut > 0 && isUtf8Continuation(static_cast<unsigned char>(value[cut]))) --cut;  // a whole character
    return visibleText(value.substr(0, cut), utf8) + "...";
}

std::string quoted(std::string_view value) { return "'" + visibleValue(value, true) + "'"; }

std::string shownValue(const std::string& value) { return visibleValue(value, utf8Locale()); }

bool isUtf8Codeset(const char* codeset) {
    return codeset && (strcasecmp(codeset, "UTF-8") == 0 || strcasecmp(codeset, "UTF8") == 0);
}

bool utf8Locale() { return isUtf8Codeset(nl_langinfo(CODESET)); }

// A tail matches when the argument starts with it, so an argument cut short is still found: if
// only its first 5 bytes end a 20-byte message, the result is 15.
std::size_t rawArgumentStart(std::string_view message, std::string_view rawArgument) {
    // An argument of plain ASCII reads the same either way and needs no search.
    bool raw = false;
    for (const char c : rawArgument) raw |= static_cast<unsigned char>(c) >= 0x80;
    if (raw)
        for (std::size_t p = 0; p < message.size(); ++p)
            if (rawArgument.substr(0, message.size() - p) == message.substr(p)) return p;
    return message.size();
}

}  // namespace platform
