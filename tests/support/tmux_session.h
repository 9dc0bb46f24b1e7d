// A real terminal for end-to-end tests: one tmux server of its own per
// session, a pane of a given size running a shell script, and the pane's
// screen, cursor and the script's notes read back. Waiting is by polling the
// pane for what a test expects, never a fixed sleep.
#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace e2e {

// `s` quoted for sh.
std::string shellQuote(const std::string& s);

struct Cursor {
    int x = -1, y = -1;  // 0-based
    bool visible = false;
};

class TmuxSession {
public:
    // Runs `script` (sh) in a new pane of `width` x `height`. The script can
    // use $NOTES, a folder for files the test reads back.
    TmuxSession(int width, int height, const std::string& script);
    ~TmuxSession();
    TmuxSession(const TmuxSession&) = delete;
    TmuxSession& operator=(const TmuxSession&) = delete;

    // tmux send-keys: key names (Escape, C-c, Up) or, with literal, text.
    void keys(const std::vector<std::string>& names, bool literal = false);
    void resize(int width, int height);
    void closeTerminal();  // ends the tmux server: the pane's terminal hangs up
    std::vector<std::string> rows(bool withColours = false);
    std::string row(int n) { return rows().at(static_cast<std::size_t>(n - 1)); }  // 1-based
    Cursor cursor();
    std::string paneTitle();

    // Polls until `done` holds; false after `limit`.
    bool waitFor(const std::function<bool()>& done, std::chrono::milliseconds limit = std::chrono::seconds(20));
    bool waitForText(const std::string& text, std::chrono::milliseconds limit = std::chrono::seconds(20));
    bool screenHas(const std::string& text);

    std::filesystem::path notes() const { return notes_; }
    std::optional<std::string> note(const std::string& name) const;  // file content, if written
    std::optional<int> exitStatus() const;  // from $NOTES/status
    int zoltPid() const;                    // from $NOTES/zpid, 0 if not yet

private:
    std::string tmux(const std::string& args) const;

    std::string socket_;
    std::filesystem::path socketPath_;  // tmux leaves it behind
    std::filesystem::path notes_;
};

// The script line that runs zolt with `args` (and a shell redirection of its
// standard output or input, if any), recording its process id, its exit
// status and the terminal modes before and after.
std::string runZolt(const std::vector<std::string>& args, const std::string& env = "",
                    const std::string& redirect = "");

}  // namespace e2e
