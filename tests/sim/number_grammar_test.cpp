// Numbers in both programs' options and variables follow one strict grammar:
// decimal digits, a fraction only for times, no sign, no space, no other base,
// a range checked rather than clamped to; what is refused is named in one line.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "machines/sim/cli.h"
#include "machines/terminal/tick_schedule.h"
#include "platform/user_values.h"
#include "support/run_sim.h"

namespace {

// One spelling of a time and whether the grammar accepts it. The same list is run through every
// option that takes a time.
struct Case {
    const char* text;
    bool taken;
};

// What zolt-sim's parser makes of `args`: the message when it refuses them.
std::optional<std::string> refusal(const std::vector<std::string>& args, sim::cli::CommandLine& settings) {
    // An empty result means the arguments were accepted, and settings then holds what they set,
    // which the caller can inspect. Only UsageError counts as a refusal; another exception would
    // escape and fail the test.
    try {
        sim::cli::parse(args, settings);
    } catch (const sim::cli::UsageError& e) {
        // Checked here so that every refusal passing through this helper is also held to the
        // one-line rule.
        EXPECT_EQ(e.message.find('\n'), std::string::npos) << e.message;
        return e.message;
    }
    return std::nullopt;
}

TEST(NumberGrammar, Seeds) {
    const struct {
        const char* text;
        // Empty means refused. No number could serve as that mark, since 0 and the largest 64-bit
        // value are both valid seeds. One above that maximum must be refused, not wrapped round to
        // 0, and 007 is decimal 7.
        std::optional<std::uint64_t> seed;
    } cases[] = {
        {"0", 0},
        {"42", 42},
        {"007", 7},
        {"18446744073709551615", UINT64_MAX},
        {"-1", {}},
        {"+1", {}},
        {"18446744073709551616", {}},
        {"99999999999999999999999", {}},
        {"", {}},
        {" 1", {}},
        {"1 ", {}},
        {"0x10", {}},
        {"1e3", {}},
        {"1.0", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("--seed '") + c.text + "'");
        sim::cli::CommandLine settings;
        const auto error = refusal({"--seed", c.text}, settings);
        if (c.seed) {
            // The message is evaluated only when the expectation fails, which is exactly when
            // error holds a value, so the dereference is sound.
            EXPECT_FALSE(error) << *error;
            EXPECT_EQ(settings.options.seed, *c.seed);
        } else {
            // Has to be an ASSERT because the next line dereferences error.
            ASSERT_TRUE(error);
            EXPECT_NE(error->find("--seed"), std::string::npos) << *error;
        }
    }
}

// Every option that takes a time reads it the same way.
TEST(NumberGrammar, TimesOfEveryOption) {
    const Case cases[] = {
        {"0", true},      {"10", true},    {"9.5", true},   {"0.05", true},        {"00.50", true},
        {"1000000000", true}, {"1000000000.0", true},       {"1000000000.5", false},
        // Above the bound by less than a double tells apart: still above it.
        {"1000000000.0000000001", false}, {"999999999.99999999999", true}, {"0001000000000.000", true},
        {"-1", false},    {"-0", false},   {"+5", false},   {" 5", false},         {"5 ", false},
        {"0x10", false},  {"1e3", false},  {"5.", false},   {".5", false},         {"", false},
        {"inf", false},   {"nan", false},  {"1,5", false},  {"5..1", false},
    };
    const struct {
        const char* option;
        std::string (*value)(const std::string& t);
    } options[] = {
        {"--at", [](const std::string& t) { return t; }},
        {"--until", [](const std::string& t) { return t; }},
        {"--key", [](const std::string& t) { return t + ":Esc"; }},
        {"--scan", [](const std::string& t) { return t + ":0x01"; }},
    };
    for (const auto& o : options)
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(o.option) + " '" + c.text + "'");
            sim::cli::CommandLine settings;
            const auto error = refusal({o.option, o.value(c.text)}, settings);
            EXPECT_EQ(!error, c.taken) << error.value_or("");
            if (error) {
                EXPECT_EQ(*error, std::string("bad time for ") + o.option + ": '" + c.text + "'");
            }
        }
    // --png reads its time the same way; a bad one ends zolt-sim at once.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("--png '") + c.text + "'");
        const simtest::SimRun r =
            simtest::runSim(ZOLT_SIM_BINARY, {"--until", "0", "--png", std::string(c.text) + ":/dev/null/x.png"});
        if (c.taken) {
            // Taken as a time: refused for the file or the run's end instead.
            EXPECT_EQ(r.err.find("--png takes T:FILE"), std::string::npos) << r.err;
        } else {
            EXPECT_EQ(r.status, 2);
            EXPECT_EQ(r.err, std::string("zolt-sim: --png takes T:FILE (T in virtual seconds), not '") + c.text +
                                 ":/dev/null/x.png'\n");
        }
    }
}

TEST(NumberGrammar, RefusedValuesEndZoltSimWithOneLineAndStatus2) {
    const std::vector<std::string> refused[] = {{"--seed", "-1"}, {"--until", "0x10"}, {"--key", " 1:Esc"}};
    for (const std::vector<std::string>& args : refused) {
        SCOPED_TRACE(args[0] + " " + args[1]);
        const simtest::SimRun r = simtest::runSim(ZOLT_SIM_BINARY, args);
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.out, "");
        EXPECT_NE(r.err.find(args[0]), std::string::npos) << r.err;
        // The first newline must be the last character, which means exactly one line. Empty text
        // would also satisfy this, as npos equals 0 - 1, but the check above already requires the
        // option's name.
        EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << r.err;
    }
}

// Here 0 can mark a refusal because the smallest accepted scale is 1. A null or empty text is not
// an error but gives the default of 1, while 1001 is refused rather than lowered to 1000.
TEST(NumberGrammar, TimeScale) {
    const struct {
        const char* text;
        int scale;  // 0: refused
    } cases[] = {
        {nullptr, 1}, {"", 1},    {"1", 1},    {"1000", 1000}, {"050", 50}, {"0", 0},    {"1001", 0},
        {"-2", 0},    {"+2", 0},  {" 2", 0},   {"2 ", 0},      {"0x10", 0}, {"1e2", 0},  {"1.5", 0},
        {"99999999999999999999999", 0},
    };
    for (const auto& c : cases) EXPECT_EQ(terminal::parseTimeScale(c.text), c.scale) << (c.text ? c.text : "null");
}

// The grammar itself, where the options' ranges do not reach.
TEST(NumberGrammar, WholeNumbersAndSeconds) {
    // Both bounds are inclusive, and a value outside them gives no result instead of the nearest
    // bound.
    EXPECT_EQ(platform::values::whole("100", 0, 100), 100u);
    EXPECT_EQ(platform::values::whole("101", 0, 100), std::nullopt);
    EXPECT_EQ(platform::values::whole("0", 1, 100), std::nullopt);
    // Compared as text, "9" would sort after "100"; the range has to be judged by numeric value.
    EXPECT_EQ(platform::values::whole("9", 0, 100), 9u);
    // An exact comparison, so the parsed fraction must be the very double the literal 0.1 gives.
    EXPECT_EQ(platform::values::seconds("0.1", 1), 0.1);
    // Even the smallest excess over the maximum counts, with no rounding down to 1.
    EXPECT_EQ(platform::values::seconds("1.0000000001", 1), std::nullopt);
    // Null and empty both count as not given, in line with the default parseTimeScale returns for
    // them.
    EXPECT_TRUE(platform::values::given("x"));
    EXPECT_FALSE(platform::values::given(""));
    EXPECT_FALSE(platform::values::given(nullptr));
}

}  // namespace
