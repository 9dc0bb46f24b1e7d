/*
 * Turns shared run state into text at fixed screen cells. A thread's state goes both to its label
 * and to the run record, so the two agree. Fill levels and time values are only drawn.
 */
#include "screen/status.h"

#include "platform/cp866.h"
#include "platform/record.h"
#include "screen/cells.h"

namespace zolt {

void showThreadState(ThreadId id) {
    using platform::cp866::text;
    const auto row = static_cast<std::uint8_t>(id + 2);
    // Read once, since a handler may change the state meanwhile.
    switch (runState.threadState[id].load()) {
        case kActive:
            putText(text("Активен "), 66, row, kAttrLightGreen);
            platform::events::stateShown(id, platform::events::Label::active);
            break;
        case kWaiting:
            putText(text("Ожидание "), 66, row, kAttrYellow);
            platform::events::stateShown(id, platform::events::Label::waiting);
            break;
        case kStopped:
            putText(text("Остановлен "), 66, row, kAttrLightRed);
            platform::events::stateShown(id, platform::events::Label::stopped);
            break;
        // Any other value leaves field and record as they were.
        default: break;
    }
}

platform::String fillText(std::uint16_t count, std::uint8_t limit) {
    const long double v = static_cast<long double>(count) / 13.0f * 100.0f;
    platform::String number = platform::realToText(v, 2, 2);
    // Cut before the suffix is added, so the percent sign stays whatever the limit.
    if (number.length > limit) number.length = limit;
    number.append(" % ");
    return number;
}

void writeFillField(std::uint8_t row, std::uint16_t count, std::uint8_t limit) {
    putText(fillText(count, limit), 54, row, kAttrPanelFill);
}

void writeTimeValues(bool trailingBlank) {
    const RunState& s = runState;
    const std::int32_t values[6] = {s.quantum[1], s.quantum[2], s.quantum[3],
                                    s.quantum[4], s.headerPeriod, s.musicPeriod};
    for (int i = 0; i < 6; ++i) {
        platform::String t = platform::intToText(values[i]);
        // Covers the digit left over when a value gets shorter, as from 10 to 9.
        if (trailingBlank) t.append(" ");
        putText(t, 66, static_cast<std::uint8_t>(12 + i), kAttrPanelFill);
    }
}

}  // namespace zolt
