// The frame differ's bytes, played into a real terminal emulator (libvterm),
// must leave exactly the page on the emulated screen, in every colour mode.

#include <gtest/gtest.h>
#include <vterm.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "platform/cp866.h"
#include "platform/pc_model.h"
#include "platform/platform.h"
#include "machines/terminal/term/capabilities.h"
#include "outputs/frame/frame.h"
#include "vterm_emulator.h"

namespace {

namespace pm = platform::machine;
using frame::Capabilities;
using frame::ColourMode;

void setCell(pm::PageSnapshot& p, int col, int row, std::uint8_t c, std::uint8_t a) {
    p[row * 160 + col * 2] = c;
    p[row * 160 + col * 2 + 1] = a;
}

// An emulated terminal larger than the page, so that a byte drawn outside
// the 80x25 area shows up too.
class Emulator : public vtest::Emulator {
public:
    explicit Emulator(int rows = 30, int cols = 100) : vtest::Emulator(rows, cols) {
        write("\x1b[?7l");  // the machine turns autowrap off while drawing
        propertyChanges = 0;
    }
};

using vtest::strayControls;
std::string compare(const Emulator& e, const pm::PageSnapshot& page, ColourMode mode) {
    return vtest::comparePage(e, page, mode);
}

struct Terminal {
    const char* name;
    Capabilities caps;
};
void PrintTo(const Terminal& t, std::ostream* os) { *os << t.name; }

const Terminal kTerminals[] = {
    {"truecolour", {ColourMode::TrueColour, false, false, false}},
    {"256", {ColourMode::Colour256, false, false, false}},
    {"16", {ColourMode::Colour16, false, false, false}},
    {"8", {ColourMode::Colour8, false, false, false}},
    {"truecolour+rep+ech+dch+ich", {ColourMode::TrueColour, true, true, true, true}},
    {"256+rep+ech+dch+ich", {ColourMode::Colour256, true, true, true, true}},
    {"16+rep+dch+ich", {ColourMode::Colour16, true, false, true, true}},
    {"16+dch", {ColourMode::Colour16, false, false, true, false}},
    {"8+ech", {ColourMode::Colour8, false, true, false, false}},
};

class FrameTest : public ::testing::TestWithParam<Terminal> {
protected:
    // Renders one frame, plays it and checks the screen.
    std::string frame(const pm::PageSnapshot& page) {
        std::string out;
        frame::renderFrame(page, shown_, GetParam().caps, out);
        emulator_.write(out);
        const std::string stray = strayControls(out);
        EXPECT_EQ(stray, "");
        const std::string diff = compare(emulator_, page, GetParam().caps.colours);
        EXPECT_EQ(diff, "");
        return out;
    }

