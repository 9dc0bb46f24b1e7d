// Code page 866 to UTF-8 for the screen and the messages.
#include "platform/cp866.h"

#include "platform/pc_model.h"

namespace platform::machine {
namespace {

// Writes one to three bytes, so `u` must stay below 0x10000. For example U+0416 takes the middle
// branch and becomes 0xD0 0x96.
void putUtf8(std::string& out, char32_t u) {
    if (u < 0x80) {
        out.push_back(static_cast<char>(u));
    } else if (u < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (u >> 6)));
        out.push_back(static_cast<char>(0x80 | (u & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xE0 | (u >> 12)));
        out.push_back(static_cast<char>(0x80 | ((u >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (u & 0x3F)));
    }
}

}  // namespace

char32_t cp866ToUnicode(std::uint8_t c) { return cp866::toUnicode(c); }

void appendUtf8(std::string& out, std::uint8_t c, bool forDisplay) {
    // For display the byte 0xFF, a no-break space in this code page, goes out as an ordinary
    // space; without `forDisplay` it keeps its own character.
    putUtf8(out, forDisplay && c == 0xFF ? U' ' : cp866::toUnicode(c));
}

int unicodeToCp866(char32_t u) { return cp866::fromUnicode(u); }

}  // namespace platform::machine
