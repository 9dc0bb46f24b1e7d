#include "machines/terminal/term/key_tables.h"

#include <array>

namespace terminal::term::keys {

namespace {

constexpr int kUp = kExtended | 0x48, kDown = kExtended | 0x50, kLeft = kExtended | 0x4B, kRight = kExtended | 0x4D;
constexpr int kHome = kExtended | 0x47, kEnd = kExtended | 0x4F, kInsert = kExtended | 0x52;
constexpr int kDelete = kExtended | 0x53, kPageUp = kExtended | 0x49, kPageDown = kExtended | 0x51;
constexpr int kKeypad5 = 0x4C, kKeypadEnter = kExtended | 0x1C, kKeypadSlash = kExtended | 0x35;
constexpr int kMenu = kExtended | 0x5D;
constexpr int kF11 = 0x57, kF12 = 0x58;

// The keypad's digit keys 0-9 with Num Lock on.
constexpr int kKeypadDigits[10] = {0x52, 0x4F, 0x50, 0x51, 0x4B, 0x4C, 0x4D, 0x47, 0x48, 0x49};

// The ЙЦУКЕН letters а..я by alphabet position, as the keys they sit on.
constexpr std::uint8_t kRussianLetters[32] = {
    0x21, 0x33, 0x20, 0x16, 0x26, 0x14, 0x27, 0x19,  // а б в г д е ж з
    0x30, 0x10, 0x13, 0x25, 0x2F, 0x15, 0x24, 0x22,  // и й к л м н о п
    0x23, 0x2E, 0x31, 0x12, 0x1E, 0x1A, 0x11, 0x2D,  // р с т у ф х ц ч
    0x17, 0x18, 0x1B, 0x1F, 0x32, 0x28, 0x34, 0x2C,  // ш щ ъ ы ь э ю я
};

constexpr char32_t kNumeroSign = 0x2116;  // № on the key of 3

// Final bytes: the key, and whether CSI 1;mods with this final is that key
// too. CSI R is a cursor position report, the rest of the keypad comes
// after SS3 alone.
struct Final {
    int key = 0;
    bool afterCsi = false;
};

constexpr std::array<Final, 128> kFinals = [] {
    std::array<Final, 128> f{};
    for (const char c : {'A', 'a'}) f[c] = {kUp, true};
    for (const char c : {'B', 'b'}) f[c] = {kDown, true};
    for (const char c : {'C', 'c'}) f[c] = {kRight, true};
    for (const char c : {'D', 'd'}) f[c] = {kLeft, true};
    f['H'] = {kHome, true};
    f['F'] = {kEnd, true};
    f['E'] = {kKeypad5, true};
    f['P'] = {kF1, true};
    f['Q'] = {kF1 + 1, true};
    f['R'] = {kF1 + 2, false};
    f['S'] = {kF1 + 3, true};
    // The keypad in application mode.
    f['M'] = {kKeypadEnter};
    f['j'] = {0x37};  // *
    f['k'] = {0x4E};  // +
    f['l'] = {0x53};  // , as .
    f['m'] = {0x4A};  // -
    f['n'] = {0x53};  // .
    f['o'] = {kKeypadSlash};
    f['X'] = {0x59};  // =
    f['I'] = {kTab};
    for (int d = 0; d < 10; ++d) f['p' + d] = {kKeypadDigits[d]};
    return f;
}();

// Kitty's codes of the keys that have no character.
int kittyFunctionalKey(int code) {
    if (code >= 57399 && code <= 57408) return kKeypadDigits[code - 57399];
    switch (code) {
    case 57358: return 0x3A;  // Caps Lock
    case 57359: return 0x46;  // Scroll Lock
    case 57360: return 0x45;  // Num Lock
    case 57361: return kPrintScreen;
    case 57362: return kPause;
    case 57363: return kMenu;
    case 57409: return 0x53;  // keypad .
    case 57410: return kKeypadSlash;
    case 57411: return 0x37;  // keypad *
    case 57412: return 0x4A;  // keypad -
    case 57413: return 0x4E;  // keypad +
    case 57414: return kKeypadEnter;
    case 57415: return 0x59;  // keypad =
    case 57416: return 0x53;  // keypad separator
    case 57417: return 0x4B;  // keypad arrows and the rest, Num Lock off
    case 57418: return 0x4D;
    case 57419: return 0x48;
    case 57420: return 0x50;
    case 57421: return 0x49;
    case 57422: return 0x51;
    case 57423: return 0x47;
    case 57424: return 0x4F;
    case 57425: return 0x52;
    case 57426: return 0x53;
    case 57427: return kKeypad5;
    case 57441: return 0x2A;  // left Shift
    case 57442: return 0x1D;  // left Ctrl
    case 57443: return 0x38;  // left Alt
    case 57444: return kExtended | 0x5B;  // left Super
    case 57447: return 0x36;  // right Shift
    case 57448: return kExtended | 0x1D;  // right Ctrl
    case 57449: return kExtended | 0x38;  // right Alt
    case 57450: return kExtended | 0x5C;  // right Super
    case 57453: return kExtended | 0x38;  // AltGr
    default: return 0;
    }
}

}  // namespace

int russianPunctuationKey(char32_t c) {
    switch (c) {
    case '"': return 0x03;
    case ';': return 0x05;
    case ':': return 0x07;
    case '?': return 0x08;
    case '.': case ',': return 0x35;
    case '/': return 0x2B;
    default: return 0;
    }
}

int russianLetterKey(char32_t c) {
    if (c >= 0x0410 && c <= 0x042F) return kRussianLetters[c - 0x0410];
    if (c >= 0x0430 && c <= 0x044F) return kRussianLetters[c - 0x0430];
    if (c == 0x0401 || c == 0x0451) return 0x29;  // Ё ё
    return 0;
}

int russianLayoutKey(char32_t c) { return c == kNumeroSign ? asciiKey('3') : russianLetterKey(c); }

int controlByteKey(std::uint8_t b) {
    switch (b) {
    case 0x00: return kSpace;  // Ctrl+Space
    case 0x08: case 0x7F: return kBackspace;
    case 0x09: return kTab;
    case 0x0A: case 0x0D: return kEnter;
    default: return b < 0x20 ? asciiKey(b + 0x40) : 0;  // Ctrl+A .. Ctrl+Z, Ctrl+\ .. Ctrl+_
    }
}

int finalByteKey(std::uint8_t final, bool afterCsi) {
    if (final >= kFinals.size()) return 0;
    const Final& f = kFinals[final];
    return !afterCsi || f.afterCsi ? f.key : 0;
}

int tildeKey(int n) {
    switch (n) {
    case 1: case 7: return kHome;
    case 2: return kInsert;
    case 3: return kDelete;
    case 4: case 8: return kEnd;
    case 5: return kPageUp;
    case 6: return kPageDown;
    case 11: case 12: case 13: case 14: case 15: return kF1 + n - 11;
    case 17: case 18: case 19: case 20: case 21: return kF1 + 5 + n - 17;
    case 23: return kF11;
    case 24: return kF12;
    case 29: return kMenu;
    default: return n >= 57344 ? kittyFunctionalKey(n) : 0;
    }
}

int codeKey(int code) {
    switch (code) {
    case 27: return kEsc;
    case 13: return kEnter;
    case 9: return kTab;
    case 8:
    case 127: return kBackspace;
    default: break;
    }
    if (code >= 57344) return kittyFunctionalKey(code);
    if (code >= 0x20 && code < 0x7F) return asciiKey(static_cast<char32_t>(code));
    return code > 0 ? russianLayoutKey(static_cast<char32_t>(code)) : 0;
}

}  // namespace terminal::term::keys
