// Terminal input bytes -> scan-code bytes.

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "machines/terminal/term/keys.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

std::string show(const Bytes& b) {
    static const char* digits = "0123456789ABCDEF";
    std::string s;
    for (std::uint8_t x : b) {
        if (!s.empty()) s += ' ';
        s += digits[x >> 4];
        s += digits[x & 15];
    }
    return s;
}

Bytes feed(terminal::term::KeyDecoder& d, const std::string& input) {
    Bytes scan;
    d.feed(reinterpret_cast<const std::uint8_t*>(input.data()), input.size(), scan);
    return scan;
}

// Everything the input gives, a silence at the end included.
std::string decode(const std::string& input, bool kitty = false) {
    terminal::term::KeyDecoder d;
    d.setKittyProtocol(kitty);
    Bytes scan = feed(d, input);
    d.flush(scan);
    return show(scan);
}

struct Case {
    const char* input;
    const char* scan;  // hex bytes, space-separated
};

void expectAll(const std::vector<Case>& cases, bool kitty) {
    for (const Case& c : cases) EXPECT_EQ(decode(c.input, kitty), c.scan) << "input: " << c.input;
}

TEST(KeyDecoder, LettersByPositionOnBothLayouts) {
    expectAll({
                  {"e", "12 92"}, {"E", "12 92"}, {"у", "12 92"}, {"У", "12 92"},
                  {"r", "13 93"}, {"к", "13 93"}, {"К", "13 93"},
                  {"i", "17 97"}, {"ш", "17 97"}, {"o", "18 98"}, {"щ", "18 98"},
                  {"p", "19 99"}, {"з", "19 99"}, {"j", "24 A4"}, {"о", "24 A4"},
                  {"k", "25 A5"}, {"л", "25 A5"}, {"L", "26 A6"}, {"Д", "26 A6"},
                  {" ", "39 B9"}, {"ё", "29 A9"}, {"Ё", "29 A9"},
              },
              false);
    // The whole layout, key by key.
    EXPECT_EQ(decode("йцукенгшщзхъфывапролджэячсмитьбю"), decode("qwertyuiop[]asdfghjkl;'zxcvbnm,."));
    EXPECT_EQ(decode("ЙЦУКЕНГШЩЗХЪФЫВАПРОЛДЖЭЯЧСМИТЬБЮ"), decode("QWERTYUIOP{}ASDFGHJKL:\"ZXCVBNM<>"));
}

TEST(KeyDecoder, DigitsAndShiftedCharactersGiveTheUnshiftedKey) {
    const std::string digits = decode("1234567890");
    EXPECT_EQ(digits, "02 82 03 83 04 84 05 85 06 86 07 87 08 88 09 89 0A 8A 0B 8B");
    EXPECT_EQ(decode("!@#$%^&*()"), digits);
    // The Russian layout's shifted digits, after a Cyrillic letter.
    EXPECT_EQ(decode("ф!\"№;%:?*()"), decode("a1234567890"));
    EXPECT_EQ(decode("-_=+[{]}\\|`~"), "0C 8C 0C 8C 0D 8D 0D 8D 1A 9A 1A 9A 1B 9B 1B 9B 2B AB 2B AB 29 A9 29 A9");
}

TEST(KeyDecoder, SharedCharactersFollowTheLastLayout) {
    expectAll({
                  {"a.", "1E 9E 34 B4"}, {"ф.", "1E 9E 35 B5"},
                  {"a,", "1E 9E 33 B3"}, {"ф,", "1E 9E 35 B5"},
                  {"a/", "1E 9E 35 B5"}, {"ф/", "1E 9E 2B AB"},
                  {"a?", "1E 9E 35 B5"}, {"ф?", "1E 9E 08 88"},
                  {"a;", "1E 9E 27 A7"}, {"ф;", "1E 9E 05 85"},
                  {"a\"", "1E 9E 28 A8"}, {"ф\"", "1E 9E 03 83"},
                  {"ф.a.", "1E 9E 35 B5 1E 9E 34 B4"},
                  {".", "34 B4"},  // Latin until a Cyrillic letter comes
                  {"ф1.", "1E 9E 02 82 35 B5"},  // digits do not switch
              },
              false);
}

