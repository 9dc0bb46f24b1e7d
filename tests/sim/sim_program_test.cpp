// zolt-sim as its user runs it: what it says about the file names and
// values it is given.
#include <gtest/gtest.h>

#include <unistd.h>

#include <string>
#include <vector>

#include "run_sim.h"

namespace {

using simtest::SimRun;

SimRun runSim(const std::vector<std::string>& args) { return simtest::runSim(ZOLT_SIM_BINARY, args); }

// The first byte a terminal could take for a control (C0 but the line end,
// DEL, UTF-8 encoded C1) or that is not UTF-8 at all, or empty.
std::string controlIn(const std::string& text) {
    const auto at = [&](std::size_t k) { return k < text.size() ? static_cast<unsigned char>(text[k]) : 0; };
    for (std::size_t i = 0; i < text.size();) {
        const unsigned char c = at(i);
        std::size_t n = c < 0x80 ? 1 : c >= 0xC2 && c < 0xE0 ? 2 : c >= 0xE0 && c < 0xF0 ? 3 : c >= 0xF0 && c < 0xF5 ? 4 : 0;
        for (std::size_t k = 1; k < n; ++k)
            if ((at(i + k) & 0xC0) != 0x80) n = 0;
        if (n == 0 || (c < 0x20 && c != '\n') || c == 0x7F || (c == 0xC2 && at(i + 1) < 0xA0))
            return "byte " + std::to_string(c) + " at " + std::to_string(i) + " of: " + text;
        i += n;
    }
    return "";
}

TEST(SimProgram, ValuesGivenToItAreShownAsTyped) {
    const std::string missing = "/tmp/zolt-sim-program-missing-" + std::to_string(::getpid());
    const struct {
        const char* what;
        std::vector<std::string> args;
        int status;
        bool onStderr;
        std::string shown;
    } cases[] = {
        // A name that code page 866 cannot hold, as it was typed.
        {"a name outside code page 866", {"--", "a", missing + "名前.txt"}, 1, false,
         "Ошибка при открытии файла " + missing + "名前.txt\n"},
        {"a Cyrillic name", {"--", "a", missing + "текст"}, 1, false, "Ошибка при открытии файла " + missing + "текст\n"},
        {"a name with CSI", {"--", "a", missing + "\xc2\x9b" "2J"}, 1, false, missing + "\\xC2\\x9B2J\n"},
        {"a name with bytes that are not UTF-8", {"--", "a", missing + "\x9b" "2J\xff"}, 1, false,
         missing + "\\x9B2J\\xFF\n"},
        // Errors of the output options (the parser's own are its tests').
        {"a picture's value", {"--png", "\x1b]0;x\x07"}, 2, true, "not '^[]0;x^G'"},
        {"a recording's folder", {"--cast", "/nonexistent\xc2\x9d/x.cast", "--", "a", "b"}, 2, true,
         "cannot create '/nonexistent\\xC2\\x9D/x.cast'"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const SimRun r = runSim(c.args);
        EXPECT_EQ(r.status, c.status);
        const std::string& said = c.onStderr ? r.err : r.out;
        EXPECT_NE(said.find(c.shown), std::string::npos) << said;
        EXPECT_EQ(controlIn(r.out), "");
        EXPECT_EQ(controlIn(r.err), "");
    }
}

}  // namespace
