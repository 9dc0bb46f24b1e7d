#include "outputs/frame/frame.h"

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <vector>

#include "platform/palette.h"
#include "platform/utf8.h"

namespace frame {

namespace pm = platform::machine;

namespace {

constexpr int kColumns = 80;
constexpr int kRows = 25;

using platform::Rgb;
using platform::kCga;

// CGA numbers blue as bit 0 and red as bit 2, ANSI the other way round.
constexpr int ansiIndex(int cga) { return (cga & 0x0A) | ((cga & 1) << 2) | ((cga & 4) >> 2); }

// The nearest colour of the 256-colour palette's fixed part (the 6x6x6 cube
// and the grey ramp); entries 0-15 are left out because every terminal
// paints them differently.
std::array<int, 16> nearest256() {
    std::array<int, 16> out{};
    const auto level = [](int i) { return i == 0 ? 0 : 55 + 40 * i; };
    for (int c = 0; c < 16; ++c) {
        long best = -1;
        for (int index = 16; index < 256; ++index) {
            Rgb p;
            if (index < 232) {
                const int n = index - 16;
                p = {level(n / 36), level(n / 6 % 6), level(n % 6)};
            } else {
                const int v = 8 + 10 * (index - 232);
                p = {v, v, v};
            }
            const long dr = p.r - kCga[c].r, dg = p.g - kCga[c].g, db = p.b - kCga[c].b;
            const long d = dr * dr + dg * dg + db * db;
            if (best < 0 || d < best) {
                best = d;
                out[c] = index;
            }
        }
    }
    return out;
}

const std::array<int, 16>& palette256() {
    static const std::array<int, 16> table = nearest256();
    return table;
}

void appendNumber(std::string& out, int n) {
    char buf[12];
    int first = sizeof buf;
    do {
        buf[--first] = static_cast<char>('0' + n % 10);
        n /= 10;
    } while (n > 0);
    out.append(buf + first, sizeof buf - first);
}

void writeColour(std::string& out, int colour, bool background, ColourMode mode) {
    switch (mode) {
    case ColourMode::TrueColour:
        out += background ? "48;2;" : "38;2;";
        appendNumber(out, kCga[colour].r);
        out += ';';
        appendNumber(out, kCga[colour].g);
        out += ';';
        appendNumber(out, kCga[colour].b);
        break;
    case ColourMode::Colour256:
        out += background ? "48;5;" : "38;5;";
        appendNumber(out, palette256()[colour]);
        break;
    case ColourMode::Colour16:
    case ColourMode::Colour8: {
        // Backgrounds are 0-7 only; with 8 colours bold makes a foreground
        // bright.
        const int ansi = ansiIndex(mode == ColourMode::Colour8 ? colour & 7 : colour);
        appendNumber(out, background ? 40 + ansi : ansi < 8 ? 30 + ansi : 90 + ansi - 8);
        break;
    }
    }
}

// The parameters of one colour, made once per mode: a frame is mostly colours.
const std::string& colourText(int colour, bool background, ColourMode mode) {
    static const auto table = [] {
        std::array<std::array<std::array<std::string, 16>, 2>, 4> t;
        for (int m = 0; m < 4; ++m)
            for (int b = 0; b < 2; ++b)
                for (int c = 0; c < 16; ++c) writeColour(t[m][b][c], c, b != 0, static_cast<ColourMode>(m));
        return t;
    }();
    return table[static_cast<int>(mode)][background ? 1 : 0][colour];
}

void appendColour(std::string& out, int colour, bool background, ColourMode mode) {
    out += colourText(colour, background, mode);
}

// The SGR sequence that changes the terminal's colours from page attribute
// `from` (-1: unknown) to `to`: only what differs, all of it after a reset
// when the state is unknown.
void appendSgr(std::string& out, int from, int to, ColourMode mode) {
    if (from == to) return;
    const int fg = to & 0x0F, bg = (to >> 4) & 0x07;
    const bool blink = (to & 0x80) != 0;
    const bool bold = mode == ColourMode::Colour8 && (fg & 8);
    out += "\x1b[";
    if (from < 0) {
        out += "0;";
        appendColour(out, fg, false, mode);
        out += ';';
        appendColour(out, bg, true, mode);
        if (bold) out += ";1";
        if (blink) out += ";5";
        out += 'm';
        return;
    }
    const int oldFg = from & 0x0F, oldBg = (from >> 4) & 0x07;
    const bool oldBlink = (from & 0x80) != 0;
    const bool oldBold = mode == ColourMode::Colour8 && (oldFg & 8);
    bool first = true;
    const auto sep = [&] {
        if (!first) out += ';';
        first = false;
    };
    const bool fgDiffers = mode == ColourMode::Colour8 ? (fg & 7) != (oldFg & 7) : fg != oldFg;
    if (fgDiffers) {
        sep();
        appendColour(out, fg, false, mode);
    }
    if (bg != oldBg) {
        sep();
        appendColour(out, bg, true, mode);
    }
    if (bold != oldBold) {
        sep();
        out += bold ? "1" : "22";
    }
    if (blink != oldBlink) {
        sep();
        out += blink ? "5" : "25";
    }
    out += 'm';
}

// The length of what appendSgr appends, counted without making it.
std::size_t sgrLength(int from, int to, ColourMode mode) {
    if (from == to) return 0;
    const int fg = to & 0x0F, bg = (to >> 4) & 0x07;
    const bool blink = (to & 0x80) != 0;
    const bool bold = mode == ColourMode::Colour8 && (fg & 8);
    const auto colour = [mode](int c, bool background) { return colourText(c, background, mode).size(); };
    if (from < 0) return 2 + 2 + colour(fg, false) + 1 + colour(bg, true) + (bold ? 2 : 0) + (blink ? 2 : 0) + 1;
    const int oldFg = from & 0x0F, oldBg = (from >> 4) & 0x07;
    const bool oldBlink = (from & 0x80) != 0;
    const bool oldBold = mode == ColourMode::Colour8 && (oldFg & 8);
    std::size_t length = 3, parts = 0;
    const auto part = [&](std::size_t n) {
        length += n;
        ++parts;
    };
    if (mode == ColourMode::Colour8 ? (fg & 7) != (oldFg & 7) : fg != oldFg) part(colour(fg, false));
    if (bg != oldBg) part(colour(bg, true));
    if (bold != oldBold) part(bold ? 1 : 2);
    if (blink != oldBlink) part(blink ? 1 : 2);
    return length + (parts > 0 ? parts - 1 : 0);
}

struct Glyphs {
    std::array<std::string, 256> utf8;
    std::array<std::uint8_t, 256> size;  // of each in bytes
};

const Glyphs& glyphs() {
    static const Glyphs table = [] {
        Glyphs g;
        for (int c = 0; c < 256; ++c) {
            pm::appendUtf8(g.utf8[c], static_cast<std::uint8_t>(c), true);
            g.size[c] = static_cast<std::uint8_t>(g.utf8[c].size());
        }
        return g;
    }();
    return table;
}

bool isBlank(std::uint8_t c) { return c == 0x20 || c == 0x00 || c == 0xFF; }

void appendPosition(std::string& out, int row, int column) {
    out += "\x1b[";
    if (row > 0 || column > 0) appendNumber(out, row + 1);
    if (column > 0) {
        out += ';';
        appendNumber(out, column + 1);
    }
    out += 'H';
}

std::size_t numberLength(int n) { return n >= 100 ? 3 : n >= 10 ? 2 : 1; }

// The length of what appendPosition appends (rows and columns of the picture).
std::size_t positionLength(int row, int column) {
    return 3 + (row > 0 || column > 0 ? numberLength(row + 1) : 0) + (column > 0 ? 1 + numberLength(column + 1) : 0);
}

// One row of cells as the terminal shows it (`known` false: not known, to be
// drawn whatever it should hold) or as it should show it.
struct Cell {
    std::uint8_t ch = 0, at = 0;
    bool known = false;
    std::uint8_t unused = 0;  // four bytes, compared as one word
    bool operator==(const Cell& other) const {
        std::uint32_t a, b;
        std::memcpy(&a, this, sizeof a);
        std::memcpy(&b, &other, sizeof b);
        return a == b;
    }
};
static_assert(sizeof(Cell) == sizeof(std::uint32_t));
using Row = std::array<Cell, kColumns>;
bool sameRow(const Row& a, const Row& b) { return std::memcmp(a.data(), b.data(), sizeof(Row)) == 0; }

bool hidden(std::uint8_t attribute) { return (attribute & 0x0F) == ((attribute >> 4) & 0x07); }

// Hidden cells read as spaces: what they hold is never sent, and a change of
// it is no change.
Row rowOf(const pm::PageSnapshot& page, int row, bool known) {
    static_assert(std::endian::native == std::endian::little, "a cell's word is laid out as ch, at, known");
    Row r;
    const std::uint8_t* const p = page.data() + row * 160;
    const std::uint32_t k = known ? 0x10000u : 0;
    // Made as words, which the compiler can do many at a time.
    for (int col = 0; col < kColumns; ++col) {
        const std::uint32_t ch = p[col * 2], at = p[col * 2 + 1];
        const std::uint32_t word = (hidden(static_cast<std::uint8_t>(at)) ? 0x20u : ch) | at << 8 | k;
        std::memcpy(static_cast<void*>(&r[col]), &word, sizeof word);
    }
    return r;
}

// Turns row `row` of the terminal from `from` into `to`; `pen` is the page
// attribute the terminal draws with, before and after.
class RowPainter {
public:
    // `cursor`: the column the cursor is known to be at on this row, -1 if none.
    RowPainter(int row, const Row& to, const Capabilities& caps, int& pen, std::string& out, int cursor = -1)
        : row_(row), to_(to), caps_(caps), pen_(pen), out_(out), cursor_(cursor) {}