TEST(KeyDecoder, ControlCharactersEscAndAlt) {
    expectAll({
                  {"\x1b", "01 81"},                    // lone Esc, settled by the silence
                  {"\x1b\x1b", "01 81 01 81"},
                  {"\x1b" "e", "12 92"},                // Alt+e
                  {"\x1bу", "12 92"},                   // Alt+у
                  {"\x1b\x7f", "0E 8E"},                // Alt+Backspace
                  {"\x1b[", "1A 9A"},                   // Alt+[ when nothing follows
                  {"\x1bO", "18 98"},                   // Alt+O when nothing follows
                  {"\r", "1C 9C"}, {"\n", "1C 9C"}, {"\t", "0F 8F"},
                  {"\x7f", "0E 8E"}, {"\x08", "0E 8E"},
                  {"\x05", "12 92"}, {"\x10", "19 99"}, {"\x0b", "25 A5"},  // Ctrl+E, Ctrl+P, Ctrl+K
                  {"\x03", "2E AE"},
              },
              false);
    EXPECT_EQ(decode(std::string(1, '\0')), "39 B9");
}

TEST(KeyDecoder, LoneEscWaitsForTheSilence) {
    terminal::term::KeyDecoder d;
    EXPECT_EQ(show(feed(d, "\x1b")), "");
    EXPECT_TRUE(d.pending());
    EXPECT_EQ(show(feed(d, "[A")), "E0 48 E0 C8");  // it was an arrow after all
    EXPECT_FALSE(d.pending());
    feed(d, "\x1b");
    Bytes scan;
    d.flush(scan);
    EXPECT_EQ(show(scan), "01 81");
    EXPECT_FALSE(d.pending());
}

TEST(KeyDecoder, CtrlKeysThatWouldBeSignalsAreReported) {
    terminal::term::KeyDecoder d;
    EXPECT_EQ(show(feed(d, "\x03")), "2E AE");
    EXPECT_EQ(d.takeSignalKeys(), terminal::term::kCtrlC);
    EXPECT_EQ(d.takeSignalKeys(), 0u);
    feed(d, "\x1a\x1c");
    EXPECT_EQ(d.takeSignalKeys(), terminal::term::kCtrlZ | terminal::term::kCtrlBackslash);
    feed(d, "c\x1b[27;5;99~");  // a plain c, then Ctrl+c in xterm's modifyOtherKeys form
    EXPECT_EQ(d.takeSignalKeys(), terminal::term::kCtrlC);
    d.setKittyProtocol(true);
    EXPECT_EQ(show(feed(d, "\x1b[1089::99;5u")), "2E");  // Ctrl+с on the Russian layout
    EXPECT_EQ(d.takeSignalKeys(), terminal::term::kCtrlC);
    EXPECT_EQ(show(feed(d, "\x1b[1089::99;5:3u")), "AE");  // its release is no new press
    EXPECT_EQ(d.takeSignalKeys(), 0u);
    // A modifier field of 0 holds nothing: modifiers count from 1.
    for (const char* input : {"\x1b[99;0u", "\x1b[99;0:1u", "\x1b[27;0;99~", "\x1b[1089::99;0u"}) {
        feed(d, input);
        EXPECT_EQ(d.takeSignalKeys(), 0u) << input;
    }
}

