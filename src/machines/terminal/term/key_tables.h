// The key decoder's tables: the PC key that a character, a control byte, the
// final byte of a cursor or keypad sequence, a CSI n ~ number or a kitty key
// code stands for.
#pragma once

#include <cstdint>

#include "platform/scan_codes.h"

namespace terminal::term::keys {

// A key: its set 1 make code, kExtended for the E0h-prefixed ones, or one of
// the two keys with longer codes. 0 is no key.
inline constexpr int kExtended = 0x100;
inline constexpr int kPrintScreen = 0x200;
inline constexpr int kPause = 0x201;

inline constexpr int kEsc = platform::scan::kEsc;
inline constexpr int kBackspace = platform::scan::kBackspace;
inline constexpr int kTab = platform::scan::kTab;
inline constexpr int kEnter = platform::scan::kEnter;
inline constexpr int kSpace = platform::scan::kSpace;
inline constexpr int kKeyC = platform::scan::usKey('c');
inline constexpr int kKeyZ = platform::scan::usKey('z');
inline constexpr int kKeyBackslash = platform::scan::usKey('\\');
inline constexpr int kF1 = 0x3B;

// The key of a character typed on the US layout (shifted ones on their own
// key); 0 for none.
constexpr int asciiKey(char32_t c) { return platform::scan::usKey(c); }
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
