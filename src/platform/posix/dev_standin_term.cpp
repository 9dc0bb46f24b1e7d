// Temporary stand-in for the terminal pieces; removed once they land.
#include "platform/posix/term/frame.h"
#include "platform/posix/term/keys.h"

namespace term {
namespace {
// Set by an Esc byte and kept between feed() calls, because only what follows tells a lone Esc
// from the start of a sequence.
bool heldEsc = false;
const char kRow1[] = "1234567890";
const std::uint8_t kRow1Codes[] = {2, 3, 4, 5, 6, 7, 8, 9, 10, 11};
std::uint8_t codeFor(std::uint8_t c) {
    for (int i = 0; i < 10; ++i)
        if (kRow1[i] == c) return kRow1Codes[i];
    // Setting bit 5 folds upper case into lower: 'E' (45h) becomes 'e' (65h).
    switch (c | 0x20) {
        case 'e': return 0x12;
        case 'r': return 0x13;
        case 'i': return 0x17;
        case 'o': return 0x18;
        case 'p': return 0x19;
        case 'j': return 0x24;
        case 'k': return 0x25;
        case 'l': return 0x26;
        case 'a': return 0x1E;
        default: return 0x39;
    }
}
// Queues a press and its release, which is the same code with bit 7 set: 12h, then 92h.
void key(std::vector<std::uint8_t>& scan, std::uint8_t code) {
    scan.push_back(code);
    scan.push_back(static_cast<std::uint8_t>(code | 0x80));
}
}  // namespace

ColourMode detectColourMode(const char*, const char*) { return ColourMode::Colour256; }

void renderFrame(const platform::machine::PageSnapshot& page, Screen& shown, ColourMode, std::string& out) {
    if (shown.valid && shown.cells == page) return;
    // The page's colours have blue in bit 0 and red in bit 2, the terminal's the reverse, so 1
    // maps to 4.
    static const int ansi[8] = {0, 4, 2, 6, 1, 5, 3, 7};
    for (int r = 1; r <= 25; ++r) {
        out += "\x1b[" + std::to_string(r) + ";1H";
        for (int c = 1; c <= 80; ++c) {
            const std::uint8_t a = platform::machine::cellAttr(page, c, r);
            // Attribute 1Fh gives foreground 7 + 8 = 15 and background 4; bit 7 is masked off.
            out += "\x1b[0;38;5;" + std::to_string(ansi[a & 7] + ((a & 8) ? 8 : 0)) + ";48;5;" +
                   std::to_string(ansi[(a >> 4) & 7]) + "m";
            platform::machine::appendUtf8(out, platform::machine::cellChar(page, c, r), true);
        }
    }
    shown.cells = page;
    shown.valid = true;
}

void KeyDecoder::feed(const std::uint8_t* data, std::size_t size, std::vector<std::uint8_t>& scan) {
    for (std::size_t i = 0; i < size; ++i) {
        if (heldEsc) {
            heldEsc = false;
            // For Esc [ A in one read, '[' ends the call here and 'A' is never looked at.
            return;  // a sequence: dropped
        }
        if (data[i] == 0x1B) {
            heldEsc = true;
            continue;
        }
        key(scan, codeFor(data[i]));
    }
}
bool KeyDecoder::pending() const { return heldEsc; }
void KeyDecoder::flush(std::vector<std::uint8_t>& scan) {
    // No byte followed the Esc, so it counts as the key itself.
    if (heldEsc) key(scan, 1);
    heldEsc = false;
}
void KeyDecoder::setKittyProtocol(bool) {}
}  // namespace term
