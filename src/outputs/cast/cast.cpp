/*
 * Turns successive screens into timed asciicast lines. sample() and finish() both pass a page to
 * compose(), which diffs it against shown_, adds any cursor change and appends one event to text_,
 * so calls must come in time order.
 */
#include "outputs/cast/cast.h"

#include <charconv>

#include "outputs/record/text.h"

namespace cast {

Recording::Recording() {
    text_ = "{\"version\": 2, \"width\": 80, \"height\": 25, \"idle_time_limit\": " + std::to_string(kIdleTimeLimit) +
            ", \"env\": {\"TERM\": \"xterm-256color\"}}\n";
}

void Recording::sample(double seconds) {
    namespace pm = platform::machine;
    const bool cursorVisible = !pm::cursorHidden(pm::cursorShape());
    const std::uint32_t writes = pm::pageWriteCount();
    // Until the first frame is rendered shown_ is not valid, so the first sample draws even if no
    // count has moved.
    if (shown_.valid && writes == pageWrites_ && cursorVisible == cursorVisible_) return;
    pageWrites_ = writes;
    pm::updatePage(page_);
    compose(seconds, page_.cells, cursorVisible, false);
}

void Recording::finish(double seconds, const platform::machine::PageSnapshot& page) {
    // The last flag forces a cursor sequence, so an unchanged screen still yields an event marking
    // the end time.
    compose(seconds, page, true, true);
}

// The cursor as the terminal machine keeps it: when shown, below the picture
// at column 1 of row 25.
void Recording::compose(double seconds, const platform::machine::PageSnapshot& page, bool cursorVisible, bool last) {
    std::string& out = frame_;
    out.clear();
    frame::renderFrame(page, shown_, terminal_, out);
    // Drawing moves the cursor, so a visible one is put back after any output.
    if (cursorVisible && (!out.empty() || !cursorVisible_ || last))
        out += "\x1b[25;1H\x1b[?25h";
    else if (!cursorVisible && cursorVisible_)
        out += "\x1b[?25l";
    cursorVisible_ = cursorVisible;
    // A page rewritten with equal bytes ends here without an event.
    if (out.empty()) return;
    // As printf's %.6f, without its cost at every frame.
    char stamp[64];
    const auto [end, error] = std::to_chars(stamp, stamp + sizeof stamp, seconds, std::chars_format::fixed, 6);
    text_ += '[';
    text_.append(stamp, error == std::errc{} ? end : stamp);
    text_ += ", \"o\", ";
    record::appendJsonString(text_, out);
    text_ += "]\n";
}

}  // namespace cast
