// The key decoder's tables: the PC key that a character, a control byte, the
// final byte of a cursor or keypad sequence, a CSI n ~ number or a kitty key
// code stands for.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/key_names.h"

namespace terminal::term::keys {

// A key: its set 1 make code, kExtended for the E0h-prefixed ones, or one of
// the two keys with longer codes. 0 is no key.
inline constexpr int kExtended = platform::keys::kExtended;
inline constexpr int kPrintScreen = 0x200;
inline constexpr int kPause = 0x201;

// A key by the name the browser gives it (KeyboardEvent.code).
consteval int byEvent(std::string_view event) {
    const int k = platform::keys::forEvent(event);
    if (k < 0) throw "no such key";  // not a constant: the build stops
    return k;
}

inline constexpr int kEsc = platform::keys::kEsc;
inline constexpr int kBackspace = platform::keys::kBackspace;
inline constexpr int kTab = platform::keys::kTab;
inline constexpr int kEnter = platform::keys::kEnter;
inline constexpr int kSpace = platform::keys::kSpace;
inline constexpr int kKeyC = byEvent("KeyC");
inline constexpr int kKeyZ = byEvent("KeyZ");
inline constexpr int kKeyBackslash = byEvent("Backslash");
inline constexpr int kF1 = byEvent("F1");

// The key of a character typed on the US layout (shifted ones on their own
// key); 0 for none.
constexpr int asciiKey(char32_t c) { return platform::keys::usKey(c); }
// The characters that the Russian layout puts on other keys than the US one;
// 0 for the others.
int russianPunctuationKey(char32_t c);
// The key of a letter of the Russian layout; 0 for any other character.
int russianLetterKey(char32_t c);
// The key of a character of the Russian layout beyond ASCII: its letters and
// the sign №. 0 for any other character.
int russianLayoutKey(char32_t c);

// The key that sends a control byte (00h-1Fh but 1Bh, and 7Fh).
int controlByteKey(std::uint8_t b);

// The key that a final byte names after SS3 (cursor keys, F1-F4, the keypad
// in application mode), or after CSI 1;mods when `afterCsi`; 0 for none.
int finalByteKey(std::uint8_t final, bool afterCsi);
// CSI n ~ (vt220 and kitty numbering).
int tildeKey(int n);
// A key as kitty (or xterm's modifyOtherKeys) numbers it: the Unicode code of
// its unshifted character on the current layout, or a functional code.
int codeKey(int code);

}  // namespace terminal::term::keys
