// The real machine's pure pieces: the tick schedule, the start-up messages
// in the terminal's encoding with every value from outside made visible, and
// what the keyboard thread takes out of the input before the key decoder.
#include <gtest/gtest.h>

#include <csignal>

#include "machines/terminal/messages.h"
#include "machines/terminal/tick_schedule.h"
#include "platform/visible_text.h"

namespace {

using terminal::TickSchedule;

constexpr std::int64_t kSecond = 1000000000;

TEST(TickSchedule, TickNFallsAtNTimesTheExactPeriodWithoutDrift) {
    TickSchedule s(5 * kSecond, 1);
    // Waking exactly on time (and a little late) never moves later deadlines.
    std::int64_t last = 0;
    for (std::uint64_t n = 1; n <= 18206500; ++n) {  // about 11.6 days
        last = s.deadline();
        if (n == 1) {
            EXPECT_EQ(last, 5 * kSecond + 54925401);  // 65536 / 1193182 s, rounded down
        }
        s.delivered(last + (n % 7) * 1000000);
    }
    // Tick 18206500 exactly: 18206500 x 65536 / 1193182 s after the start.
    const long double exact = 5.0L * kSecond + 18206500.0L * 65536 * kSecond / 1193182;
    EXPECT_NEAR(static_cast<long double>(last), exact, 1.0L);
}

TEST(TickSchedule, AfterAStallTheCountStartsAgainWithoutABurst) {
    TickSchedule s(0, 1);
    const std::int64_t period = s.periodNs();
    s.delivered(s.deadline());  // tick 1 on time
    const std::int64_t due2 = s.deadline();
    EXPECT_EQ(due2, 2 * 65536LL * kSecond / 1193182);
    // Stopped for ten seconds: tick 2 comes late, the next one a period later.
    const std::int64_t woke = due2 + 10 * kSecond;
    s.delivered(woke);
    EXPECT_EQ(s.deadline(), woke + period);
    // Lateness within one period is jitter, not a stall: the grid holds.
    TickSchedule j(0, 1);
    j.delivered(j.deadline() + period - 1);
    EXPECT_EQ(j.deadline(), 2 * 65536LL * kSecond / 1193182);
}

TEST(TickSchedule, TimeScaleShortensThePeriodAndBadValuesAreRefused) {
    EXPECT_EQ(TickSchedule(0, 10).periodNs(), 65536LL * kSecond / 1193182 / 10);
    const struct {
        const char* text;
        int scale;
    } cases[] = {{nullptr, 1}, {"", 1}, {"1", 1}, {"50", 50}, {"1000", 1000}, {"0", 0},
                 {"1001", 0}, {"-2", 0}, {"2x", 0}, {"1.5", 0}, {"99999999999", 0}};
    for (const auto& c : cases) EXPECT_EQ(terminal::parseTimeScale(c.text), c.scale) << (c.text ? c.text : "null");
}

TEST(Messages, CodePage866InTheLocaleEncodingWithControlsVisible) {
    const char* utf8 = "UTF-8";
    const struct {
        std::string message, raw, codeset, shown;
    } cases[] = {
        // "Ошибка" in code page 866.
        {"\x8e\xe8\xa8\xa1\xaa\xa0", "", utf8, "Ошибка"},
        {"\x8e\xe8\xa8\xa1\xaa\xa0", "", "KOI8-R", "\xef\xdb\xc9\xc2\xcb\xc1"},
        {"\x8e\xe8\xa8\xa1\xaa\xa0", "", "ANSI_X3.4-1968", "Oshibka"},  // transliterated
        // A name of code page 866 characters with control bytes in it.
        {"file \x1b[2J\x07\x7f\x9f.txt", "", utf8, "file ^[[2J^G^?Я.txt"},
        {std::string("a\0b", 3), "", utf8, "a^@b"},
        // An argument that code page 866 cannot hold reaches the message as the
        // user's own bytes and is shown as typed.
        {"\x94\xa0\xa9\xab 名前\x1b.txt", "名前\x1b.txt", utf8, "Файл 名前^[.txt"},
        {"\x94\xa0\xa9\xab \xff\xfe\xc2\x85", "\xff\xfe\xc2\x85", utf8, "Файл \\xFF\\xFE\\xC2\\x85"},
        {"\x94\xa0\xa9\xab \xc2\x9b" "2J", "\xc2\x9b" "2J", "KOI8-R", "\xe6\xc1\xca\xcc \\xC2\\x9B2J"},
        {"\x94 \x9b" "2J\xc1", "\x9b" "2J\xc1", "ANSI_X3.4-1968", "F \\x9B2J\xc1"},
        // A truncated message keeps only the head of the argument.
        {"\x94 名", "名前", utf8, "Ф 名"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(terminal::terminalText(c.message, c.raw, c.codeset.c_str()), c.shown) << c.shown;
}

// Every value from outside: no byte that a terminal could take for a
// control, in a UTF-8 locale and in any other.
TEST(Messages, ValuesFromOutsideShowTheirControlsAsText) {
    const struct {
        std::string value;
        bool utf8;
        std::string shown;
    } cases[] = {
        {"a\x1b[2J\x07\x7f", true, "a^[[2J^G^?"},
        {"a\x1b[2J\x07\x7f", false, "a^[[2J^G^?"},
        {std::string("\0x", 2), true, "^@x"},
        // CSI as a C1 control: UTF-8 encoded, or a raw byte.
        {"\xc2\x9b" "2J", true, "\\xC2\\x9B2J"},
        {"\xc2\x9b" "2J", false, "\\xC2\\x9B2J"},
        {"\x9b" "2J", true, "\\x9B2J"},
        {"\x9b" "2J", false, "\\x9B2J"},
        {"\xc2\x85\xc2\x9f", true, "\\xC2\\x85\\xC2\\x9F"},
        // Text of the locale stays; what is not text there is shown as bytes.
        {"Файл №", true, "Файл №"},
        {"\xf0\xd2\xc9", false, "\xf0\xd2\xc9"},  // KOI8-R letters
        {"\xf0\xd2\xc9", true, "\\xF0\\xD2\\xC9"},
        {"\xc2\xa0", false, "\xc2\xa0"},
        // A UTF-8 character that holds a byte 80h-9Fh goes whole where that
        // byte would be a control.
        {"\xe2\x84\x96", false, "\\xE2\\x84\\x96"},
        {"\xc0\x9b", true, "\\xC0\\x9B"},  // overlong, not UTF-8
        {"\xc0\x9b", false, "\xc0\\x9B"},
        {"\xe2\x84", true, "\\xE2\\x84"},  // cut short
    };
    for (const auto& c : cases)
        EXPECT_EQ(platform::visibleText(c.value, c.utf8), c.shown) << c.shown << (c.utf8 ? ", UTF-8" : ", not UTF-8");
}

}  // namespace