    Emulator emulator_;
    frame::Screen shown_;
};

pm::PageSnapshot everyByte() {
    pm::PageSnapshot p{};
    for (int i = 0; i < 2000; ++i) setCell(p, i % 80, i / 80, static_cast<std::uint8_t>(i), 0x1E);
    return p;
}

pm::PageSnapshot everyAttribute() {
    pm::PageSnapshot p{};
    for (int i = 0; i < 2000; ++i)
        setCell(p, i % 80, i / 80, static_cast<std::uint8_t>(i % 3 == 0 ? ' ' : 0xB0 + i % 48),
                static_cast<std::uint8_t>(i));
    return p;
}

// A text file made of escape sequences, as the consumers would copy it in.
pm::PageSnapshot escapeFile() {
    const std::string text =
        "\x1b]0;owned\x07\x1b[2J\x1b[?1049h\x1b[?25l\x1b" "c\x07\x08\x0d\x0a\x1b[31m\x1b[6n\x9b" "1m\x1bP$q\x1b\\";
    pm::PageSnapshot p{};
    for (int i = 0; i < 2000; ++i)
        setCell(p, i % 80, i / 80, static_cast<std::uint8_t>(i % 7 == 0 ? 0x1B : text[i % text.size()]), 0x17);
    return p;
}

TEST_P(FrameTest, FixedPagesShowExactly) {
    const pm::PageSnapshot pages[] = {everyByte(), everyAttribute(), escapeFile(), pm::PageSnapshot{}};
    for (const auto& page : pages) frame(page);
    // The same pages again, each from a fresh terminal.
    for (const auto& page : pages) {
        shown_.valid = false;
        frame(page);
    }
    EXPECT_EQ(emulator_.propertyChanges, 0);
    EXPECT_EQ(emulator_.bells, 0);
}

TEST_P(FrameTest, NothingChangedSendsNothing) {
    const pm::PageSnapshot page = everyAttribute();
    frame(page);
    EXPECT_EQ(frame(page), "");
    EXPECT_EQ(frame(page), "");
}

TEST_P(FrameTest, OneChangeSendsFewBytes) {
    pm::PageSnapshot page = everyByte();  // one attribute throughout
    frame(page);
    setCell(page, 40, 12, 'x', page[12 * 160 + 40 * 2 + 1]);  // character only
    EXPECT_LE(frame(page).size(), 9u);  // CSI 13;41H x
    setCell(page, 70, 3, 'y', 0x4E);  // character and colours
    EXPECT_LE(frame(page).size(), 8u + 40u);
    // Two changes a few plain cells apart are one run.
    setCell(page, 10, 20, 'a', 0x07);
    setCell(page, 11, 20, 'b', 0x07);
    setCell(page, 12, 20, 'c', 0x07);
    frame(page);
    setCell(page, 10, 20, 'A', 0x07);
    setCell(page, 12, 20, 'C', 0x07);
    const std::string out = frame(page);
    EXPECT_EQ(out, "\x1b[21;11HAbC");
}

TEST_P(FrameTest, RunningHeaderStepsAreCheapAndStayInThePicture) {
    // The header row as the timer handler draws it: a cyan bar holding old
    // letters, the text in blue on it, one column further left each step.
    // The terminal may be wider and taller than the picture; nothing may
    // show beyond it, not even a background colour.
    constexpr auto text = platform::cp866::text("Варнибулок. Операционные системы");
    const std::string_view header = text;
    const struct {
        int cols, rows, headerRow;
        bool widthKnown;
    } cases[] = {
        {100, 30, 0, false}, {80, 25, 0, true}, {80, 25, 24, true}, {120, 40, 0, true}, {120, 40, 24, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.cols) + "x" + std::to_string(c.rows) + ", header on row " +
                     std::to_string(c.headerRow + 1) + (c.widthKnown ? "" : ", width unknown"));
        Emulator emulator(c.rows, c.cols);
        frame::Screen shown;
        shown.columns = c.widthKnown ? c.cols : 0;
        pm::PageSnapshot page = everyAttribute();
        const int at = c.headerRow * 160;
        for (int col = 0; col < 80; ++col) setCell(page, col, c.headerRow, 0xEB, 0x33);
        std::size_t bytes = 0;
        const int steps = 200;
        for (int step = 0; step <= steps; ++step) {
            for (int col = 0; col < 80; ++col) page[at + col * 2 + 1] = 0x33;
            int col = ((48 - step) % 80 + 80) % 80;
            for (char ch : header) {
                setCell(page, col, c.headerRow, static_cast<std::uint8_t>(ch), 0x31);
                col = (col + 1) % 80;
            }
            std::string out;
            frame::renderFrame(page, shown, GetParam().caps, out);
            emulator.write(out);
            ASSERT_EQ(strayControls(out), "");
            ASSERT_EQ(compare(emulator, page, GetParam().caps.colours), "") << "step " << step;
            if (step > 0) bytes += out.size();
        }
        const Capabilities& caps = GetParam().caps;
        if (caps.deleteCharacter && (caps.insertCharacter || shown.columns == 80)) {
            EXPECT_LE(bytes / steps, 24u);
        }
    }
}

