/*
 * Drives a terminal pane by running tmux commands, all sent through tmux() to the socket name that
 * belongs to the session. The constructor writes the script into a notes folder and starts it in
 * the pane; keys and resize act on the pane, and rows, cursor and paneTitle read it back. What the
 * screen cannot show, such as zolt's pid and exit status, travels through files that the runZolt
 * line leaves in the notes folder.
 */
#include "tmux_session.h"

#include <unistd.h>

#include <fstream>
#include <sstream>
#include <thread>

#include "read_file.h"
#include "run_process.h"

namespace e2e {
namespace {

// Together with the pid this gives each session in the process its own socket name and notes
// folder.
int sessionNumber = 0;

}  // namespace

std::string shellQuote(const std::string& s) {
    std::string q = "'";
    // A quote cannot be escaped inside single quotes, so it closes the string, adds an escaped
    // quote and opens it again: a'b becomes 'a'\''b'.
    for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

std::string runZolt(const std::vector<std::string>& args, const std::string& env, const std::string& redirect) {
    // The inner sh notes its own pid and then becomes zolt by exec, which keeps the pid, so zpid
    // names zolt itself. Its $0 is the path of zpid, and "$@" is the binary with its arguments.
    std::string cmd = "stty -g > \"$NOTES/stty-before\"; ZOLT_AUDIO=none " + env +
                      " sh -c 'echo $$ > \"$0\"; exec \"$@\"' \"$NOTES/zpid\" " + shellQuote(ZOLT_BINARY);
    for (const auto& a : args) cmd += " " + shellQuote(a);
    // The status is renamed into place last, so a test that sees it reads a whole number and finds
    // stty-after already written. The sleep keeps the pane open, and its last screen readable,
    // after zolt ends.
    return cmd + " " + redirect + " 2> \"$NOTES/stderr\"; echo $? > \"$NOTES/status.tmp\"; stty -g > \"$NOTES/stty-after\"; " +
           "mv \"$NOTES/status.tmp\" \"$NOTES/status\"; exec sleep 1000\n";
}

TmuxSession::TmuxSession(int width, int height, const std::string& script) {
    socket_ = "zolt-e2e-" + std::to_string(::getpid()) + "-" + std::to_string(++sessionNumber);
    notes_ = std::filesystem::temp_directory_path() / socket_;
    // Pids come round again, and a status left by an earlier process would look like this
    // session's result.
    std::filesystem::remove_all(notes_);
    std::filesystem::create_directories(notes_);
    // The script outlives a Ctrl-C or Ctrl-\\ that the terminal sends to the
    // whole process group, so that it can note how zolt ended.
    // Messages in the terminal's encoding need a UTF-8 locale whatever the
    // test runs under.
    std::ofstream(notes_ / "script.sh") << "trap : INT QUIT\nexport LC_ALL=C.UTF-8\nNOTES=" << shellQuote(notes_.string()) << "\ncd "
                                        << shellQuote(ZOLT_SAMPLES_DIR) << "\n" << script;
    // The empty configuration keeps the user's tmux settings out, and a detached session has no
    // client to take its size from, so the size is given.
    tmux("-f /dev/null new-session -d -x " + std::to_string(width) + " -y " + std::to_string(height) +
         " \"sh " + (notes_ / "script.sh").string() + "\"");
    // Asked while the server runs, because after kill-server nothing could tell the destructor
    // which socket file to remove.
    socketPath_ = tmux("display -p '#{socket_path}'");
    while (!socketPath_.empty() && socketPath_.native().back() == '\n')
        socketPath_ = socketPath_.native().substr(0, socketPath_.native().size() - 1);
}

TmuxSession::~TmuxSession() {
    // The server goes first, so that the script is not left running in a folder that is being
    // removed.
    tmux("kill-server");
    std::filesystem::remove_all(notes_);
    std::error_code ignored;
    if (!socketPath_.empty()) std::filesystem::remove(socketPath_, ignored);
}

std::string TmuxSession::tmux(const std::string& args) const {
    return testsupport::runShell("tmux -u -L " + socket_ + " " + args).out;
}

void TmuxSession::keys(const std::vector<std::string>& names, bool literal) {
    // With -l, "Up" is typed as two letters; without it, it is the arrow key.
    std::string args = literal ? "send-keys -l -t 0" : "send-keys -t 0";
    for (const auto& k : names) args += " " + shellQuote(k);
    tmux(args);
}

void TmuxSession::closeTerminal() { tmux("kill-server"); }

void TmuxSession::resize(int width, int height) {
    tmux("resize-window -x " + std::to_string(width) + " -y " + std::to_string(height));
}

std::vector<std::string> TmuxSession::rows(bool withColours) {
    // -N keeps trailing spaces, so columns can be compared up to the row's end; -e adds the escape
    // sequences for colours.
    std::istringstream in(tmux(withColours ? "capture-pane -p -e -N -t 0" : "capture-pane -p -N -t 0"));
    std::vector<std::string> out;
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
}

Cursor TmuxSession::cursor() {
    // One query for all three values, so they belong to the same moment. If tmux prints nothing,
    // the position stays -1, -1 and the cursor counts as hidden.
    std::istringstream in(tmux("display -p -t 0 '#{cursor_x} #{cursor_y} #{cursor_flag}'"));
    Cursor c;
    int flag = 0;
    in >> c.x >> c.y >> flag;
    c.visible = flag != 0;
    return c;
}

std::string TmuxSession::paneTitle() {
    std::string t = tmux("display -p -t 0 '#{pane_title}'");
    while (!t.empty() && t.back() == '\n') t.pop_back();
    return t;
}

bool TmuxSession::waitFor(const std::function<bool()>& done, std::chrono::milliseconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    for (;;) {
        // Tested before the clock, so the condition is tried at least once, and once more after
        // the last sleep even if the limit passed meanwhile.
        if (done()) return true;
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

bool TmuxSession::screenHas(const std::string& text) {
    // Each row is searched by itself, so text that wraps onto the next row is not found.
    for (const auto& r : rows())
        if (r.find(text) != std::string::npos) return true;
    return false;
}

bool TmuxSession::waitForText(const std::string& text, std::chrono::milliseconds limit) {
    return waitFor([&] { return screenHas(text); }, limit);
}

std::optional<std::string> TmuxSession::note(const std::string& name) const {
    return testsupport::readFileIfThere(notes_ / name);
}

std::optional<int> TmuxSession::exitStatus() const {
    const auto s = note("status");
    if (!s || s->empty()) return std::nullopt;
    return std::stoi(*s);
}

int TmuxSession::zoltPid() const {
    const auto s = note("zpid");
    // The file exists briefly before the pid is in it, hence the test for empty. Check for 0
    // before signalling: kill with pid 0 reaches the caller's own process group.
    return s && !s->empty() ? std::stoi(*s) : 0;
}

}  // namespace e2e