    void diff(const Row& from) {
        // `to_` is known throughout, so an unknown cell is never equal.
        const auto changed = [&](int col) { return from[col] != to_[col]; };
        int col = 0;
        while (col < kColumns) {
            if (!changed(col)) {
                ++col;
                continue;
            }
            int last = col;  // the last changed cell of this run
            for (;;) {
                int next = last + 1;
                while (next < kColumns && !changed(next)) ++next;
                if (next == kColumns) break;
                if (next > last + 1 && !bridgeIsShorter(last, next)) break;
                last = next;
            }
            paint(col, last + 1);
            col = last + 1;
        }
    }

private:
    // Draws columns [first, end), starting with an absolute position.
    void paint(int first, int end) {
        if (first != cursor_) appendPosition(out_, row_, first);
        cursor_ = -1;
        const auto& g = glyphs().utf8;
        int col = first;
        while (col < end) {
            const Cell cell = to_[col];
            int n = 1;
            while (col + n < end && to_[col + n].ch == cell.ch && to_[col + n].at == cell.at) ++n;
            appendSgr(out_, pen_, cell.at, caps_.colours);
            pen_ = cell.at;
            const std::string& glyph = g[cell.ch];
            const int more = n - 1;
            // Repeating goes by the last glyph's bytes; only ASCII ones are
            // repeated alike everywhere.
            const bool repeat =
                more > 0 && caps_.repeat && glyph.size() == 1 && 3 + numberLength(more) < static_cast<std::size_t>(more);
            const std::size_t drawCost = glyph.size() + (repeat ? 3 + numberLength(more) : more * glyph.size());
            const bool last = col + n == end;
            // Erasing leaves the cursor where it was: past the run it costs
            // a new position.
            const std::size_t eraseCost = 3 + numberLength(n) + (last ? 0 : positionLength(row_, col + n));
            if (caps_.erase && isBlank(cell.ch) && n > 1 && eraseCost < drawCost) {
                out_ += "\x1b[";
                appendNumber(out_, n);
                out_ += 'X';
                if (!last) appendPosition(out_, row_, col + n);
            } else {
                out_ += glyph;
                if (repeat) {
                    out_ += "\x1b[";
                    appendNumber(out_, more);
                    out_ += 'b';
                } else {
                    for (int k = 0; k < more; ++k) out_ += glyph;
                }
            }
            col += n;
        }
    }

