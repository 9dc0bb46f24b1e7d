// zolt on a pseudo-terminal that this test plays: the kitty keyboard protocol
// is asked for, pushed only where the terminal answers, used for keys, and
// popped again at every end. (tmux does not speak the protocol, so the tmux
// tests cover only the fallback.)
#include <gtest/gtest.h>

#include <csignal>
#include <string>

#include "pty_session.h"

namespace {

using ptytest::exited;
using ptytest::expectStatus;
using ptytest::killedBy;
using ptytest::PtyOptions;
using ptytest::PtySession;

// The terminal says nothing by itself here: each test gives the answers.
PtyOptions silentTerminal() {
    PtyOptions o;
    o.answers = false;
    o.stderrToTerminal = true;
    return o;
}

// Producer 1's quantum shows 29: a run at its cell (66, 12), perhaps after
// colour codes, or the whole row when the key came before the first picture.
bool quantum29Drawn(const std::string& out) {
    if (out.find("1/2 Производитель 1: 29") != std::string::npos) return true;
    const std::string at = "\x1b[12;66H";
    for (auto p = out.find(at); p != std::string::npos; p = out.find(at, p + 1)) {
        std::size_t q = p + at.size();
        while (q + 1 < out.size() && out[q] == '\x1b') q = out.find('m', q) + 1;  // colours
        if (out.compare(q, 2, "29") == 0) return true;
    }
    return false;
}

bool waitForQuantum29(PtySession& z) {
    return z.waitFor([&] { return quantum29Drawn(z.output()); });
}

// It ends when told; the limit only stops a test that would hang.
constexpr double kEndSeconds = 60;

const std::string kQuestion = "\x1b[?u\x1b[c";
const std::string kPush = "\x1b[>15u";
const std::string kPop = "\x1b[<u";
const std::string kAttributes = "\x1b[?62;22c";

std::string printable(const std::string& s) {
    std::string out;
    for (unsigned char c : s) out += c == 0x1b ? std::string("\\e") : std::string(1, static_cast<char>(c));
    return out;
}

bool endsWithRestore(const std::string& out) {
    const auto pop = out.rfind(kPop);
    return pop != std::string::npos && out.find("\x1b[?25h", pop) != std::string::npos &&
           out.find("\x1b[?7h", pop) != std::string::npos;
}

TEST(KeyboardProtocol, PushedWhereTheTerminalAnswersUsedForKeysAndPoppedAtEsc) {
    PtySession z(silentTerminal());
    ASSERT_TRUE(z.waitForOutput(kQuestion));
    ASSERT_TRUE(z.send("\x1b[?0u" + kAttributes));
    ASSERT_TRUE(z.waitForOutput(kPush));
    ASSERT_TRUE(z.waitForOutput("Процесс 1"));
    // Key 1 (press, release) lowers producer 1's quantum from 30 to 29; Esc
    // comes as a kitty event too.
    ASSERT_TRUE(z.send("\x1b[49u\x1b[49;1:3u"));
    ASSERT_TRUE(waitForQuantum29(z));
    ASSERT_TRUE(z.send("\x1b[27u\x1b[27;1:3u"));
    ASSERT_NO_FATAL_FAILURE(expectStatus(z, exited(0), kEndSeconds));
    EXPECT_TRUE(endsWithRestore(z.output()));
}

TEST(KeyboardProtocol, CtrlCAsAKittyEventEndsByTheSignalAndPops) {
    PtySession z(silentTerminal());
    ASSERT_TRUE(z.waitForOutput(kQuestion));
    ASSERT_TRUE(z.send("\x1b[?0u" + kAttributes));
    ASSERT_TRUE(z.waitForOutput(kPush));
    ASSERT_TRUE(z.send("\x1b[99;5u"));
    ASSERT_NO_FATAL_FAILURE(expectStatus(z, killedBy(SIGINT), kEndSeconds));
    EXPECT_TRUE(endsWithRestore(z.output()));
}

TEST(KeyboardProtocol, SignalsPopWhatWasPushed) {
    for (int sig : {SIGTERM, SIGHUP}) {
        SCOPED_TRACE(sig);
        PtySession z(silentTerminal());
        ASSERT_TRUE(z.waitForOutput(kQuestion));
        ASSERT_TRUE(z.send("\x1b[?1u" + kAttributes));
        ASSERT_TRUE(z.waitForOutput(kPush));
        ::kill(z.pid(), sig);
        ASSERT_NO_FATAL_FAILURE(expectStatus(z, killedBy(sig), kEndSeconds));
        EXPECT_TRUE(endsWithRestore(z.output()));
    }
}

TEST(KeyboardProtocol, NotPushedWithoutAnAnswerAndKeysTypedMeanwhileAreKept) {
    const struct {
        std::string answer;  // what the terminal says, if anything
    } cases[] = {{kAttributes}, {""}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.answer.empty() ? "silent terminal" : "attributes only");
        PtySession z(silentTerminal());
        ASSERT_TRUE(z.waitForOutput(kQuestion));
        // A key typed before the answer still counts.
        ASSERT_TRUE(z.send("1" + c.answer));
        ASSERT_TRUE(waitForQuantum29(z)) << printable(z.output());
        ASSERT_TRUE(z.send("\x1b"));  // a lone Esc
        ASSERT_NO_FATAL_FAILURE(expectStatus(z, exited(0), kEndSeconds));
        EXPECT_EQ(z.output().find(kPush), std::string::npos);
        EXPECT_EQ(z.output().find(kPop), std::string::npos);
    }
}

}  // namespace
