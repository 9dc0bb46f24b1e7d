#include "platform/posix/term/keys.h"

namespace term {

namespace {

// A key: its set 1 make code, kExtended for the E0h-prefixed ones, or one of
// the two keys with longer codes. 0 is no key.
constexpr int kExtended = 0x100;
constexpr int kPrintScreen = 0x200;
constexpr int kPause = 0x201;

constexpr int kEsc = 0x01, kBackspace = 0x0E, kTab = 0x0F, kEnter = 0x1C, kSpace = 0x39;
constexpr int kKeyC = 0x2E, kKeyZ = 0x2C, kKeyBackslash = 0x2B;
constexpr int kUp = kExtended | 0x48, kDown = kExtended | 0x50, kLeft = kExtended | 0x4B, kRight = kExtended | 0x4D;
constexpr int kHome = kExtended | 0x47, kEnd = kExtended | 0x4F, kInsert = kExtended | 0x52;
constexpr int kDelete = kExtended | 0x53, kPageUp = kExtended | 0x49, kPageDown = kExtended | 0x51;
constexpr int kKeypad5 = 0x4C, kMenu = kExtended | 0x5D;
constexpr int kF1 = 0x3B, kF11 = 0x57, kF12 = 0x58;

// Printable ASCII on the US layout, shifted characters on their own key.
constexpr int asciiKey(char32_t c) {
    if (c >= 'a' && c <= 'z') c -= 'a' - 'A';
    switch (c) {
    case '1': case '!': return 0x02;
    case '2': case '@': return 0x03;
    case '3': case '#': return 0x04;
    case '4': case '$': return 0x05;
    case '5': case '%': return 0x06;
    case '6': case '^': return 0x07;
    case '7': case '&': return 0x08;
    case '8': case '*': return 0x09;
    case '9': case '(': return 0x0A;
    case '0': case ')': return 0x0B;
    case '-': case '_': return 0x0C;
    case '=': case '+': return 0x0D;
    case 'Q': return 0x10;
    case 'W': return 0x11;
    case 'E': return 0x12;
    case 'R': return 0x13;
    case 'T': return 0x14;
    case 'Y': return 0x15;
    case 'U': return 0x16;
    case 'I': return 0x17;
    case 'O': return 0x18;
    case 'P': return 0x19;
    case '[': case '{': return 0x1A;
    case ']': case '}': return 0x1B;
    case 'A': return 0x1E;
    case 'S': return 0x1F;
    case 'D': return 0x20;
    case 'F': return 0x21;
    case 'G': return 0x22;
    case 'H': return 0x23;
    case 'J': return 0x24;
    case 'K': return 0x25;
    case 'L': return 0x26;
    case ';': case ':': return 0x27;
    case '\'': case '"': return 0x28;
    case '`': case '~': return 0x29;
    case '\\': case '|': return 0x2B;
    case 'Z': return 0x2C;
    case 'X': return 0x2D;
    case 'C': return 0x2E;
    case 'V': return 0x2F;
    case 'B': return 0x30;
    case 'N': return 0x31;
    case 'M': return 0x32;
    case ',': case '<': return 0x33;
    case '.': case '>': return 0x34;
    case '/': case '?': return 0x35;
    case ' ': return kSpace;
    default: return 0;
    }
}

// The characters that the Russian layout puts on other keys than the US one.
constexpr int russianPunctuationKey(char32_t c) {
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

// The ЙЦУКЕН letters а..я by alphabet position, as the keys they sit on.
constexpr std::uint8_t kRussianLetters[32] = {
    0x21, 0x33, 0x20, 0x16, 0x26, 0x14, 0x27, 0x19,  // а б в г д е ж з
    0x30, 0x10, 0x13, 0x25, 0x2F, 0x15, 0x24, 0x22,  // и й к л м н о п
    0x23, 0x2E, 0x31, 0x12, 0x1E, 0x1A, 0x11, 0x2D,  // р с т у ф х ц ч
    0x17, 0x18, 0x1B, 0x1F, 0x32, 0x28, 0x34, 0x2C,  // ш щ ъ ы ь э ю я
};

constexpr int russianLetterKey(char32_t c) {
    if (c >= 0x0410 && c <= 0x042F) return kRussianLetters[c - 0x0410];
    if (c >= 0x0430 && c <= 0x044F) return kRussianLetters[c - 0x0430];
    if (c == 0x0401 || c == 0x0451) return 0x29;  // Ё ё
    return 0;
}

constexpr bool isLatinLetter(char32_t c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// Kitty's codes of the keys that have no character.
int kittyFunctionalKey(int code) {
    if (code >= 57399 && code <= 57408) {  // keypad 0-9
        static constexpr std::uint8_t digits[10] = {0x52, 0x4F, 0x50, 0x51, 0x4B, 0x4C, 0x4D, 0x47, 0x48, 0x49};
        return digits[code - 57399];
    }
    switch (code) {
    case 57358: return 0x3A;  // Caps Lock
    case 57359: return 0x46;  // Scroll Lock
    case 57360: return 0x45;  // Num Lock
    case 57361: return kPrintScreen;
    case 57362: return kPause;
    case 57363: return kMenu;
    case 57409: return 0x53;  // keypad .
    case 57410: return kExtended | 0x35;  // keypad /
    case 57411: return 0x37;  // keypad *
    case 57412: return 0x4A;  // keypad -
    case 57413: return 0x4E;  // keypad +
    case 57414: return kExtended | 0x1C;  // keypad Enter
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

// A key as kitty (or xterm's modifyOtherKeys) numbers it: the Unicode code of
// its unshifted character on the current layout, or a functional code.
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
    if (code == 0x2116) return 0x04;  // №
    return code > 0 ? russianLetterKey(static_cast<char32_t>(code)) : 0;
}

// CSI n ~ (vt220 and kitty numbering).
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

// The letter keys A-Z as the control bytes 01h-1Ah reach them.
constexpr std::uint8_t kLetterKeys[26] = {
    0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17, 0x24, 0x25, 0x26, 0x32,
    0x31, 0x18, 0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C,
};

void emit(int key, bool make, std::vector<std::uint8_t>& scan) {
    if (key == kPrintScreen) {
        if (make)
            scan.insert(scan.end(), {0xE0, 0x2A, 0xE0, 0x37});
        else
            scan.insert(scan.end(), {0xE0, 0xB7, 0xE0, 0xAA});
        return;
    }
    if (key == kPause) {  // make only: the key has no break code
        if (make) scan.insert(scan.end(), {0xE1, 0x1D, 0x45, 0xE1, 0x9D, 0xC5});
        return;
    }
    if (key & kExtended) scan.push_back(0xE0);
    scan.push_back(static_cast<std::uint8_t>((key & 0x7F) | (make ? 0 : 0x80)));
}

unsigned signalOf(int key) {
    switch (key) {
    case kKeyC: return kCtrlC;
    case kKeyZ: return kCtrlZ;
    case kKeyBackslash: return kCtrlBackslash;
    default: return 0;
    }
}

// A modifier field is 1 + the bits of the modifiers held, Ctrl being 4; no
// field, or one below 1, is none held.
constexpr bool ctrlHeld(int mods) { return mods >= 1 && ((mods - 1) & 4) != 0; }

// Parameters of a CSI sequence: up to four, each with up to three
// colon-separated parts; -1 where a part is empty or absent.
struct Params {
    static constexpr int kCount = 4;
    static constexpr int kParts = 3;
    int v[kCount][kParts];
    int count = 0;
    int get(int i, int part, int otherwise) const {
        return i < count && v[i][part] >= 0 ? v[i][part] : otherwise;
    }
};

}  // namespace

void KeyDecoder::key(int code, int event, bool reported, std::vector<std::uint8_t>& scan) {
    if (code == 0) return;
    if (reported && kitty_) {
        emit(code, event != 3, scan);
    } else if (event != 3) {
        emit(code, true, scan);
        emit(code, false, scan);
    }
}

void KeyDecoder::character(char32_t c, std::vector<std::uint8_t>& scan) {
    int code = 0;
    if (c < 0x80) {
        if (isLatinLetter(c)) russian_ = false;
        if (russian_) code = russianPunctuationKey(c);
        if (code == 0) code = asciiKey(c);
    } else if (c == 0x2116) {
        code = 0x04;
    } else {
        code = russianLetterKey(c);
        if (code != 0) russian_ = true;
    }
    key(code, 1, false, scan);
}

void KeyDecoder::ground(std::uint8_t b, std::vector<std::uint8_t>& scan) {
    if (b == 0x1B) {
        state_ = State::Escape;
        return;
    }
    if (b >= 0x80) {
        if (b >= 0xC2 && b <= 0xDF) {
            utf8_ = b & 0x1F;
            utf8Need_ = 1;
            utf8Min_ = 0x80;
        } else if (b >= 0xE0 && b <= 0xEF) {
            utf8_ = b & 0x0F;
            utf8Need_ = 2;
            utf8Min_ = 0x800;
        } else if (b >= 0xF0 && b <= 0xF4) {
            utf8_ = b & 0x07;
            utf8Need_ = 3;
            utf8Min_ = 0x10000;
        } else {
            return;  // a stray continuation byte or no UTF-8 at all
        }
        state_ = State::Utf8;
        return;
    }
    if (b >= 0x20 && b < 0x7F) {
        character(b, scan);
        return;
    }
    // Control bytes: the keys that send them.
    int code;
    switch (b) {
    case 0x00: code = kSpace; break;
    case 0x08: case 0x7F: code = kBackspace; break;
    case 0x09: code = kTab; break;
    case 0x0A: case 0x0D: code = kEnter; break;
    case 0x1C: code = kKeyBackslash; break;
    case 0x1D: code = 0x1B; break;  // Ctrl+]
    case 0x1E: code = 0x07; break;  // Ctrl+^
    case 0x1F: code = 0x0C; break;  // Ctrl+_
    default: code = kLetterKeys[b - 1]; break;
    }
    if (b == 0x03 || b == 0x1A || b == 0x1C) signals_ |= signalOf(code);
    key(code, 1, false, scan);
}

void KeyDecoder::feed(const std::uint8_t* data, std::size_t size, std::vector<std::uint8_t>& scan) {
    for (std::size_t i = 0; i < size; ++i) {
        const std::uint8_t b = data[i];
        switch (state_) {
        case State::Ground:
            ground(b, scan);
            break;
        case State::Escape:
            escape(b, scan);
            break;
        case State::Csi:
            if (b >= 0x40 && b <= 0x7E) {
                state_ = State::Ground;
                dispatchCsi(b, scan);
            } else if (b >= 0x20 && b <= 0x3F) {
                if (seqLen_ == kMaxSequence)
                    state_ = State::CsiSkip;
                else
                    seq_[seqLen_++] = b;
            } else {
                state_ = State::Ground;  // broken off: drop it, the byte starts afresh
                ground(b, scan);
            }
            break;
        case State::CsiSkip:
            if (b >= 0x40 && b <= 0x7E) {
                state_ = State::Ground;
            } else if (b < 0x20 || b > 0x7E) {
                state_ = State::Ground;
                ground(b, scan);
            }
            break;
        case State::Ss3:
            if (b >= 0x40 && b <= 0x7E) {
                state_ = State::Ground;
                dispatchSs3(b, scan);
            } else if ((b >= '0' && b <= '9') || b == ';') {
                // Old xterms put modifiers here; they are ignored.
                if (seqLen_ == kMaxSequence)
                    state_ = State::CsiSkip;
                else
                    seq_[seqLen_++] = b;
            } else {
                state_ = State::Ground;
                ground(b, scan);
            }
            break;
        case State::LinuxFunction:
            state_ = State::Ground;
            if (b >= 'A' && b <= 'E')
                key(kF1 + (b - 'A'), 1, false, scan);
            else if (b < 0x40 || b > 0x7E)
                ground(b, scan);
            break;
        case State::Mouse:
            if (--mouseLeft_ == 0) state_ = State::Ground;
            break;
        case State::ControlString:
            if (b == 0x1B) {
                state_ = State::ControlStringEscape;
            } else if (b == 0x07 && stringIntroducer_ == ']') {
                state_ = State::Ground;  // xterm's end of an OSC
            } else if (b == 0x18 || b == 0x1A) {
                state_ = State::Ground;  // CAN and SUB break it off, and are the keys they are
                ground(b, scan);
            } else {
                stringBody_ = true;
            }
            break;
        case State::ControlStringEscape:
            // ST ends the string; any other Esc ends it too and begins what follows.
            state_ = b == '\\' ? State::Ground : State::Escape;
            if (b != '\\' && b != 0x1B) escape(b, scan);
            break;
        case State::Utf8:
            if ((b & 0xC0) != 0x80) {
                state_ = State::Ground;  // broken UTF-8: drop what came so far
                ground(b, scan);
                break;
            }
            utf8_ = (utf8_ << 6) | (b & 0x3F);
            if (--utf8Need_ == 0) {
                state_ = State::Ground;
                if (utf8_ >= utf8Min_ && utf8_ <= 0x10FFFF && !(utf8_ >= 0xD800 && utf8_ <= 0xDFFF))
                    character(utf8_, scan);
            }
            break;
        }
    }
}

void KeyDecoder::escape(std::uint8_t b, std::vector<std::uint8_t>& scan) {
    switch (b) {
    case '[':
        state_ = State::Csi;
        seqLen_ = 0;
        break;
    case 'O':
        state_ = State::Ss3;
        seqLen_ = 0;
        break;
    case 0x1B:
        key(kEsc, 1, false, scan);  // Esc pressed twice; the second may still begin a sequence
        break;
    case ']': case 'P': case '_': case '^': case 'X':  // OSC, DCS, APC, PM, SOS
        state_ = State::ControlString;
        stringIntroducer_ = b;
        stringBody_ = false;
        break;
    default:
        state_ = State::Ground;  // Alt+key acts as the key
        ground(b, scan);
        break;
    }
}

void KeyDecoder::dispatchSs3(std::uint8_t final, std::vector<std::uint8_t>& scan) {
    int code = 0;
    switch (final) {
    case 'A': case 'a': code = kUp; break;
    case 'B': case 'b': code = kDown; break;
    case 'C': case 'c': code = kRight; break;
    case 'D': case 'd': code = kLeft; break;
    case 'H': code = kHome; break;
    case 'F': code = kEnd; break;
    case 'E': code = kKeypad5; break;
    case 'P': case 'Q': case 'R': case 'S': code = kF1 + (final - 'P'); break;
    // The keypad in application mode.
    case 'M': code = kExtended | 0x1C; break;
    case 'j': code = 0x37; break;
    case 'k': code = 0x4E; break;
    case 'l': case 'n': code = 0x53; break;
    case 'm': code = 0x4A; break;
    case 'o': code = kExtended | 0x35; break;
    case 'X': code = 0x59; break;
    case 'I': code = kTab; break;
    default:
        if (final >= 'p' && final <= 'y') {
            static constexpr std::uint8_t digits[10] = {0x52, 0x4F, 0x50, 0x51, 0x4B, 0x4C, 0x4D, 0x47, 0x48, 0x49};
            code = digits[final - 'p'];
        }
        break;
    }
    key(code, 1, false, scan);
}

void KeyDecoder::dispatchCsi(std::uint8_t final, std::vector<std::uint8_t>& scan) {
    std::size_t i = 0;
    std::uint8_t marker = 0;
    if (seqLen_ > 0 && seq_[0] >= 0x3C) marker = seq_[i++];
    Params p;
    for (auto& param : p.v)
        for (int& part : param) part = -1;
    bool intermediate = false;
    int part = 0;
    if (i < seqLen_) p.count = 1;
    for (; i < seqLen_; ++i) {
        const std::uint8_t b = seq_[i];
        if (b >= '0' && b <= '9') {
            if (p.count <= Params::kCount && part < Params::kParts) {
                int& v = p.v[p.count - 1][part];
                v = v < 0 ? 0 : v;
                if (v < 10000000) v = v * 10 + (b - '0');
            }
        } else if (b == ':') {
            ++part;
        } else if (b == ';') {
            ++p.count;
            part = 0;
        } else if (b <= 0x2F) {
            intermediate = true;
        } else {
            return;  // a private marker out of place
        }
    }
    if (p.count > Params::kCount) p.count = Params::kCount;

    if (marker == '?') {
        if (final == 'u') replies_.keyboardFlags = p.get(0, 0, 0);
        if (final == 'c') replies_.deviceAttributes = true;
        return;
    }
    if (marker != 0 || intermediate) return;  // other answers and mouse reports

    const int event = p.get(1, 1, 1);
    switch (final) {
    case 'u':  // CSI code[:shifted[:base]] [; mods[:event]] [; text] u
        kittyKey(p.get(0, 0, 0), p.get(0, 2, 0), p.get(1, 0, 1), event, scan);
        return;
    case 'A': case 'B': case 'C': case 'D': case 'H': case 'F': case 'E': case 'P': case 'Q': case 'S':
    case 'a': case 'b': case 'c': case 'd': {
        if (p.get(0, 0, 1) != 1) return;
        int code;
        switch (final) {
        case 'A': case 'a': code = kUp; break;
        case 'B': case 'b': code = kDown; break;
        case 'C': case 'c': code = kRight; break;
        case 'D': case 'd': code = kLeft; break;
        case 'H': code = kHome; break;
        case 'F': code = kEnd; break;
        case 'E': code = kKeypad5; break;
        default: code = kF1 + (final == 'S' ? 3 : final - 'P'); break;
        }
        key(code, event, true, scan);
        return;
    }
    case 'Z':  // Shift+Tab
        key(kTab, event, true, scan);
        return;
    case '~': case '^': case '@': {
        const int n = p.get(0, 0, 0);
        if (n == 27 && p.count >= 3) {  // xterm's modifyOtherKeys: CSI 27;mods;code ~
            const int code = codeKey(p.get(2, 0, 0));
            if (ctrlHeld(p.get(1, 0, 1))) signals_ |= signalOf(code);
            key(code, 1, false, scan);
            return;
        }
        key(tildeKey(n), event, true, scan);  // also 200~ and 201~ around a paste: no key
        return;
    }
    case '[':
        if (p.count == 0) state_ = State::LinuxFunction;
        return;
    case 'M':
        if (p.count == 0) {  // X10 mouse report: three raw bytes follow
            state_ = State::Mouse;
            mouseLeft_ = 3;
        }
        return;
    default:
        return;  // cursor position reports (R), focus events (I, O) and the rest
    }
}

void KeyDecoder::kittyKey(int code, int base, int mods, int event, std::vector<std::uint8_t>& scan) {
    // The base-layout key gives the position; without it the key's own code.
    int k = base > 0 ? codeKey(base) : 0;
    if (k == 0) k = code > 0 ? codeKey(code) : 0;
    if (k == 0) return;
    if (event != 3 && code > 0) {
        if (code < 0x80 && isLatinLetter(static_cast<char32_t>(code))) russian_ = false;
        if (russianLetterKey(static_cast<char32_t>(code)) != 0) russian_ = true;
        if (ctrlHeld(mods)) signals_ |= signalOf(k);
    }
    key(k, event, true, scan);
}

bool KeyDecoder::pending() const {
    return state_ != State::Ground && !(state_ == State::ControlString && stringBody_);
}

void KeyDecoder::flush(std::vector<std::uint8_t>& scan) {
    const State was = state_;
    state_ = State::Ground;
    switch (was) {
    case State::Escape:
        key(kEsc, 1, false, scan);
        break;
    case State::Csi:
        if (seqLen_ == 0) character('[', scan);  // Alt+[
        break;
    case State::Ss3:
        if (seqLen_ == 0) character('O', scan);  // Alt+O
        break;
    case State::ControlString:
        if (stringBody_)
            state_ = was;  // a silence inside the string is no end of it
        else
            character(stringIntroducer_, scan);  // Alt+P, Alt+] and the like
        break;
    default:
        break;  // unfinished: dropped
    }
}

void KeyDecoder::setKittyProtocol(bool on) { kitty_ = on; }

Replies KeyDecoder::takeReplies() {
    const Replies r = replies_;
    replies_ = Replies{};
    return r;
}

unsigned KeyDecoder::takeSignalKeys() {
    const unsigned s = signals_;
    signals_ = 0;
    return s;
}

}  // namespace term
