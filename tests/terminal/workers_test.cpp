// The real machine's threads under keys: every toggle of a worker shows,
// however the presses fall against the worker's own turns, and a storm of
// keys and resizes leaves the run sound (under ThreadSanitizer in its build:
// no data race).
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <thread>

#include "pty_session.h"

namespace {

using ptytest::PtyOptions;
using ptytest::PtySession;

// The six threads' keys and the rows of their state labels (0-based), in
// the order of the states panel.
const char kToggleKeys[] = {'i', 'o', 'p', 'j', 'k', 'l'};
constexpr int kFirstStateRow = 2;
constexpr std::size_t kStateColumn = 65;

// The label's text after the colon, as the screen shows it now.
std::string stateLabel(PtySession& t, int thread) {
    const std::string row = t.screenRow(kFirstStateRow + thread);
    // Columns are cells, the row is UTF-8: count cells to the label.
    std::size_t cell = 0, i = 0;
    while (i < row.size() && cell < kStateColumn) {
        const auto b = static_cast<unsigned char>(row[i]);
        i += b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
        ++cell;
    }
    std::string label = row.substr(i, row.find("  ", i) - i);
    // A shorter label leaves the end of a longer one behind it.
    for (const char* text : {"Остановлен", "Ожидание", "Активен", "Не запущен", "Время вышло"})
        if (label.rfind(text, 0) == 0) return text;
    return label;
}

bool stoppedAsExpected(PtySession& t, const bool (&stopped)[6], std::string& why) {
    for (int k = 0; k < 6; ++k) {
        const std::string label = stateLabel(t, k);
        const bool shownStopped = label == "Остановлен";
        // A worker whose quantum ran out says so instead of its state.
        const bool running = label == "Активен" || label == "Ожидание" || label == "Не запущен" || label == "Время вышло";
        if (shownStopped != stopped[k] || (!shownStopped && !running)) {
            why = std::string("thread ") + kToggleKeys[k] + " shows \"" + label + "\" in row \"" +
                  t.screenRow(kFirstStateRow + k) + "\"";
            return false;
        }
    }
    return true;
}

TEST(WorkerToggles, EveryPressShowsWhileTheTurnsRun) {
    PtyOptions o;
    PtySession t(o);
    ASSERT_TRUE(t.waitForPicture()) << t.stderrText();
    bool stopped[6] = {};
    std::string why;
    ASSERT_TRUE(t.waitFor([&] { return stoppedAsExpected(t, stopped, why); })) << why;

    std::mt19937 rng(17);
    for (int burst = 0; burst < 40; ++burst) {
        // A few presses close together, some of the same key, each its own
        // read for the keyboard thread, falling anywhere in the turns.
        const int presses = 1 + static_cast<int>(rng() % 6);
        for (int p = 0; p < presses; ++p) {
            const int k = static_cast<int>(rng() % 6);
            t.send(std::string(1, kToggleKeys[k]));
            stopped[k] = !stopped[k];
            std::this_thread::sleep_for(std::chrono::microseconds(200 + rng() % 3000));
        }
        ASSERT_TRUE(t.waitFor([&] { return stoppedAsExpected(t, stopped, why); }, 5)) << "burst " << burst << ": " << why;
    }
    // All of them running again, then the usual end.
    for (int k = 0; k < 6; ++k)
        if (stopped[k]) {
            t.send(std::string(1, kToggleKeys[k]));
            stopped[k] = false;
        }
    ASSERT_TRUE(t.waitFor([&] { return stoppedAsExpected(t, stopped, why); }, 5)) << why;
    t.send("\x1b");
    ptytest::expectEnd(t, ptytest::exited(0));
}

// A terminal that stops reading (a stalled link): the display blocks in its
// write, but the keys still act, and once the terminal reads again the
// picture catches up with what happened meanwhile.
TEST(StalledTerminal, KeysStillActAndThePictureCatchesUp) {
    PtyOptions o;
    PtySession t(o);
    ASSERT_TRUE(t.waitForPicture()) << t.stderrText();
    bool stopped[6] = {};
    std::string why;
    ASSERT_TRUE(t.waitFor([&] { return stoppedAsExpected(t, stopped, why); })) << why;
    t.pauseReading(true);
    // Full repaints, more of them than the terminal's buffers hold: the
    // display's writes block.
    for (int i = 0; i < 40; ++i) {
        t.resize(80 + i % 2, 25);
        std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
    const std::size_t stalledAt = t.outputSize();
    t.send("pk");
    stopped[2] = stopped[4] = true;
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    EXPECT_TRUE(t.running());
    t.pauseReading(false);
    ASSERT_TRUE(t.waitFor([&] { return t.pictureShown() && stoppedAsExpected(t, stopped, why); }, 5)) << why;
    EXPECT_GT(t.outputSize(), stalledAt);
    t.send("pk\x1b");
    ptytest::expectEnd(t, ptytest::exited(0));
}

// 100 KB pasted into the running program, of keys it has no use for: every
// one goes through the keyboard handler, and the Esc after them still ends
// the run.
TEST(KeyStorm, APasteOf100KBThenEsc) {
    ptytest::withEachKeyboard([](PtySession& t, bool kitty) {
        std::string paste;
        while (paste.size() < 100 * 1024) paste += "asdf фыва zxcv ячсм ,./\r";
        if (kitty) paste = "\x1b[200~" + paste + "\x1b[201~";
        t.send(paste);  // blocks while the terminal's input buffer is full
        EXPECT_TRUE(t.running());
        t.send(kitty ? "\x1b[27u" : "\x1b");
        ptytest::expectEnd(t, ptytest::exited(0), 60);
    });
}

TEST(KeyStorm, KeysAndResizesForSecondsThenTheUsualEnd) {
    ptytest::withEachKeyboard([](PtySession& t, bool kitty) {
        // Every key of the program but Esc, and others it ignores; arrows,
        // function keys, Cyrillic; kitty releases and repeats when spoken.
        std::vector<std::string> keys = {"1", "2", "3", "4", "5", "6", "7", "8", "9", "0", "e", "r", "i", "o",
                                         "p", "j", "k", "l", "у", "щ", "\x1b[A", "\x1bOB", "\x1b[15~", " ", "\r"};
        if (kitty) keys.insert(keys.end(), {"\x1b[105;1:2u", "\x1b[105;1:3u", "\x1b[49u", "\x1b[57441;2u"});
        std::mt19937 rng(kitty ? 5 : 6);
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(3);
        int n = 0;
        while (std::chrono::steady_clock::now() < end) {
            std::string burst;
            for (int i = static_cast<int>(rng() % 20); i >= 0; --i) burst += keys[rng() % keys.size()];
            t.send(burst);
            if (++n % 25 == 0) t.resize(80 + static_cast<int>(rng() % 3), 25 + static_cast<int>(rng() % 3));
            std::this_thread::sleep_for(std::chrono::milliseconds(rng() % 4));
        }
        t.resize(80, 25);
        ASSERT_TRUE(t.running()) << describe(*t.waitExit(0)) << t.stderrText();
        ASSERT_TRUE(t.waitForPicture());
        t.send(kitty ? "\x1b[27u" : "\x1b");
        ptytest::expectEnd(t, ptytest::exited(0), 60);
        EXPECT_EQ(t.stderrText(), "") << "a report on standard error";
    });
}

}  // namespace
