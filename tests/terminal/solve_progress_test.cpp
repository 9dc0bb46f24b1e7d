// zolt-sim --solve on a terminal: the search's progress is one line shown in
// place, and gone once the search is over.
#include <gtest/gtest.h>

#include "pty_session.h"

namespace {

TEST(SolveProgress, IsOneLineInPlaceOnATerminal) {
    ptytest::PtyOptions o;
    o.program = ZOLT_SIM_BINARY;
    o.args = {"--solve", "both-full", "a", "threads.txt"};
    o.stderrToTerminal = true;
    o.stdoutFile = true;
    ptytest::PtySession t(o);
    const auto status = t.waitExit(880);
    ASSERT_TRUE(status);
    EXPECT_TRUE(status->exited && status->code == 0) << ptytest::describe(*status);
    const std::string out = t.output();
    // A search of some seconds: the line is drawn over itself and cleared.
    EXPECT_NE(out.find("\rzolt-sim: searching both-full: "), std::string::npos) << out;
    EXPECT_NE(out.find("\x1b[K"), std::string::npos);
    EXPECT_FALSE(t.screenHas("searching"));
    EXPECT_TRUE(t.screenHas("zolt-sim: both-full: shortest solution 26 choices, 0 keys"));
    EXPECT_EQ(t.stdoutText().rfind("{\"challenge\": \"both-full\", ", 0), 0u);
}

}  // namespace
