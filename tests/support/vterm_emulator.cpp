/*
 * Checks terminal output in two ways: by what an emulator shows after playing it, and by the raw
 * bytes. comparePage decodes each character and attribute pair of a page, works out the colours
 * that the given mode should produce from the tables, and holds them against the emulator's cell.
 * strayControls scans the bytes themselves, since a sequence may leave no mark on the screen. Both
 * return an empty string on success and otherwise a description of the first mismatch.
 */
#include "vterm_emulator.h"

namespace vtest {

namespace {

// The lead byte carries the length mark and the top bits, and each following byte carries six
// more: U+041F gives 0xC0 | 0x10 and 0x80 | 0x1F, that is D0 9F.
void appendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// The CGA colours as the terminal should show them.
constexpr int kRgb[16][3] = {
    {0x00, 0x00, 0x00}, {0x00, 0x00, 0xAA}, {0x00, 0xAA, 0x00}, {0x00, 0xAA, 0xAA},
    {0xAA, 0x00, 0x00}, {0xAA, 0x00, 0xAA}, {0xAA, 0x55, 0x00}, {0xAA, 0xAA, 0xAA},
    {0x55, 0x55, 0x55}, {0x55, 0x55, 0xFF}, {0x55, 0xFF, 0x55}, {0x55, 0xFF, 0xFF},
    {0xFF, 0x55, 0x55}, {0xFF, 0x55, 0xFF}, {0xFF, 0xFF, 0x55}, {0xFF, 0xFF, 0xFF},
};
// CGA colour number -> ANSI colour number.
constexpr int kAnsi[16] = {0, 4, 2, 6, 1, 5, 3, 7, 8, 12, 10, 14, 9, 13, 11, 15};
// CGA colour number -> the nearest entry of the fixed part of the 256-colour
// palette (the 6x6x6 cube and the grey ramp).
constexpr int kXterm256[16] = {16, 19, 34, 37, 124, 127, 130, 248, 240, 63, 83, 87, 203, 207, 227, 231};

}  // namespace

// Rows count from 0 here. Only a cell's first code point is taken, so combining marks are left
// out, and blanks are kept up to the full width.
std::string Emulator::row(int r) const {
    std::string out;
    for (int c = 0; c < cols_; ++c) {
        const VTermScreenCell cell = this->cell(r, c);
        appendUtf8(out, cell.chars[0] == 0 ? U' ' : cell.chars[0]);
    }
    return out;
}

bool Emulator::contains(const std::string& text) const {
    for (int r = 0; r < rows_; ++r)
        if (row(r).find(text) != std::string::npos) return true;
    return false;
}

// Empty when the emulated screen shows `page` at its top-left and nothing
// outside it; else where it differs first.
std::string comparePage(const Emulator& e, const pm::PageSnapshot& page, frame::ColourMode mode) {
    using frame::ColourMode;
    // The walk covers the emulator's size, not the page's: a larger screen has its margin checked
    // too, and a smaller one is compared only as far as it reaches.
    for (int row = 0; row < e.rows(); ++row) {
        for (int col = 0; col < e.cols(); ++col) {
            const VTermScreenCell cell = e.cell(row, col);
            // Called only on a mismatch, so matching cells build no strings; the place is reported
            // counting from 1.
            const auto where = [&] { return "row " + std::to_string(row + 1) + " column " + std::to_string(col + 1); };
            const char32_t got = cell.chars[0] == 0 ? U' ' : cell.chars[0];
            if (row >= 25 || col >= 80) {
                // The background is tested as well, because erasing with a colour still set leaves
                // cells that are blank but coloured.
                if (got != U' ' || !VTERM_COLOR_IS_DEFAULT_BG(&cell.bg)) return where() + ": drawn outside the page";
                continue;
            }
            // A row is 80 cells of two bytes, character then attribute: row 2, column 3 is at 326
            // and 327.
            const std::uint8_t ch = page[row * 160 + col * 2], at = page[row * 160 + col * 2 + 1];
            // The background has only three bits, since the top bit means blink: 0x9E is
            // foreground 14 on background 1, blinking.
            const int fg = at & 0x0F, bg = (at >> 4) & 0x07;
            // A cell in its background colour shows as a space, whatever it holds.
            const char32_t want = (ch == 0x00 || ch == 0xFF || fg == bg) ? U' ' : pm::cp866ToUnicode(ch);
            // A second code point would be a combining mark, and a width other than 1 would push
            // the rest of the row out of place.
            if (got != want || (cell.chars[0] != 0 && cell.chars[1] != 0) || cell.width != 1)
                return where() + ": character " + std::to_string(got) + " instead of " + std::to_string(want);
            // From here on blank cells are held to the same rules as the others, so a space with
            // wrong attributes or colours also fails.
            if (cell.attrs.blink != ((at & 0x80) != 0)) return where() + ": blink";
            if (cell.attrs.reverse || cell.attrs.underline || cell.attrs.italic || cell.attrs.strike)
                return where() + ": stray attributes";
            // Eight colours have no bright half, so there bold stands for foregrounds 8 to 15; in
            // the other modes bold must be off.
            if (cell.attrs.bold != (mode == ColourMode::Colour8 && fg >= 8)) return where() + ": bold";
            if (mode == ColourMode::TrueColour) {
                // The values are compared after conversion, but the kind is tested on the cell's
                // own colour; otherwise a palette entry that happens to have the same RGB would
                // pass as true colour.
                const VTermColor f = e.rgb(cell.fg), b = e.rgb(cell.bg);
                if (!VTERM_COLOR_IS_RGB(&cell.fg) || f.rgb.red != kRgb[fg][0] || f.rgb.green != kRgb[fg][1] ||
                    f.rgb.blue != kRgb[fg][2])
                    return where() + ": foreground";
                if (!VTERM_COLOR_IS_RGB(&cell.bg) || b.rgb.red != kRgb[bg][0] || b.rgb.green != kRgb[bg][1] ||
                    b.rgb.blue != kRgb[bg][2])
                    return where() + ": background";
                continue;
            }
            if (!VTERM_COLOR_IS_INDEXED(&cell.fg) || !VTERM_COLOR_IS_INDEXED(&cell.bg))
                return where() + ": not an indexed colour";
            // Foreground 9 should arrive as 63 with 256 colours, as 12 with 16, and as 12 & 7 = 4
            // with 8, where bold makes up the difference.
            const int wantFg = mode == ColourMode::Colour256 ? kXterm256[fg]
                               : mode == ColourMode::Colour16 ? kAnsi[fg]
                                                              : kAnsi[fg] & 7;
            // A background is at most 7, and kAnsi keeps those within 0 to 7, so the 16 and 8
            // colour modes need no separate case.
            const int wantBg = mode == ColourMode::Colour256 ? kXterm256[bg] : kAnsi[bg];
            if (cell.fg.indexed.idx != wantFg) return where() + ": foreground " + std::to_string(cell.fg.indexed.idx);
            if (cell.bg.indexed.idx != wantBg) return where() + ": background " + std::to_string(cell.bg.indexed.idx);
        }
    }
    return {};
}

// Empty when `out` holds only UTF-8 glyphs and CSI sequences of digits and
// semicolons ending in one of `finals` (the differ's own); else the first
// offender.
std::string strayControls(const std::string& out, const std::string& finals) {
    for (std::size_t i = 0; i < out.size(); ++i) {
        const auto b = static_cast<unsigned char>(out[i]);
        if (b == 0x1B) {
            if (i + 1 >= out.size() || out[i + 1] != '[') return "ESC not starting a CSI at " + std::to_string(i);
            std::size_t j = i + 2;
            while (j < out.size() && ((out[j] >= '0' && out[j] <= '9') || out[j] == ';')) ++j;
            // The scan stops at the first byte that is neither digit nor semicolon, so a private
            // sequence such as ESC [?25l stops at the question mark and is reported unless finals
            // contains it.
            if (j >= out.size() || finals.find(out[j]) == std::string::npos)
                return "foreign sequence at " + std::to_string(i);
            // Moves to the final byte, and the loop's own step goes past it: for ESC [12;66H at 0,
            // j is 7 and the scan resumes at 8.
            i = j;
        } else if (b < 0x20 || b == 0x7F) {
            // Line feed, carriage return and tab count as stray too.
            return "control byte " + std::to_string(b) + " at " + std::to_string(i);
        } else if (b == 0xC2 && i + 1 < out.size() && static_cast<unsigned char>(out[i + 1]) < 0xA0) {
            // U+0080 to U+009F are encoded as C2 80 to C2 9F. Testing only after C2 keeps letters
            // such as D0 9B from being taken for controls.
            return "C1 control at " + std::to_string(i);
        }
    }
    return {};
}

}  // namespace vtest