TEST_P(FrameTest, CellsInTheirBackgroundColourAreSentAsSpaces) {
    // Letters behind attributes whose foreground is their background: cyan on
    // cyan as on the header row, black on black, blinking grey on grey.
    const std::uint8_t hiddenAttributes[] = {0x33, 0x00, 0xF7, 0x11, 0x66};
    pm::PageSnapshot page{};
    for (int i = 0; i < 2000; ++i)
        setCell(page, i % 80, i / 80, static_cast<std::uint8_t>(0x80 + i % 32), hiddenAttributes[i / 7 % 5]);
    const std::string out = frame(page);
    for (int letter = 0x80; letter < 0xA0; ++letter) {
        std::string glyph;
        pm::appendUtf8(glyph, static_cast<std::uint8_t>(letter), true);
        EXPECT_EQ(out.find(glyph), std::string::npos) << "a hidden letter was sent";
    }
    // What a hidden cell holds is no change.
    for (int i = 0; i < 2000; i += 3) page[i * 2] = static_cast<std::uint8_t>('a' + i % 26);
    EXPECT_EQ(frame(page), "");
}

TEST_P(FrameTest, RandomFrameSequences) {
    std::mt19937 rng(20240601u + static_cast<unsigned>(GetParam().caps.colours) * 7 +
                     (GetParam().caps.repeat ? 1 : 0) + (GetParam().caps.erase ? 2 : 0));
    const auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
    // Mostly the characters and colours the program uses, now and then any.
    const auto randomChar = [&] {
        static const std::uint8_t common[] = {' ', ' ', ' ', 'a', '1', 0x80, 0xE0, 0xC4, 0xCD, 0xBA, 0x00, 0xFF};
        return pick(4) == 0 ? static_cast<std::uint8_t>(pick(256)) : common[pick(sizeof common)];
    };
    const auto randomAttr = [&] {
        static const std::uint8_t common[] = {0x1F, 0x1E, 0x33, 0x31, 0x07, 0x70};
        return pick(3) == 0 ? static_cast<std::uint8_t>(pick(256)) : common[pick(sizeof common)];
    };
    pm::PageSnapshot page{};
    for (int n = 0; n < 250; ++n) {
        const int changes = pick(4);
        for (int k = 0; k < changes; ++k) {
            switch (pick(6)) {
            case 0:  // a few scattered cells
                for (int i = pick(6); i >= 0; --i) setCell(page, pick(80), pick(25), randomChar(), randomAttr());
                break;
            case 1: {  // a filled box, as a panel or a clear
                const int x = pick(80), y = pick(25), w = 1 + pick(80 - x), h = 1 + pick(25 - y);
                const std::uint8_t c = randomChar(), a = randomAttr();
                for (int r = y; r < y + h; ++r)
                    for (int col = x; col < x + w; ++col) setCell(page, col, r, c, a);
                break;
            }
            case 2: {  // a line of text
                const int x = pick(80), y = pick(25), a = randomAttr();
                for (int col = x; col < std::min(80, x + 39); ++col)
                    setCell(page, col, y, pick(5) == 0 ? ' ' : static_cast<std::uint8_t>(0x80 + pick(48)), a);
                break;
            }
            case 3: {  // a panel scrolled up by one row
                const int x = pick(40), w = 1 + pick(40), y = pick(24), h = 1 + pick(24 - y);
                for (int r = y; r < y + h; ++r)
                    for (int col = x; col < x + w; ++col)
                        for (int b = 0; b < 2; ++b) page[r * 160 + col * 2 + b] = page[(r + 1) * 160 + col * 2 + b];
                break;
            }
            case 4: {  // the running header, one step to the left, now and then with a few cells kept
                const int row = pick(2) == 0 ? 0 : 24;
                const pm::PageSnapshot before = page;
                for (int col = 0; col < 79; ++col)
                    for (int b = 0; b < 2; ++b) page[row * 160 + col * 2 + b] = page[row * 160 + col * 2 + 2 + b];
                setCell(page, 79, row, randomChar(), randomAttr());
                for (int i = pick(4); i > 0; --i) {
                    const int col = pick(2) == 0 ? 78 - pick(3) : pick(80);
                    for (int b = 0; b < 2; ++b) page[row * 160 + col * 2 + b] = before[row * 160 + col * 2 + b];
                }
                break;
            }
            default:  // anything at all
                for (int i = pick(200); i >= 0; --i) page[pick(4000)] = static_cast<std::uint8_t>(pick(256));
                break;
            }
        }
        if (pick(40) == 0) shown_.valid = false;
        frame(page);
        if (::testing::Test::HasFailure()) {
            ADD_FAILURE() << "frame " << n;
            return;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Terminals, FrameTest, ::testing::ValuesIn(kTerminals),
                         [](const ::testing::TestParamInfo<Terminal>& info) {
                             std::string name = info.param.name;
                             for (char& c : name)
                                 if (c == '+') c = '_';
                             return name;
                         });

// The copy of the page the cast keeps follows every way the page is written,
// and takes again only the rows that were: a row it is not told of keeps
// what the copy holds, here a poisoned byte.
TEST(PageCopy, FollowsEveryWriteAndCopiesOnlyTheRowsWritten) {
    using platform::String;
    std::vector<int> everyRow;
    for (int r = 0; r < pm::kPageRows; ++r) everyRow.push_back(r);
    const struct {
        const char* what;
        void (*write)();
        std::vector<int> rows;  // 0-based, the rows written
    } cases[] = {
        {"a character poked", [] { platform::pokeVideo(3 * 160 + 8, 'x'); }, {3}},
        {"the last attribute poked", [] { platform::pokeVideo(3999, 0x4E); }, {24}},
        {"a poke past the page", [] { platform::pokeVideo(4000, 'x'); }, {}},
        {"console text in a window",
         [] {
             platform::consoleDefineWindow(10, 5, 14, 8);
             platform::consoleWrite(String("abc"));
         },
         {4}},
        {"console text past the window's right edge", [] { platform::consoleWrite(String("defg")); }, {4, 5}},
        {"a line end on the window's last row scrolls the window",
         [] {
             platform::consoleGotoXY(1, 4);
             platform::consoleWrite(String("z"));
             platform::consoleLineEnd();
         },
         {4, 5, 6, 7}},
        {"the window cleared in a new colour",
         [] {
             platform::consoleSetBackground(2);
             platform::consoleClearWindow();
         },
         {4, 5, 6, 7}},
        {"nothing written", [] {}, {}},
        {"power-on", [] { pm::powerOn(); }, everyRow},
    };
    pm::powerOn();
    pm::PageCopy copy;
    pm::updatePage(copy);
    ASSERT_EQ(copy.cells, pm::snapshotPage());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Every row's first character is poisoned in the copy.
        for (int r = 0; r < pm::kPageRows; ++r) copy.cells[r * 160] ^= 0xFF;
        c.write();
        pm::updatePage(copy);
        const pm::PageSnapshot page = pm::snapshotPage();
        for (int r = 0; r < pm::kPageRows; ++r) {
            const bool written = std::find(c.rows.begin(), c.rows.end(), r) != c.rows.end();
            if (!written) copy.cells[r * 160] ^= 0xFF;
            EXPECT_TRUE(std::equal(page.begin() + r * 160, page.begin() + (r + 1) * 160, copy.cells.begin() + r * 160))
                << "row " << r + 1 << (written ? ", written, not copied" : ", copied though not written");
            if (written) copy.cells[r * 160] = page[r * 160];
        }
        ASSERT_EQ(copy.cells, page);
    }
    pm::powerOn();
}

TEST(ColourDetection, PicksTheRichestTheTerminalHas) {
    const struct {
        const char *colorterm, *term, *sty;
        ColourMode mode;
    } cases[] = {
        {"truecolor", "xterm-256color", nullptr, ColourMode::TrueColour},
        {"24bit", "linux", nullptr, ColourMode::TrueColour},
        {nullptr, "xterm-256color", nullptr, ColourMode::Colour256},
        {"", "linux", nullptr, ColourMode::Colour8},
        // Entries of 8 colours for terminals that have more: no bold.
        {nullptr, "xterm", nullptr, ColourMode::Colour256},
        {nullptr, "tmux", nullptr, ColourMode::Colour256},
        {nullptr, "screen", nullptr, ColourMode::Colour16},
        {nullptr, "ansi", nullptr, ColourMode::Colour8},
        // GNU screen drops 24-bit colour, whatever its programs inherit.
        {"truecolor", "screen", "1234.pts-0.host", ColourMode::Colour16},
        {"truecolor", "screen-256color", nullptr, ColourMode::Colour256},
        {"truecolor", "xterm-256color", "1234.pts-0.host", ColourMode::Colour256},
        {"24bit", "xterm", "1234.pts-0.host", ColourMode::Colour256},
        {"truecolor", "tmux-256color", "", ColourMode::TrueColour},
        {nullptr, "no-such-terminal", nullptr, ColourMode::Colour16},
        {nullptr, nullptr, nullptr, ColourMode::Colour16},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.colorterm ? c.colorterm : "-") + " " + (c.term ? c.term : "-") + " " +
                     (c.sty ? c.sty : "-"));
        EXPECT_EQ(terminal::term::detectColourMode(c.colorterm, c.term, c.sty), c.mode);
    }
    const Capabilities xterm = terminal::term::detectCapabilities(nullptr, "xterm-256color");
    EXPECT_TRUE(xterm.repeat);
    EXPECT_TRUE(xterm.erase);
    EXPECT_TRUE(xterm.deleteCharacter);
    EXPECT_TRUE(xterm.insertCharacter);
    const Capabilities tmux = terminal::term::detectCapabilities(nullptr, "tmux-256color");
    EXPECT_FALSE(tmux.repeat);
    EXPECT_FALSE(tmux.erase);  // no background colour erase
}

