/*
 * Maps what a terminal sends for a key to the PC key's code, with 0 for no key throughout. There
 * is one lookup for each form of input: characters, control bytes, final bytes and numbers. The
 * numeric lookups fall through to the table of functional codes from 57344 up, and codeKey also to
 * the US and Russian layouts. Nothing here keeps state, so the lookups can be called in any order.
 */
#include "machines/terminal/term/key_tables.h"

#include <array>

namespace terminal::term::keys {

namespace {

constexpr int kUp = byEvent("ArrowUp"), kDown = byEvent("ArrowDown");
constexpr int kLeft = byEvent("ArrowLeft"), kRight = byEvent("ArrowRight");
constexpr int kHome = byEvent("Home"), kEnd = byEvent("End"), kInsert = byEvent("Insert");
constexpr int kDelete = byEvent("Delete"), kPageUp = byEvent("PageUp"), kPageDown = byEvent("PageDown");
constexpr int kKeypad5 = byEvent("Numpad5"), kKeypadEnter = byEvent("NumpadEnter");
constexpr int kKeypadSlash = byEvent("NumpadDivide"), kKeypadStar = byEvent("NumpadMultiply");
constexpr int kKeypadMinus = byEvent("NumpadSubtract"), kKeypadPlus = byEvent("NumpadAdd");
constexpr int kKeypadDot = byEvent("NumpadDecimal");
constexpr int kKeypadEquals = 0x59;  // keypad =, a key the page never sends
constexpr int kMenu = byEvent("ContextMenu");
constexpr int kF11 = byEvent("F11"), kF12 = byEvent("F12");

// The keypad's digit keys 0-9 with Num Lock on.
constexpr int kKeypadDigits[10] = {byEvent("Numpad0"), byEvent("Numpad1"), byEvent("Numpad2"), byEvent("Numpad3"),
                                   byEvent("Numpad4"), byEvent("Numpad5"), byEvent("Numpad6"), byEvent("Numpad7"),
                                   byEvent("Numpad8"), byEvent("Numpad9")};

// The ЙЦУКЕН letters а..я by alphabet position, as the US characters of the
// keys they sit on.
constexpr char kRussianLetters[] = "f,dult;pbqrkvyjghcnea[wxio]sm'.z";
// 32 letters and the closing zero: a letter lost or added would shift the keys of those after it.
static_assert(sizeof kRussianLetters == 33);

constexpr char32_t kNumeroSign = 0x2116;  // № on the key of 3

// Final bytes: the key, and whether CSI 1;mods with this final is that key
// too. CSI R is a cursor position report, the rest of the keypad comes
// after SS3 alone.
struct Final {
    int key = 0;
    bool afterCsi = false;
};

// Built at compile time and indexed by the byte itself; bytes not set here keep key 0. Entries
// given without a second value leave afterCsi false, so they count after SS3 alone.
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
    f['j'] = {kKeypadStar};
    f['k'] = {kKeypadPlus};
    f['l'] = {kKeypadDot};  // , as .
    f['m'] = {kKeypadMinus};
    f['n'] = {kKeypadDot};
    f['o'] = {kKeypadSlash};
    f['X'] = {kKeypadEquals};
    f['I'] = {kTab};
    // The digits run from 'p' to 'y': 'u' is 'p' + 5, the key of keypad 5.
    for (int d = 0; d < 10; ++d) f['p' + d] = {kKeypadDigits[d]};
    return f;
}();

// Kitty's codes of the keys that have no character.
int kittyFunctionalKey(int code) {
    // These ten codes follow the digits in order: 57404 - 57399 = 5 gives keypad 5.
    if (code >= 57399 && code <= 57408) return kKeypadDigits[code - 57399];
    switch (code) {
    case 57358: return byEvent("CapsLock");
    case 57359: return byEvent("ScrollLock");
    case 57360: return byEvent("NumLock");
    case 57361: return kPrintScreen;
    case 57362: return kPause;
    case 57363: return kMenu;
    case 57409: return kKeypadDot;
    case 57410: return kKeypadSlash;
    case 57411: return kKeypadStar;
    case 57412: return kKeypadMinus;
    case 57413: return kKeypadPlus;
    case 57414: return kKeypadEnter;
    case 57415: return kKeypadEquals;
    case 57416: return kKeypadDot;  // keypad separator
    // A key has the same code whatever Num Lock says, so these return the digit keys and the dot.
    case 57417: return kKeypadDigits[4];  // keypad arrows and the rest, Num Lock off
    case 57418: return kKeypadDigits[6];
    case 57419: return kKeypadDigits[8];
    case 57420: return kKeypadDigits[2];
    case 57421: return kKeypadDigits[9];
    case 57422: return kKeypadDigits[3];
    case 57423: return kKeypadDigits[7];
    case 57424: return kKeypadDigits[1];
    case 57425: return kKeypadDigits[0];
    case 57426: return kKeypadDot;
    case 57427: return kKeypad5;
    case 57441: return byEvent("ShiftLeft");
    case 57442: return byEvent("ControlLeft");
    case 57443: return byEvent("AltLeft");
    case 57444: return byEvent("MetaLeft");
    case 57447: return byEvent("ShiftRight");
    case 57448: return byEvent("ControlRight");
    case 57449: return byEvent("AltRight");
    case 57450: return byEvent("MetaRight");
    case 57453: return byEvent("AltRight");  // AltGr
    default: return 0;
    }
}

}  // namespace

