#include "handlers/header.h"

#include "screen/cells.h"
#include "state/run_state.h"

namespace zolt {

void drawHeader() {
    const RunState& s = runState;
    // Hiding every character behind a cyan-on-cyan attribute erases the last
    // picture without touching the characters.
    for (int c = 1; c <= 80; ++c) platform::pokeVideo(cellOffset(c, s.headerRow) + 1, kAttrHeaderBar);
    int j = s.headerColumn;
    const platform::String text = s.headerText;
    for (int i = 1; i <= text.length; ++i) {
        const std::uint16_t offset = cellOffset(j, s.headerRow);
        platform::pokeVideo(offset, text.at(i));
        platform::pokeVideo(offset + 1, kAttrHeaderText);
        if (++j > 80) j = 1;
    }
}

}  // namespace zolt