TEST(KeyDecoder, ExtendedAndFunctionKeysInTheirTerminalForms) {
    expectAll({
                  {"\x1b[A", "E0 48 E0 C8"}, {"\x1bOA", "E0 48 E0 C8"}, {"\x1b[1;5A", "E0 48 E0 C8"},
                  {"\x1b[B", "E0 50 E0 D0"}, {"\x1bOB", "E0 50 E0 D0"},
                  {"\x1b[C", "E0 4D E0 CD"}, {"\x1b[1;2C", "E0 4D E0 CD"},
                  {"\x1b[D", "E0 4B E0 CB"}, {"\x1bO5D", "E0 4B E0 CB"},
                  {"\x1b[H", "E0 47 E0 C7"}, {"\x1bOH", "E0 47 E0 C7"}, {"\x1b[1~", "E0 47 E0 C7"},
                  {"\x1b[7~", "E0 47 E0 C7"},
                  {"\x1b[F", "E0 4F E0 CF"}, {"\x1bOF", "E0 4F E0 CF"}, {"\x1b[4~", "E0 4F E0 CF"},
                  {"\x1b[2~", "E0 52 E0 D2"}, {"\x1b[3~", "E0 53 E0 D3"}, {"\x1b[3;5~", "E0 53 E0 D3"},
                  {"\x1b[5~", "E0 49 E0 C9"}, {"\x1b[6~", "E0 51 E0 D1"},
                  {"\x1bOP", "3B BB"}, {"\x1b[1;2P", "3B BB"}, {"\x1b[[A", "3B BB"}, {"\x1b[11~", "3B BB"},
                  {"\x1bOQ", "3C BC"}, {"\x1bOR", "3D BD"}, {"\x1b[13~", "3D BD"}, {"\x1bOS", "3E BE"},
                  {"\x1b[[E", "3F BF"}, {"\x1b[15~", "3F BF"}, {"\x1b[17~", "40 C0"}, {"\x1b[21~", "44 C4"},
                  {"\x1b[23~", "57 D7"}, {"\x1b[24~", "58 D8"},
                  {"\x1bOM", "E0 1C E0 9C"}, {"\x1bOo", "E0 35 E0 B5"}, {"\x1bOu", "4C CC"},
                  {"\x1bOj", "37 B7"}, {"\x1bOp", "52 D2"}, {"\x1b[E", "4C CC"},
                  {"\x1b[Z", "0F 8F"},
              },
              false);
}

TEST(KeyDecoder, AnswersAreReportedOrSwallowed) {
    expectAll({
                  {"\x1b[12;40R", ""},                 // cursor position report
                  {"\x1b[I\x1b[O", ""},                // focus in, focus out
                  {"\x1b[200~ok\x1b[201~", "18 98 25 A5"},  // a paste is just keys
                  {"\x1b[>41;354;0c", ""},             // secondary device attributes
                  {"\x1b[<0;10;5M\x1b[<0;10;5m", ""},  // mouse reports
                  {"\x1b[?1;2$y", ""},
                  {"\x1b[M !!e", "12 92"},             // X10 mouse: three raw bytes
              },
              false);
    terminal::term::KeyDecoder d;
    EXPECT_EQ(show(feed(d, "\x1b[?15u" "e" "\x1b[?62;22c")), "12 92");
    const terminal::term::Replies r = d.takeReplies();
    EXPECT_EQ(r.keyboardFlags, 15);
    EXPECT_TRUE(r.deviceAttributes);
    const terminal::term::Replies none = d.takeReplies();
    EXPECT_EQ(none.keyboardFlags, -1);
    EXPECT_FALSE(none.deviceAttributes);
    feed(d, "\x1b[?0u");  // a terminal that knows the protocol with nothing pushed
    EXPECT_EQ(d.takeReplies().keyboardFlags, 0);
}

TEST(KeyDecoder, KittyEventsPressRepeatRelease) {
    expectAll({
                  {"\x1b[101u", "12"}, {"\x1b[101;1:1u", "12"}, {"\x1b[101;1:2u", "12"}, {"\x1b[101;1:3u", "92"},
                  {"\x1b[1091::101u\x1b[1091::101;1:3u", "12 92"},  // у with its base-layout key e
                  {"\x1b[1091u", "12"},                              // no base key given: the letter's own key
                  {"\x1b[101:69;2u", "12"},                          // Shift+e
                  {"\x1b[49:33;2u", "02"},                           // Shift+1
                  {"\x1b[46::47u", "35"},                            // . on the Russian layout's / key
                  {"\x1b[101;1;101u", "12"},                         // with its text
                  {"\x1b[57441;2u\x1b[57441;1:3u", "2A AA"},         // left Shift itself
                  {"\x1b[57448;5u", "E0 1D"},                        // right Ctrl
                  {"\x1b[27u\x1b[27;1:3u", "01 81"},
                  {"\x1b[13u", "1C"}, {"\x1b[57414u", "E0 1C"}, {"\x1b[57399;129u", "52"},
                  {"\x1b[A\x1b[1;1:2A\x1b[1;1:3A", "E0 48 E0 48 E0 C8"},
                  {"\x1b[1;5:3D", "E0 CB"}, {"\x1b[3;1:3~", "E0 D3"}, {"\x1b[5;3~", "E0 49"},
                  {"\x1b[1;1:3P", "BB"}, {"\x1b[13;1:3~", "BD"},
                  {"\x1b[57361u\x1b[57361;1:3u", "E0 2A E0 37 E0 B7 E0 AA"},  // Print Screen
                  {"\x1b[57362u\x1b[57362;1:3u", "E1 1D 45 E1 9D C5"},        // Pause: no break
                  {"\x1b[57376u", ""},                               // F13: no such PC key
                  {"e", "12 92"},                                    // text (a paste) stays a whole key
              },
              true);
    // Without the protocol pushed, events are whole keys and releases nothing.
    expectAll({{"\x1b[101u", "12 92"}, {"\x1b[101;1:3u", ""}, {"\x1b[1;1:3A", ""}}, false);
}

