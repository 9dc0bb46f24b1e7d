// One vocabulary of keys: zolt-sim's --key, the browser module's exports and
// the trace's key names all read the same table, so a name means the same key
// (or is refused) everywhere.
#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <string>

#include "machines/sim/cli.h"
#include "outputs/record/trace.h"
#include "platform/key_names.h"

namespace {

struct Parsed {
    int code = -1;      // the make code zolt-sim presses, -1 when refused
    std::string error;  // its message when refused
};

Parsed throughSim(const std::string& name) {
    sim::cli::CommandLine settings;
    try {
        sim::cli::parse({"--key", "0:" + name}, settings);
    } catch (const sim::cli::UsageError& e) {
        return {-1, e.message};
    }
    EXPECT_EQ(settings.options.scanBytes.size(), 2u) << name;  // make and break
    return {settings.options.scanBytes.at(0).byte, ""};
}

TEST(KeyVocabulary, ZoltSimAndTheBrowserModuleTakeTheSameNames) {
    const struct {
        const char* name;
        int code;           // -1: refused
        const char* error;  // zolt-sim's message for a refused one
    } cases[] = {
        {"Esc", 0x01, ""},
        {"esc", 0x01, ""},
        {"ESC", 0x01, ""},
        {"eSc", -1, "unknown key name 'eSc'"},
        {"0x0FF", 0xFF, ""},
        {"0x01", 0x01, ""},
        {"0x100", -1, "bad byte for --key: '0x100'"},
        {"0X01", -1, "unknown key name '0X01'"},
        {"0x", -1, "unknown key name '0x'"},
        {"0x 1", -1, "bad byte for --key: '0x 1'"},
        {"Z", 0x2C, ""},
        {"z", 0x2C, ""},
        {"0", 0x0B, ""},
        {"F1", -1, "unknown key name 'F1'"},
        {"", -1, "unknown key name ''"},
        {"1:2", -1, "unknown key name '1:2'"},
        {"!", -1, "unknown key name '!'"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("name '") + c.name + "'");
        const Parsed sim = throughSim(c.name);
        EXPECT_EQ(sim.code, c.code);
        EXPECT_EQ(sim.error, c.error);
        EXPECT_EQ(platform::keys::keyCode(c.name), c.code);
    }
    EXPECT_EQ(platform::keys::keyCode(nullptr), -1);
}

TEST(KeyVocabulary, BrowserKeyCodesArePositionsWithTheE0hKeysMarked) {
    const struct {
        const char* event;
        int code;
    } cases[] = {
        {"Escape", 0x01}, {"Digit1", 0x02}, {"Digit0", 0x0B}, {"KeyE", 0x12},       {"KeyZ", 0x2C},
        {"Space", 0x39},  {"F1", 0x3B},     {"F12", 0x58},    {"Numpad8", 0x48},    {"ArrowUp", 0x148},
        {"NumpadEnter", 0x11C}, {"ContextMenu", 0x15D}, {"escape", -1}, {"Esc", -1}, {"", -1},
        {"PrintScreen", -1},
    };
    for (const auto& c : cases) EXPECT_EQ(platform::keys::keyForEventCode(c.event), c.code) << c.event;
    EXPECT_EQ(platform::keys::keyForEventCode(nullptr), -1);
}

// A key's name, its browser code and the trace's name for it lead to the
// same key, and no two rows claim one key, name or code.
TEST(KeyVocabulary, EveryRowIsOneKeyWhicheverWayItIsNamed) {
    std::set<int> codes;
    std::set<std::string_view> events, names;
    for (const platform::keys::Key& k : platform::keys::kKeys) {
        SCOPED_TRACE(std::string(k.event));
        EXPECT_TRUE(codes.insert(k.code).second);
        EXPECT_TRUE(events.insert(k.event).second);
        EXPECT_EQ(platform::keys::forEvent(k.event), k.code);
        for (const char c : {k.plain, k.shifted}) {
            if (c) {
                EXPECT_EQ(platform::keys::usKey(static_cast<unsigned char>(c)), k.code) << c;
            }
        }
        if (k.name.empty()) continue;
        EXPECT_TRUE(names.insert(k.name).second);
        EXPECT_EQ(throughSim(std::string(k.name)).code, k.code);
        EXPECT_EQ(record::keyName(static_cast<std::uint8_t>(k.code)), k.name);
    }
    // Every make code the trace names is one --key takes by that name.
    for (int code = 0; code <= 0xFF; ++code) {
        const std::string name = record::keyName(static_cast<std::uint8_t>(code));
        if (!name.empty()) {
            EXPECT_EQ(platform::keys::keyCode(name.c_str()), code) << name;
        }
    }
}

}  // namespace