int russianPunctuationKey(char32_t c) {
    switch (c) {
    case '"': return asciiKey('2');
    case ';': return asciiKey('4');
    case ':': return asciiKey('6');
    case '?': return asciiKey('7');
    case '.': case ',': return asciiKey('/');
    case '/': return asciiKey('\\');
    default: return 0;
    }
}

// Capitals and small letters are two runs of 32 in the same order, so one table serves both: Ж
// (0416h) and ж (0436h) both give index 6, the key of ';'. Ё and ё lie outside the runs and are
// tested apart.
int russianLetterKey(char32_t c) {
    if (c >= 0x0410 && c <= 0x042F) return asciiKey(kRussianLetters[c - 0x0410]);
    if (c >= 0x0430 && c <= 0x044F) return asciiKey(kRussianLetters[c - 0x0430]);
    if (c == 0x0401 || c == 0x0451) return asciiKey('`');  // Ё ё
    return 0;
}

int russianLayoutKey(char32_t c) { return c == kNumeroSign ? asciiKey('3') : russianLetterKey(c); }

int controlByteKey(std::uint8_t b) {
    switch (b) {
    case 0x00: return kSpace;  // Ctrl+Space
    case 0x08: case 0x7F: return kBackspace;
    case 0x09: return kTab;
    case 0x0A: case 0x0D: return kEnter;
    // Adding 40h gives the character typed with Ctrl: 03h becomes 43h, the key of C. The cases
    // above come first, so 08h is Backspace and not Ctrl+H. 1Bh must be handled by the caller, as
    // it would come out as the key of '['.
    default: return b < 0x20 ? asciiKey(b + 0x40) : 0;  // Ctrl+A .. Ctrl+Z, Ctrl+\ .. Ctrl+_
    }
}

int finalByteKey(std::uint8_t final, bool afterCsi) {
    // The table ends at 7Fh; a higher byte would read past it.
    if (final >= kFinals.size()) return 0;
    const Final& f = kFinals[final];
    // After SS3 each entry counts; after CSI 'R' gives 0, while after SS3 it is F3.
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
    // The numbers have gaps, so F1 to F10 take two runs: 15 gives kF1 + 4, F5, and 17 gives kF1 +
    // 5, F6. F11 and F12 are named because their codes do not follow F10's.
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
    // Tested before the layouts because these codes lie in Unicode's private use area and stand
    // for no character.
    if (code >= 57344) return kittyFunctionalKey(code);
    if (code >= 0x20 && code < 0x7F) return asciiKey(static_cast<char32_t>(code));
    // Zero and negative codes are no key. A Russian letter is found by its own code: 1087 (043Fh,
    // п) gives index 15, the key of G.
    return code > 0 ? russianLayoutKey(static_cast<char32_t>(code)) : 0;
}

}  // namespace terminal::term::keys
