// A run as an asciicast v2 recording: what the terminal machine's frame
// differ sends to an 80x25 truecolor terminal, stamped with the run's time.
#pragma once

#include <cstdint>
#include <string>
#include <utility>

#include "platform/pc_model.h"
#include "outputs/frame/frame.h"

namespace cast {

class Recording {
public:
    // Seconds without a change that a player shows at most.
    static constexpr int kIdleTimeLimit = 2;

    Recording();
    // A frame at `seconds` of the run when the machine's page or the cursor's visibility
    // changed.
    void sample(double seconds);
    // The last screen at the end of the run, with the cursor shown below the
    // picture as the program leaves the terminal.
    void finish(double seconds, const platform::machine::PageSnapshot& page);
    // The header line and one line per event, since the last take().
    const std::string& text() const { return text_; }
    std::string take() { return std::exchange(text_, {}); }

private:
    void compose(double seconds, const platform::machine::PageSnapshot& page, bool cursorVisible, bool last);

    // Sequences common players and converters know: positions, colours,
    // erase and delete character, never repeat.
    frame::Capabilities terminal_{.colours = frame::ColourMode::TrueColour, .repeat = false, .erase = true,
                                 .deleteCharacter = true};
    frame::Screen shown_{.columns = 80};  // the recording is as wide as the picture
    bool cursorVisible_ = true;  // a fresh terminal shows its cursor
    std::uint32_t pageWrites_ = 0;
    platform::machine::PageCopy page_;  // the machine's page as of the last frame
    std::string text_;
    std::string frame_;  // the bytes of one frame, kept for its room
};

}  // namespace cast