TEST(KeyDecoder, BrokenInputIsDroppedWithoutStalling) {
    expectAll({
                  {"\x1b[99xe", "12 92"},                         // unknown sequence
                  {"\x1b[1\re", "1C 9C 12 92"},                   // broken off by a control byte
                  {"\x1b[1;5\x1b[Ae", "E0 48 E0 C8 12 92"},      // broken off by a new sequence
                  {"\x1b[1;5", ""},                               // unfinished at the silence
                  {"\x1b[?1;2", ""},
                  {"\x1b[1:2:3:4:5;6:7:8;9;10;11;12u", ""},       // too many fields, no key
                  {"\x1b[99999999999999999999~e", "12 92"},       // huge numbers
                  {"\xd1" "e", "12 92"}, {"\xff" "e", "12 92"}, {"\x80\xbf" "e", "12 92"},
                  {"\xc0\xaf", ""}, {"\xe0\x80\xaf", ""},        // overlong UTF-8
                  {"\xed\xa0\x80", ""}, {"\xf4\x90\x80\x80", ""},  // surrogate, above U+10FFFF
                  {"\xe2\x82", ""},                               // cut short at the silence
                  {"\xe2\x84\x96", "04 84"},                      // № is a key
                  {"€", ""}, {"\xc2\x9b" "e", "12 92"},           // no key for it; C1 control
                  {"\x9b" "A", "1E 9E"},                          // no 8-bit CSI
              },
              false);
    // Overlong sequences: dropped, the byte after them a key again.
    EXPECT_EQ(decode("\x1b[" + std::string(10000, '1') + "Ae"), "12 92");
    EXPECT_EQ(decode("\x1bO" + std::string(100, '1') + "Ae"), "12 92");
}

TEST(KeyDecoder, ControlStringsAreSkippedWholeUpToTheirEnd) {
    for (bool kitty : {false, true}) {
        SCOPED_TRACE(kitty ? "kitty protocol" : "legacy");
        expectAll({
                      {"\x1bP1$r0m\x1b\\e", "12 92"},                    // DCS: an answer to DECRQSS
                      {"\x1b_Gi=31;OK\x1b\\e", "12 92"},                 // APC: a graphics answer
                      {"\x1b]11;rgb:0000/0000/0000\x07" "e", "12 92"},    // OSC ended by BEL
                      {"\x1b]11;rgb:0000/0000/0000\x1b\\e", "12 92"},    // and by ST
                      {"\x1b]2;Привет, 1 2\x1b\\e", "12 92"},            // text in it
                      {"\x1b^pm\x1b\\e", "12 92"}, {"\x1bXsos\x1b\\e", "12 92"},  // PM, SOS
                      {"\x1bP1\x07" "2\x03\r\x1b\\e", "12 92"},          // BEL ends no DCS; controls in it
                      // An Esc ends it and begins a key (an arrow pressed and let go).
                      {"\x1bP1$r\x1b[A\x1b[1;1:3Ae", "E0 48 E0 C8 12 92"},
                      {"\x1bP1$r\x1b\x1b[A\x1b[1;1:3A", "E0 48 E0 C8"},
                      {"\x1bP1$r\x18" "e", "2D AD 12 92"},                // CAN breaks it off, a key itself
                      {"\x1b]1$r\x1a" "e", "2C AC 12 92"},                // and SUB
                      {"\x1bP1$r\x1b", ""},                               // its Esc at the silence: no key
                      {"\x1bP1$r", ""},                                    // unfinished
                      // Nothing after the introducer by the silence: Alt and the key.
                      {"\x1bP", "19 99"}, {"\x1b]", "1B 9B"}, {"\x1b_", "0C 8C"}, {"\x1b^", "07 87"},
                      {"\x1bX", "2D AD"},
                  },
                  kitty);
    }
    // A silence inside the string does not end it: what follows is still
    // part of it.
    terminal::term::KeyDecoder d;
    EXPECT_EQ(show(feed(d, "\x1bP1$r")), "");
    EXPECT_FALSE(d.pending());
    Bytes scan;
    d.flush(scan);
    EXPECT_EQ(show(scan), "");
    EXPECT_EQ(show(feed(d, "0m\x1b")), "");
    EXPECT_TRUE(d.pending());  // the Esc may be the user's
    EXPECT_EQ(show(feed(d, "\\e")), "12 92");
}

