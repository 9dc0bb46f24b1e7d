#include "machines/terminal/term/keys.h"

#include <string_view>

#include "machines/terminal/term/key_tables.h"
#include "platform/utf8.h"

namespace terminal::term {

namespace {

using namespace keys;

// Kitty's key events; 2 is a repeat.
constexpr int kPress = 1, kRelease = 3;

constexpr bool isLatinLetter(char32_t c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
constexpr bool isFinalByte(std::uint8_t b) { return b >= 0x40 && b <= 0x7E; }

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

// A modifier field is 1 + the bits of the modifiers held; no field, or one
// below 1, is none held.
constexpr int kShiftBit = 1, kAltBit = 2, kCtrlBit = 4;
constexpr int modifiersHeld(int field) { return field >= 1 ? field - 1 : 0; }
constexpr bool ctrlHeld(int field) { return (modifiersHeld(field) & kCtrlBit) != 0; }
static_assert(!ctrlHeld(0) && !ctrlHeld(1) && ctrlHeld(1 + kCtrlBit) && !ctrlHeld(1 + kShiftBit + kAltBit));

// The numbers of a CSI sequence: up to four fields separated by ';', each of
// up to three parts separated by ':'; -1 where a part is empty or absent. A
// key's sequences use them as
//   CSI code[:shifted[:base]] [; mods[:event]] [; text] u   (kitty)
//   CSI 1 [; mods[:event]] A, CSI n [; mods[:event]] ~      (legacy)
//   CSI 27 ; mods ; code ~                                  (modifyOtherKeys)
// and the terminal's answers CSI ? flags u and CSI ? ... c.
struct Params {
    static constexpr int kCount = 4;
    static constexpr int kParts = 3;
    int v[kCount][kParts];
    int count = 0;

    int get(int field, int part, int otherwise) const {
        return field < count && v[field][part] >= 0 ? v[field][part] : otherwise;
    }
    int first(int otherwise) const { return get(0, 0, otherwise); }  // code, n, 1 or flags
    int baseLayoutCode() const { return get(0, 2, 0); }
    int modifiers() const { return get(1, 0, 1); }
    int event() const { return get(1, 1, kPress); }
    int otherKeysCode() const { return get(2, 0, 0); }
};

// Reads the parameter bytes of a CSI sequence: an optional private marker
// (<, =, > or ?) and then digits, ':', ';' and intermediate bytes. False for
// a marker out of place.
bool parseParams(const std::uint8_t* bytes, std::size_t size, std::uint8_t& marker, bool& intermediate,
                 Params& p) {
    std::size_t i = 0;
    marker = size > 0 && bytes[0] >= 0x3C ? bytes[i++] : 0;
    for (auto& field : p.v)
        for (int& part : field) part = -1;
    intermediate = false;
    p.count = i < size ? 1 : 0;
    int part = 0;
    for (; i < size; ++i) {
        const std::uint8_t b = bytes[i];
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
            return false;
        }
    }
    if (p.count > Params::kCount) p.count = Params::kCount;
    return true;
}

}  // namespace

void KeyDecoder::key(int code, int event, bool reported, std::vector<std::uint8_t>& scan) {
    if (code == 0) return;
    if (reported && kitty_) {
        emit(code, event != kRelease, scan);
    } else if (event != kRelease) {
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
    } else {
        code = russianLayoutKey(c);
        if (russianLetterKey(c) != 0) russian_ = true;
    }
    key(code, kPress, false, scan);
}

void KeyDecoder::ground(std::uint8_t b, std::vector<std::uint8_t>& scan) {
    if (b == 0x1B) {
        state_ = State::Escape;
    } else if (b >= 0x80) {
        if (platform::utf8SequenceLength(b) == 0) return;  // a stray continuation byte or no UTF-8 at all
        seq_[0] = b;
        seqLen_ = 1;
        state_ = State::Utf8;
    } else if (b >= 0x20 && b < 0x7F) {
        character(b, scan);
    } else {
        const int code = controlByteKey(b);
        signals_ |= signalOf(code);
        key(code, kPress, false, scan);
    }
}

void KeyDecoder::feed(const std::uint8_t* data, std::size_t size, std::vector<std::uint8_t>& scan) {
    for (std::size_t i = 0; i < size; ++i) {
        const std::uint8_t b = data[i];
        switch (state_) {
        case State::Ground: ground(b, scan); break;
        case State::Escape: escape(b, scan); break;
        case State::Csi: csi(b, scan); break;
        case State::CsiSkip: csiSkip(b, scan); break;
        case State::Ss3: ss3(b, scan); break;
        case State::LinuxFunction: linuxFunction(b, scan); break;
        case State::Mouse:
            if (--mouseLeft_ == 0) state_ = State::Ground;
            break;
        case State::ControlString: controlString(b, scan); break;
        case State::ControlStringEscape:
            // ST ends the string; any other Esc ends it too and begins what follows.
            state_ = b == '\\' ? State::Ground : State::Escape;
            if (b != '\\' && b != 0x1B) escape(b, scan);
            break;
        case State::Utf8: utf8(b, scan); break;
        }
    }
}

// A sequence broken off by a byte that cannot be in it: dropped, and the
// byte starts afresh.
void KeyDecoder::brokenOff(std::uint8_t b, std::vector<std::uint8_t>& scan) {
    state_ = State::Ground;
    ground(b, scan);
}

void KeyDecoder::collect(std::uint8_t b) {
    if (seqLen_ == kMaxSequence)
        state_ = State::CsiSkip;
    else
        seq_[seqLen_++] = b;
}

void KeyDecoder::csi(std::uint8_t b, std::vector<std::uint8_t>& scan) {
    if (isFinalByte(b)) {
        state_ = State::Ground;
        dispatchCsi(b, scan);
    } else if (b >= 0x20 && b <= 0x3F) {
        collect(b);
    } else {
        brokenOff(b, scan);
    }
}

void KeyDecoder::csiSkip(std::uint8_t b, std::vector<std::uint8_t>& scan) {
    if (isFinalByte(b))
        state_ = State::Ground;
    else if (b < 0x20 || b > 0x7E)
        brokenOff(b, scan);
}

void KeyDecoder::ss3(std::uint8_t b, std::vector<std::uint8_t>& scan) {
    if (isFinalByte(b)) {
        state_ = State::Ground;
        key(finalByteKey(b, false), kPress, false, scan);
    } else if ((b >= '0' && b <= '9') || b == ';') {
        collect(b);  // old xterms put modifiers here; they are ignored
    } else {
        brokenOff(b, scan);
    }
}

void KeyDecoder::linuxFunction(std::uint8_t b, std::vector<std::uint8_t>& scan) {
    state_ = State::Ground;
    if (b >= 'A' && b <= 'E')
        key(kF1 + (b - 'A'), kPress, false, scan);
    else if (!isFinalByte(b))
        ground(b, scan);
}

void KeyDecoder::controlString(std::uint8_t b, std::vector<std::uint8_t>& scan) {
    if (b == 0x1B)
        state_ = State::ControlStringEscape;
    else if (b == 0x07 && stringIntroducer_ == ']')
        state_ = State::Ground;  // xterm's end of an OSC
    else if (b == 0x18 || b == 0x1A)
        brokenOff(b, scan);  // CAN and SUB break it off, and are the keys they are
    else
        stringBody_ = true;
}

void KeyDecoder::utf8(std::uint8_t b, std::vector<std::uint8_t>& scan) {
    if (!platform::isUtf8Continuation(b)) {
        brokenOff(b, scan);  // broken UTF-8: what came so far is dropped
        return;
    }
    seq_[seqLen_++] = b;
    if (seqLen_ < platform::utf8SequenceLength(seq_[0])) return;
    state_ = State::Ground;
    char32_t c = 0;
    if (platform::decodeUtf8(std::string_view(reinterpret_cast<const char*>(seq_.data()), seqLen_), 0, c) != 0)
        character(c, scan);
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
        key(kEsc, kPress, false, scan);  // Esc pressed twice; the second may still begin a sequence
        break;
    case ']': case 'P': case '_': case '^': case 'X':  // OSC, DCS, APC, PM, SOS
        state_ = State::ControlString;
        stringIntroducer_ = b;
        stringBody_ = false;
        break;
    default:
        brokenOff(b, scan);  // Alt+key acts as the key
        break;
    }
}