// The words on an emulated screen, in reading order.
std::string wordsOnScreen(const vtest::Emulator& e) {
    std::string text;
    for (int r = 0; r < e.rows(); ++r) text += ' ' + e.row(r);
    std::string words;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == ' ') {
            if (!words.empty() && words.back() != ' ') words += ' ';
        } else {
            words += text[i];
        }
    }
    if (!words.empty() && words.back() == ' ') words.pop_back();
    return words;
}

TEST(SizeNotice, FitsAnySizeAndSaysHowLarge) {
    struct Case {
        int cols, rows;
        const char* says;
    };
    const Case cases[] = {
        {79, 25, "79×25"}, {40, 10, "40×10"}, {20, 8, "20×8"}, {12, 3, nullptr}, {1, 1, nullptr}, {200, 60, "200×60"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.cols) + "x" + std::to_string(c.rows));
        // An emulator of the terminal's size, autowrap on, holding old text.
        vtest::Emulator e(c.rows, c.cols);
        e.write("\x1b[31mold text everywhere");
        std::string out;
        frame::renderSizeNotice(c.cols, c.rows, out);
        EXPECT_EQ(strayControls(out), "");
        e.write(out);
        const std::string words = wordsOnScreen(e);
        EXPECT_EQ(words.find("old"), std::string::npos);
        if (c.says != nullptr) {
            // Every word whole, none wrapped by the terminal, nothing cut off.
            EXPECT_NE(words.find("80×25"), std::string::npos) << words;
            EXPECT_NE(words.find(c.says), std::string::npos) << words;
            EXPECT_EQ(words.find("Окну"), 0u) << words;
            EXPECT_TRUE(words.ends_with("окно.")) << words;
        }
        // Default colours after the notice.
        const VTermScreenCell cell = e.cell(0, 0);
        EXPECT_TRUE(VTERM_COLOR_IS_DEFAULT_FG(&cell.fg));
    }
}

}  // namespace