// A stream of every kind of input, no part of which needs the silence.
const std::string kStream =
    "eу.ф.1!\"№\x1b" "e\r\n\t\x7f\x03\x1b[A\x1bOB\x1b[1;5C\x1b[3~\x1b[15~\x1b[[A\x1bOM"
    "\x1b[12;40R\x1b[I\x1b[200~ok\x1b[201~\x1b[?15u\x1b[?62;22c\x1b[>1;2c\x1b[99x"
    "\x1b[1091::101u\x1b[101;1:3u\x1b[57441;2u\x1b[1;1:3A\x1b[27;5;99~"
    "\xd1\x84\xe2\x84\x96\xc0\xaf\xd1" "e\x1b[1\rк"
    "\x1bP1$r0m\x1b\\\x1b]11;rgb:0/0/0\x07\x1b_Gi=1;OK\x1b\\\x1bP1\x1b[B\x1b]0\x18" "e";

TEST(KeyDecoder, ReadsSplitAnywhereGiveTheSameKeys) {
    for (bool kitty : {false, true}) {
        const std::string whole = decode(kStream, kitty);
        for (std::size_t cut = 0; cut <= kStream.size(); ++cut) {
            terminal::term::KeyDecoder d;
            d.setKittyProtocol(kitty);
            Bytes scan = feed(d, kStream.substr(0, cut));
            const Bytes rest = feed(d, kStream.substr(cut));
            scan.insert(scan.end(), rest.begin(), rest.end());
            d.flush(scan);
            EXPECT_EQ(show(scan), whole) << "cut at " << cut;
        }
        terminal::term::KeyDecoder d;
        d.setKittyProtocol(kitty);
        Bytes scan;
        for (char c : kStream) {
            const Bytes one = feed(d, std::string(1, c));
            scan.insert(scan.end(), one.begin(), one.end());
        }
        d.flush(scan);
        EXPECT_EQ(show(scan), whole) << "byte by byte";
    }
}

TEST(KeyDecoder, RandomBytesNeitherCrashNorStall) {
    std::mt19937 rng(7);
    static const std::uint8_t favourites[] = {0x1B, '[', 'O', '?', ';', ':', '1', '5', '~', 'u', 'A', 0xD1,
                                              0x84, 0xE2, 0x80, 0x00, 0x7F, 'e', 'c', '<', 'M'};
    for (int round = 0; round < 200; ++round) {
        terminal::term::KeyDecoder d;
        d.setKittyProtocol(round % 2 == 1);
        std::string input;
        const int n = 1 + static_cast<int>(rng() % 2000);
        for (int i = 0; i < n; ++i)
            input += static_cast<char>(rng() % 3 == 0 ? rng() % 256 : favourites[rng() % sizeof favourites]);
        Bytes scan;
        for (std::size_t pos = 0; pos < input.size();) {
            const std::size_t len = std::min<std::size_t>(input.size() - pos, 1 + rng() % 64);
            d.feed(reinterpret_cast<const std::uint8_t*>(input.data() + pos), len, scan);
            pos += len;
            if (rng() % 8 == 0) d.flush(scan);
        }
        // A key sends at most eight bytes, and the decoder holds no backlog.
        EXPECT_LE(scan.size(), 8 * input.size());
        d.flush(scan);
        EXPECT_FALSE(d.pending());
        d.takeReplies();
        d.takeSignalKeys();
        EXPECT_EQ(show(feed(d, "\x1b[1;1:3Ae")), round % 2 == 1 ? "E0 C8 12 92" : "12 92");
    }
}

}  // namespace
