// The key decoder under input as users and terminals really send it: large
// pastes, held keys for a long time, garbage, all of it split anywhere. It
// never crashes or stalls, holds nothing back once a key is complete, and its
// output for any read is bounded by that read.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "machines/terminal/term/keys.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// Feeds `input` in pieces as a reader of the terminal would get them:
// `sizes` cycles through the read sizes. Checks that no read gives more than
// a bounded burst, and returns all the scan codes.
Bytes feedInReads(terminal::term::KeyDecoder& d, const std::string& input, const std::vector<std::size_t>& sizes) {
    Bytes all, scan;
    std::size_t pos = 0;
    for (std::size_t k = 0; pos < input.size(); ++k) {
        const std::size_t len = std::min(sizes[k % sizes.size()], input.size() - pos);
        scan.clear();
        d.feed(reinterpret_cast<const std::uint8_t*>(input.data() + pos), len, scan);
        // Four scan bytes at most per input byte, plus what a sequence begun
        // in an earlier read (at most its first bytes) completes now.
        EXPECT_LE(scan.size(), 4 * len + 8) << "read at " << pos;
        all.insert(all.end(), scan.begin(), scan.end());
        pos += len;
    }
    return all;
}

Bytes keysOf(const std::string& text) {
    terminal::term::KeyDecoder d;
    Bytes scan;
    d.feed(reinterpret_cast<const std::uint8_t*>(text.data()), text.size(), scan);
    d.flush(scan);
    return scan;
}

// 100 KB of text as a paste brings it: both layouts, digits, punctuation,
// line ends and tabs.
std::string pasteText() {
    static const char* const words[] = {"Варнибулок ", "threads ", "буфер 2: ", "12345 ", "(a/b), ", "«ёЁ» ",
                                        "x=y+1; ", "\r\n", "\t", "№7. "};
    std::mt19937 rng(11);
    std::string text;
    while (text.size() < 100 * 1024) text += words[rng() % (sizeof words / sizeof *words)];
    return text;
}

std::size_t countKeys(const Bytes& scan) {
    std::size_t makes = 0;
    for (std::size_t i = 0; i < scan.size(); ++i)
        if (scan[i] != 0xE0 && !(scan[i] & 0x80)) ++makes;
    return makes;
}

TEST(KeyDecoderUnderLoad, APasteOf100KBGivesEveryKeyWhateverTheReads) {
    const std::string text = pasteText();
    const Bytes whole = keysOf(text);
    // Every character with a key gives one make and one break; « and » have none.
    std::size_t characters = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto b = static_cast<unsigned char>(text[i]);
        if ((b & 0xC0) == 0x80) continue;
        if (text.compare(i, 2, "«") == 0 || text.compare(i, 2, "»") == 0) continue;
        ++characters;
    }
    EXPECT_EQ(countKeys(whole), characters);
    EXPECT_EQ(whole.size(), 2 * characters);

    const struct {
        const char* name;
        std::string wrapped;
        std::vector<std::size_t> reads;
        bool kitty;
    } cases[] = {
        {"plain, 512-byte reads", text, {512}, false},
        {"bracketed, odd reads", "\x1b[200~" + text + "\x1b[201~", {1, 7, 4095, 3, 511}, false},
        {"bracketed, kitty protocol", "\x1b[200~" + text + "\x1b[201~", {2, 1024, 5}, true},
        {"byte by byte", text, {1}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        terminal::term::KeyDecoder d;
        d.setKittyProtocol(c.kitty);
        const Bytes got = feedInReads(d, c.wrapped, c.reads);
        // The paste ends on a whole character: nothing waits for a silence.
        EXPECT_FALSE(d.pending());
        EXPECT_TRUE(got == whole) << got.size() << " scan bytes instead of " << whole.size();
    }
}