    // Bytes to draw the unchanged cells (after, before) as part of the run
    // that holds `after`, versus a new position at `before`.
    bool bridgeIsShorter(int after, int before) const {
        const auto& g = glyphs().utf8;
        const std::size_t jump = positionLength(row_, before) + sgrLength(to_[after].at, to_[before].at, caps_.colours);
        std::size_t bridge = 0;
        for (int col = after + 1; col <= before && bridge < jump; ++col) {
            bridge += sgrLength(to_[col - 1].at, to_[col].at, caps_.colours);
            if (col < before) bridge += g[to_[col].ch].size();
        }
        return bridge < jump;
    }

    int row_;
    const Row& to_;
    const Capabilities& caps_;
    int& pen_;
    std::string& out_;
    int cursor_;
};

// Deleting one character at `first` moves the rest of the row one cell to
// the left, as the running header does each step. The shift takes in the
// whole terminal row: in a terminal wider than the picture, inserting one
// character at column 80 moves what lies beyond it back into place. Terminals
// fill the new cell at column 80 differently, so it is drawn afresh.
void shiftedRow(const Row& from, const Row& to, int row, int first, bool wide, const Capabilities& caps, int& pen,
                std::string& out) {
    Row shifted = from;
    for (int col = first; col < kColumns - 1; ++col) shifted[col] = from[col + 1];
    shifted[kColumns - 1].known = false;
    appendPosition(out, row, first);
    out += "\x1b[P";
    int cursor = first;
    if (wide) {
        appendPosition(out, row, kColumns - 1);
        out += "\x1b[@";
        cursor = kColumns - 1;
    }
    RowPainter(row, to, caps, pen, out, cursor).diff(shifted);
}

// Whether the plain repaint of a row sends more than `limit` bytes. It sends
// at least a position, and at least one glyph's bytes for each run of equal
// cells that holds a changed one (drawn, repeated or erased); `first` is the
// first changed cell.
bool plainIsLonger(const Row& from, const Row& to, int first, std::size_t limit) {
    const auto& size = glyphs().size;
    std::size_t bound = 3;
    bool counted = false;  // the run of equal cells `col` is in has been counted
    for (int col = first; col < kColumns && bound <= limit; ++col) {
        const bool changed = !from[col].known || from[col] != to[col];
        if (col > first && (to[col].ch != to[col - 1].ch || to[col].at != to[col - 1].at)) counted = false;
        if (!counted && changed) {
            bound += size[to[col].ch];
            counted = true;
        }
    }
    return bound > limit;
}

// Whether two rows of a page hold the same bytes, word by word.
bool sameBytes(const std::uint8_t* a, const std::uint8_t* b) {
    std::uint64_t differ = 0;
    for (int i = 0; i < 160; i += 8) {
        std::uint64_t x, y;
        std::memcpy(&x, a + i, 8);
        std::memcpy(&y, b + i, 8);
        differ |= x ^ y;
    }
    return differ == 0;
}

}  // namespace

void renderFrame(const pm::PageSnapshot& page, Screen& shown, const Capabilities& terminal, std::string& out) {
    const bool full = !shown.valid;
    if (full) shown.attribute = -1;
    const bool wide = shown.columns != kColumns;
    const bool shiftable = terminal.deleteCharacter && (!wide || terminal.insertCharacter);
    std::string plain;
    for (int row = 0; row < kRows; ++row) {
        // A row whose bytes are those shown is skipped unread: a header step
        // costs its own row.
        std::uint8_t* const shownRow = shown.cells.data() + row * 160;
        const std::uint8_t* const pageRow = page.data() + row * 160;
        if (!full && sameBytes(shownRow, pageRow)) continue;
        const Row to = rowOf(page, row, true);
        const Row from = rowOf(shown.cells, row, !full);
        std::memcpy(shownRow, pageRow, 160);
        if (sameRow(from, to)) continue;
        int first = 0;
        while (from[first] == to[first]) ++first;
        int pen = shown.attribute;
        if (shiftable && !full && first < kColumns - 1) {
            // The shift goes straight into `out`; the plain repaint is made
            // only when it could be the shorter.
            const std::size_t mark = out.size();
            int shiftedPen = shown.attribute;
            shiftedRow(from, to, row, first, wide, terminal, shiftedPen, out);
            const std::size_t shifted = out.size() - mark;
            if (plainIsLonger(from, to, first, shifted)) {
                shown.attribute = shiftedPen;
                continue;
            }
            plain.clear();
            RowPainter(row, to, terminal, pen, plain).diff(from);
            if (shifted < plain.size()) {
                shown.attribute = shiftedPen;
                continue;
            }
            out.resize(mark);
            out += plain;
        } else {
            RowPainter(row, to, terminal, pen, out).diff(from);
        }
        shown.attribute = pen;
    }
    shown.valid = true;
}

void renderSizeNotice(int columns, int rows, std::string& out) {
    if (columns < 1) columns = 1;
    if (rows < 1) rows = 1;
    std::string text = "Окну терминала нужно не меньше 80×25 знакомест, а сейчас в нём ";
    text += std::to_string(columns) + "×" + std::to_string(rows) + ". Увеличьте окно.";

    // Greedy word wrap to the width; every glyph of the text is one cell.
    const auto width = [](std::string_view s) { return static_cast<int>(platform::utf8Characters(s)); };
    const auto prefixBytes = [](std::string_view s, int glyphs) {
        std::size_t i = 0;
        for (int n = 0; i < s.size(); ++i) {
            if (!platform::isUtf8Continuation(static_cast<unsigned char>(s[i])) && n++ == glyphs) break;
        }
        return i;
    };
    std::vector<std::string> lines;
    std::string line;
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t space = text.find(' ', pos);
        if (space == std::string::npos) space = text.size();
        std::string word = text.substr(pos, space - pos);
        pos = space + 1;
        while (width(word) > columns) {
            if (!line.empty()) lines.push_back(std::move(line));
            line.clear();
            const std::size_t cut = prefixBytes(word, columns);
            lines.push_back(word.substr(0, cut));
            word.erase(0, cut);
        }
        if (word.empty()) continue;
        if (line.empty()) {
            line = word;
        } else if (width(line) + 1 + width(word) <= columns) {
            line += ' ' + word;
        } else {
            lines.push_back(std::move(line));
            line = word;
        }
    }
    if (!line.empty()) lines.push_back(std::move(line));
    if (static_cast<int>(lines.size()) > rows) lines.resize(rows);

    out += "\x1b[0m\x1b[2J";
    const int top = (rows - static_cast<int>(lines.size())) / 2;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        appendPosition(out, top + static_cast<int>(i), (columns - width(lines[i])) / 2);
        out += lines[i];
    }
}

}  // namespace frame
