// zolt on a pseudo-terminal that this test plays: the kitty keyboard protocol
// is asked for, pushed only where the terminal answers, used for keys, and
// popped again at every end. (tmux does not speak the protocol, so the tmux
// tests cover only the fallback.)
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <poll.h>
#include <pty.h>
#include <string>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

class PtyZolt {
public:
    PtyZolt() {
        winsize ws{};
        ws.ws_row = 25;
        ws.ws_col = 80;
        pid_ = forkpty(&fd_, nullptr, nullptr, &ws);
        if (pid_ == 0) {
            ::setenv("TERM", "xterm-256color", 1);
            ::setenv("ZOLT_AUDIO", "none", 1);
            ::setenv("ZOLT_TIME_SCALE", "50", 1);
            ::execl(ZOLT_BINARY, "zolt", "a", ZOLT_SAMPLES_DIR "/threads.txt", static_cast<char*>(nullptr));
            std::_Exit(127);
        }
    }
    ~PtyZolt() {
        if (pid_ > 0 && !ended_) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
        ::close(fd_);
    }

    // Reads until `text` has come (true) or `limit` passed.
    bool waitFor(const std::string& text, std::chrono::milliseconds limit = std::chrono::seconds(20)) {
        const auto end = Clock::now() + limit;
        while (out_.find(text, 0) == std::string::npos) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count();
            if (left <= 0 || !readSome(static_cast<int>(left))) return false;
        }
        return true;
    }
    // Waits until producer 1's quantum shows 29: a run at its cell (66, 12),
    // perhaps after colour codes, or the whole row when the key came before
    // the first picture.
    bool waitForQuantum29() {
        const std::string at = "\x1b[12;66H";
        const auto drawn = [&] {
            if (out_.find("1/2 Производитель 1: 29") != std::string::npos) return true;
            for (auto p = out_.find(at); p != std::string::npos; p = out_.find(at, p + 1)) {
                std::size_t q = p + at.size();
                while (q + 1 < out_.size() && out_[q] == '\x1b') q = out_.find('m', q) + 1;  // colours
                if (out_.compare(q, 2, "29") == 0) return true;
            }
            return false;
        };
        const auto end = Clock::now() + std::chrono::seconds(20);
        while (!drawn()) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count();
            if (left <= 0 || !readSome(static_cast<int>(left))) return false;
        }
        return true;
    }
    // The pseudo-terminal's modes as the program sees them.
    std::string modes() const {
        termios t{};
        ::tcgetattr(fd_, &t);
        return std::to_string(t.c_iflag) + " " + std::to_string(t.c_oflag) + " " + std::to_string(t.c_lflag) + " " +
               std::to_string(t.c_cflag) + " " + std::to_string(t.c_cc[VMIN]) + " " + std::to_string(t.c_cc[VTIME]);
    }
    void send(const std::string& bytes) { ASSERT_EQ(::write(fd_, bytes.data(), bytes.size()), ssize_t(bytes.size())); }
    // Reads to the end and returns the wait status.
    int end() {
        while (readSome(20000)) {
        }
        int status = 0;
        ::waitpid(pid_, &status, 0);
        ended_ = true;
        return status;
    }
    const std::string& output() const { return out_; }
    pid_t pid() const { return pid_; }

private:
    bool readSome(int ms) {
        pollfd p{fd_, POLLIN, 0};
        if (::poll(&p, 1, ms) <= 0) return false;
        char buf[8192];
        const ssize_t n = ::read(fd_, buf, sizeof buf);
        if (n <= 0) return false;  // EIO once zolt has gone
        out_.append(buf, static_cast<std::size_t>(n));
        return true;
    }

    pid_t pid_ = -1;
    int fd_ = -1;
    bool ended_ = false;
    std::string out_;
};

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
    PtyZolt z;
    ASSERT_TRUE(z.waitFor(kQuestion));
    z.send("\x1b[?0u" + kAttributes);
    ASSERT_TRUE(z.waitFor(kPush));
    ASSERT_TRUE(z.waitFor("Процесс 1"));
    // Key 1 (press, release) lowers producer 1's quantum from 30 to 29; Esc
    // comes as a kitty event too.
    z.send("\x1b[49u\x1b[49;1:3u");
    ASSERT_TRUE(z.waitForQuantum29());
    z.send("\x1b[27u\x1b[27;1:3u");
    const int status = z.end();
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_TRUE(endsWithRestore(z.output()));
}

TEST(KeyboardProtocol, CtrlCAsAKittyEventEndsByTheSignalAndPops) {
    PtyZolt z;
    ASSERT_TRUE(z.waitFor(kQuestion));
    z.send("\x1b[?0u" + kAttributes);
    ASSERT_TRUE(z.waitFor(kPush));
    z.send("\x1b[99;5u");
    const int status = z.end();
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WTERMSIG(status), SIGINT);
    EXPECT_TRUE(endsWithRestore(z.output()));
}

TEST(KeyboardProtocol, SignalsPopWhatWasPushed) {
    for (int sig : {SIGTERM, SIGHUP}) {
        SCOPED_TRACE(sig);
        PtyZolt z;
        ASSERT_TRUE(z.waitFor(kQuestion));
        z.send("\x1b[?1u" + kAttributes);
        ASSERT_TRUE(z.waitFor(kPush));
        ::kill(z.pid(), sig);
        const int status = z.end();
        ASSERT_TRUE(WIFSIGNALED(status));
        EXPECT_EQ(WTERMSIG(status), sig);
        EXPECT_TRUE(endsWithRestore(z.output()));
    }
}

TEST(KeyboardProtocol, NotPushedWithoutAnAnswerAndKeysTypedMeanwhileAreKept) {
    const struct {
        std::string answer;  // what the terminal says, if anything
    } cases[] = {{kAttributes}, {""}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.answer.empty() ? "silent terminal" : "attributes only");
        PtyZolt z;
        ASSERT_TRUE(z.waitFor(kQuestion));
        // A key typed before the answer still counts.
        z.send("1" + c.answer);
        ASSERT_TRUE(z.waitForQuantum29()) << printable(z.output());
        z.send("\x1b");  // a lone Esc
        const int status = z.end();
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 0);
        EXPECT_EQ(z.output().find(kPush), std::string::npos);
        EXPECT_EQ(z.output().find(kPop), std::string::npos);
    }
}

}  // namespace