void KeyDecoder::dispatchCsi(std::uint8_t final, std::vector<std::uint8_t>& scan) {
    std::uint8_t marker = 0;
    bool intermediate = false;
    Params p;
    if (!parseParams(seq_.data(), seqLen_, marker, intermediate, p)) return;
    if (marker == '?') {
        if (final == 'u') replies_.keyboardFlags = p.first(0);
        if (final == 'c') replies_.deviceAttributes = true;
        return;
    }
    if (marker != 0 || intermediate) return;  // other answers and mouse reports

    switch (final) {
    case 'u':
        kittyKey(p.first(0), p.baseLayoutCode(), p.modifiers(), p.event(), scan);
        return;
    case 'Z':  // Shift+Tab
        key(kTab, p.event(), true, scan);
        return;
    case '~': case '^': case '@':
        if (p.first(0) == 27 && p.count >= 3) {  // modifyOtherKeys
            const int code = codeKey(p.otherKeysCode());
            if (ctrlHeld(p.modifiers())) signals_ |= signalOf(code);
            key(code, kPress, false, scan);
        } else {
            key(tildeKey(p.first(0)), p.event(), true, scan);  // also 200~ and 201~ around a paste: no key
        }
        return;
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
        // Cursor keys and F1-F4 as CSI 1;mods X. Cursor position reports (R),
        // focus events (I, O) and the rest give no key.
        if (p.first(1) == 1) key(finalByteKey(final, true), p.event(), true, scan);
        return;
    }
}

void KeyDecoder::kittyKey(int code, int base, int mods, int event, std::vector<std::uint8_t>& scan) {
    // The base-layout key gives the position; without it the key's own code.
    int k = base > 0 ? codeKey(base) : 0;
    if (k == 0) k = code > 0 ? codeKey(code) : 0;
    if (k == 0) return;
    if (event != kRelease && code > 0) {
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

}  // namespace terminal::term
