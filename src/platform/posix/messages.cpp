/*
 * Turns message bytes into text for the terminal's character set, with control characters spelled
 * out. A message may hold two encodings: the program's own bytes, which go through UTF-8 and then
 * iconv if the locale needs it, and a command line argument at its end, which is already in the
 * locale's encoding. terminalText finds the border and treats each part in its own way. Nothing is
 * kept between calls.
 */
#include "platform/posix/messages.h"

#include <cerrno>
#include <cstring>
#include <iconv.h>
#include <strings.h>

#include "platform/machine.h"

namespace posix {
namespace {

// Expects a byte below 0x20 or 0x7F: 0x1B gives ^[ (0x1B + 0x40 = 0x5B), while 0x7F needs its own
// case as the sum would leave ASCII.
void caret(std::string& out, unsigned char c) {
    out += '^';
    out += c == 0x7F ? '?' : static_cast<char>(c + 0x40);
}

void hexByte(std::string& out, unsigned char c) {
    static const char digits[] = "0123456789ABCDEF";
    out += "\\x";
    out += digits[c >> 4];
    out += digits[c & 15];
}

// Length of the valid UTF-8 sequence at s[i], or 0.
std::size_t utf8Length(std::string_view s, std::size_t i, char32_t& u) {
    const auto b = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
    const unsigned char c = b(i);
    if (c < 0x80) {
        u = c;
        return 1;
    }
    // Continuation bytes, 0xC0, 0xC1 and anything from 0xF5 up cannot begin a sequence and give 0.
    const std::size_t n = c >= 0xF0 && c < 0xF5 ? 4 : c >= 0xE0 && c < 0xF0 ? 3 : c >= 0xC2 && c < 0xE0 ? 2 : 0;
    if (n == 0 || i + n > s.size()) return 0;
    // Keeps the payload bits of the lead byte: the mask is 0x1F, 0x0F or 0x07 for n = 2, 3 or 4.
    u = c & (0x7F >> n);
    for (std::size_t k = 1; k < n; ++k) {
        if ((b(i + k) & 0xC0) != 0x80) return 0;
        u = (u << 6) | (b(i + k) & 0x3F);
    }
    // Refuses overlong forms, surrogates and values past U+10FFFF; E0 80 80, for one, decodes to 0
    // and fails here.
    if ((n == 3 && u < 0x800) || (n == 4 && (u < 0x10000 || u > 0x10FFFF)) || (u >= 0xD800 && u <= 0xDFFF))
        return 0;
    return n;
}

std::string fromUtf8(const std::string& text, const char* codeset) {
    const std::string target = std::string(codeset) + "//TRANSLIT";
    iconv_t cd = iconv_open(target.c_str(), "UTF-8");
    // With no converter, each character outside ASCII becomes one '?': its lead byte writes it and
    // its continuation bytes are dropped.
    if (cd == reinterpret_cast<iconv_t>(-1)) {
        std::string ascii;
        for (unsigned char c : text)
            if (c < 0x80) ascii += static_cast<char>(c);
            else if ((c & 0xC0) != 0x80) ascii += '?';
        return ascii;
    }
    std::string out;
    char* in = const_cast<char*>(text.data());
    std::size_t inLeft = text.size();
    char buf[256];
    while (inLeft > 0) {
        char* o = buf;
        std::size_t oLeft = sizeof buf;
        const std::size_t r = iconv(cd, &in, &inLeft, &o, &oLeft);
        out.append(buf, static_cast<std::size_t>(o - buf));
        // E2BIG only means buf is full, and the next round goes on from where iconv left `in`. On
        // other errors at least one byte is skipped, so the loop ends.
        if (r == static_cast<std::size_t>(-1) && errno != E2BIG) {
            // Skip one character that has no form in the target.
            out += '?';
            char32_t u;
            const std::size_t n = utf8Length(std::string_view(in, inLeft), 0, u);
            const std::size_t skip = n ? n : 1;
            in += skip;
            inLeft -= skip;
        }
    }
    char* o = buf;
    std::size_t oLeft = sizeof buf;
    // Writes the closing shift sequence that stateful encodings need.
    iconv(cd, nullptr, nullptr, &o, &oLeft);
    out.append(buf, static_cast<std::size_t>(o - buf));
    iconv_close(cd);
    return out;
}

}  // namespace

std::string localeText(const std::string& utf8, const char* codeset) {
    return isUtf8Codeset(codeset) ? utf8 : fromUtf8(utf8, codeset);
}

bool isUtf8Codeset(const char* codeset) {
    return codeset && (strcasecmp(codeset, "UTF-8") == 0 || strcasecmp(codeset, "UTF8") == 0);
}

std::string visibleText(std::string_view bytes, bool utf8Locale) {
    std::string out;
    for (std::size_t i = 0; i < bytes.size();) {
        const auto c = static_cast<unsigned char>(bytes[i]);
        if (c < 0x20 || c == 0x7F) {
            caret(out, c);
            ++i;
            continue;
        }
        if (!utf8Locale || c < 0x80) {
            out += static_cast<char>(c);
            ++i;
            continue;
        }
        char32_t u = 0;
        const std::size_t n = utf8Length(bytes, i, u);
        // U+0080 to U+009F are control characters too, so C2 9B comes out as \xC2\x9B. An invalid
        // byte is shown alone and decoding resumes at the next one.
        if (n == 0 || (u >= 0x80 && u < 0xA0)) {
            for (std::size_t k = 0; k < (n ? n : 1); ++k) hexByte(out, static_cast<unsigned char>(bytes[i + k]));
            i += n ? n : 1;
            continue;
        }
        out.append(bytes.substr(i, n));
        i += n;
    }
    return out;
}

std::string terminalText(std::string_view message, std::string_view rawArgument, const char* codeset) {
    const bool utf8 = isUtf8Codeset(codeset);
    // Where a raw argument begins: the earliest tail of the message that the
    // argument starts with. An argument of plain ASCII reads the same either
    // way and needs no search.
    std::size_t rawFrom = message.size();
    bool rawNeeded = false;
    for (unsigned char c : rawArgument) rawNeeded |= c >= 0x80;
    // The argument may be cut short by the message's end: message "No \xE9t" with argument
    // "\xE9t\xE9" matches at p = 3. Without a match the whole message counts as program text.
    if (rawNeeded)
        for (std::size_t p = 0; p < message.size(); ++p)
            if (rawArgument.substr(0, message.size() - p) == message.substr(p)) {
                rawFrom = p;
                break;
            }

    std::string text;
    for (std::size_t i = 0; i < rawFrom; ++i) {
        const auto c = static_cast<unsigned char>(message[i]);
        if (c < 0x20 || c == 0x7F)
            caret(text, c);
        else
            platform::machine::appendUtf8(text, c, true);
    }
    // Must come before the tail is added, which is already in the locale's encoding and would be
    // garbled by a conversion.
    if (!utf8) text = fromUtf8(text, codeset);
    text += visibleText(message.substr(rawFrom), utf8);
    return text;
}

}  // namespace posix
