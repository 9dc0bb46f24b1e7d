/*
 * Turns start-up messages and reports into bytes the user's locale can show. A message is handled
 * in two parts, split where the raw argument begins: the front goes from code page 866 through
 * UTF-8 to the locale's encoding, the tail is only made visible. Both entry points share one
 * converter, which is skipped when the locale is UTF-8 already.
 */
#include "machines/terminal/messages.h"

#include <cerrno>
#include <cstring>
#include <iconv.h>

#include "platform/pc_model.h"
#include "platform/utf8.h"
#include "platform/visible_text.h"

namespace terminal {
namespace {

std::string fromUtf8(const std::string& text, const char* codeset) {
    const std::string target = std::string(codeset) + "//TRANSLIT";
    iconv_t cd = iconv_open(target.c_str(), "UTF-8");
    if (cd == reinterpret_cast<iconv_t>(-1)) {
        std::string ascii;
        // Without a converter ASCII is kept and each other character gives one '?': of the two
        // bytes of é, C3h adds the mark and A9h, a continuation byte, adds nothing.
        for (unsigned char c : text)
            if (c < 0x80) ascii += static_cast<char>(c);
            else if (!platform::isUtf8Continuation(c)) ascii += '?';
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
        // E2BIG only means that buf is full: iconv has moved in and inLeft on, so the next round
        // carries on from there.
        if (r == static_cast<std::size_t>(-1) && errno != E2BIG) {
            // Skip one character that has no form in the target.
            out += '?';
            char32_t u;
            const std::size_t n = platform::decodeUtf8(std::string_view(in, inLeft), 0, u);
            // At least one byte is skipped even when nothing decodes, or the loop would never end.
            const std::size_t skip = n ? n : 1;
            in += skip;
            inLeft -= skip;
        }
    }
    char* o = buf;
    std::size_t oLeft = sizeof buf;
    // A call without input writes what a stateful encoding needs to return to its initial state.
    iconv(cd, nullptr, nullptr, &o, &oLeft);
    out.append(buf, static_cast<std::size_t>(o - buf));
    iconv_close(cd);
    return out;
}

}  // namespace

std::string localeText(const std::string& utf8, const char* codeset) {
    return platform::isUtf8Codeset(codeset) ? utf8 : fromUtf8(utf8, codeset);
}

std::string terminalText(std::string_view message, std::string_view rawArgument, const char* codeset) {
    const bool utf8 = platform::isUtf8Codeset(codeset);
    const std::size_t rawFrom = platform::rawArgumentStart(message, rawArgument);
    std::string text;
    for (std::size_t i = 0; i < rawFrom; ++i) {
        const auto c = static_cast<unsigned char>(message[i]);
        if (c < 0x20 || c == 0x7F)
            text += platform::visibleText(message.substr(i, 1), true);
        else
            platform::machine::appendUtf8(text, c, true);
    }
    // Converted before the tail is added, as the tail is already in the user's own bytes.
    if (!utf8) text = fromUtf8(text, codeset);
    text += platform::visibleText(message.substr(rawFrom), utf8);
    return text;
}

}  // namespace terminal
