// A run as an asciicast v2 recording: what the terminal machine's frame
// differ sends to an 80x25 truecolor terminal, stamped with virtual time.
#pragma once

#include <cstdint>
#include <string>

#include "platform/pc_model.h"
#include "outputs/frame/frame.h"
#include "machines/sim/sim.h"

namespace sim {

class CastRecorder {
public:
    // Seconds without a change that a player shows at most.
    static constexpr int kIdleTimeLimit = 2;

    CastRecorder();
    // A frame at `time` when the machine's page or the cursor's visibility
    // changed.
    void sample(Clock time);
    // The last screen at the end of the run, with the cursor shown below the
    // picture as the program leaves the terminal.
    void finish(Clock time, const platform::machine::PageSnapshot& page);
    // The header line and one line per event.
    const std::string& text() const { return text_; }

private:
    void compose(Clock time, const platform::machine::PageSnapshot& page, bool cursorVisible, bool last);

    // Sequences common players and converters know: positions, colours,
    // erase and delete character, never repeat.
    term::Capabilities terminal_{.colours = term::ColourMode::TrueColour, .repeat = false, .erase = true,
                                 .deleteCharacter = true};
    term::Screen shown_{.columns = 80};  // the recording is as wide as the picture
    bool cursorVisible_ = true;  // a fresh terminal shows its cursor
    std::uint32_t pageWrites_ = 0;
    std::string text_;
};

}  // namespace sim