TEST(KeyDecoderUnderLoad, AKeyHeldForAMinuteRepeatsWithoutBacklog) {
    // 50 repeats a second for a minute, each repeat its own read; between the
    // repeats the keyboard thread sees 20 ms of silence, less than the time it
    // waits before it settles a lone Esc.
    constexpr int kRepeats = 50 * 60;
    const struct {
        const char* name;
        std::string press, repeat, release;
        bool kitty;
        bool settleEach;  // the silence between repeats is long enough to settle
        Bytes each;       // scan codes each repeat gives at once
        Bytes last;       // and what the release or the final silence gives
    } cases[] = {
        {"letter", "", "e", "", false, false, {0x12, 0x92}, {}},
        {"Cyrillic letter", "", "у", "", false, false, {0x12, 0x92}, {}},
        {"arrow", "", "\x1b[A", "", false, false, {0xE0, 0x48, 0xE0, 0xC8}, {}},
        {"arrow, application mode", "", "\x1bOA", "", false, false, {0xE0, 0x48, 0xE0, 0xC8}, {}},
        {"F5", "", "\x1b[15~", "", false, false, {0x3F, 0xBF}, {}},
        // A repeated Esc is settled by the next one; the last by the silence.
        {"Esc", "\x1b", "\x1b", "", false, false, {0x01, 0x81}, {0x01, 0x81}},
        {"Esc, slow", "", "\x1b", "", false, true, {0x01, 0x81}, {}},
        {"kitty letter", "\x1b[101u", "\x1b[101;1:2u", "\x1b[101;1:3u", true, false, {0x12}, {0x92}},
        {"kitty arrow", "\x1b[A", "\x1b[1;1:2A", "\x1b[1;1:3A", true, false, {0xE0, 0x48}, {0xE0, 0xC8}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        terminal::term::KeyDecoder d;
        d.setKittyProtocol(c.kitty);
        Bytes scan;
        if (!c.press.empty()) {
            d.feed(reinterpret_cast<const std::uint8_t*>(c.press.data()), c.press.size(), scan);
            scan.clear();
        }
        std::size_t wrong = 0;
        for (int i = 0; i < kRepeats; ++i) {
            d.feed(reinterpret_cast<const std::uint8_t*>(c.repeat.data()), c.repeat.size(), scan);
            if (c.settleEach) d.flush(scan);
            if (scan != c.each) ++wrong;
            scan.clear();
        }
        EXPECT_EQ(wrong, 0u) << "repeats that did not give their key at once";
        d.feed(reinterpret_cast<const std::uint8_t*>(c.release.data()), c.release.size(), scan);
        d.flush(scan);
        EXPECT_EQ(scan, c.last);
        EXPECT_FALSE(d.pending());
    }
}

TEST(KeyDecoderUnderLoad, GarbageNeverStallsTheKeysAfterIt) {
    // Each kind of garbage, a megabyte of it in reads of the keyboard
    // thread's size; then the silence, and a key must come through as itself.
    std::mt19937 rng(3);
    const auto random = [&](std::size_t n, const std::string& alphabet) {
        std::string s;
        for (std::size_t i = 0; i < n; ++i)
            s += alphabet.empty() ? static_cast<char>(rng() % 256) : alphabet[rng() % alphabet.size()];
        return s;
    };
    constexpr std::size_t kMB = 1 << 20;
    const struct {
        const char* name;
        std::string input;
    } cases[] = {
        {"random bytes", random(kMB, "")},
        {"escape-sequence bytes", random(kMB, std::string("\x1b[O?;:0123456789~uAM<>\x1b\x1b", 22))},
        {"unterminated CSI", "\x1b[" + std::string(kMB, '1')},
        {"unterminated CSI parameters", "\x1b[?" + random(kMB, "0123456789;:")},
        {"unterminated SS3", "\x1bO" + std::string(kMB, ';')},
        {"CSI intermediates", "\x1b[" + std::string(kMB, ' ')},
        {"UTF-8 lead bytes", random(kMB, "\xc2\xe0\xf0\xf4\xdf")},
        {"UTF-8 continuation bytes", random(kMB, "\x80\x9b\xbf")},
        {"overlong and surrogate UTF-8", random(kMB / 4, "") + std::string(kMB / 2, '\xc0') + "\xed\xa0"},
        {"mouse reports", random(kMB, std::string("\x1b[M\x1b[<0;1;1M", 13))},
        {"answers", random(kMB, std::string("\x1b[?15u\x1b[?62;22c\x1b[12;40R", 22))},
        {"only Esc", std::string(kMB, '\x1b')},
        {"NUL bytes", std::string(kMB, '\0')},
        {"unterminated control string", "\x1bP" + random(kMB, "0123456789;$r\x07")},
        {"control strings", random(kMB, std::string("\x1bP\x1b]\x1b_\x1b\\;1\x07\x18", 12))},
    };
    for (bool kitty : {false, true}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (kitty ? ", kitty protocol" : ""));
            terminal::term::KeyDecoder d;
            d.setKittyProtocol(kitty);
            feedInReads(d, c.input, {512});
            Bytes scan;
            d.flush(scan);
            EXPECT_FALSE(d.pending());
            d.takeReplies();
            d.takeSignalKeys();
            scan.clear();
            // A key that begins with Esc ends a control string left open (a
            // letter would still be part of it); after it a letter is itself.
            d.feed(reinterpret_cast<const std::uint8_t*>("\x1b[Ae"), 4, scan);
            // Under the kitty protocol the arrow is a press, its release to come.
            const Bytes want = kitty ? Bytes{0xE0, 0x48, 0x12, 0x92} : Bytes{0xE0, 0x48, 0xE0, 0xC8, 0x12, 0x92};
            EXPECT_EQ(scan, want);
            EXPECT_FALSE(d.pending());
        }
    }
}

}  // namespace
