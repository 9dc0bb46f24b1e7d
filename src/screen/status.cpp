/*
 * Paints the status fields by turning values of the run into short texts and handing them to
 * putText at fixed columns. showThreadState maps a stored state to a label and goes through
 * showLabel, which draws it and then reports it; writeTimeValues likewise draws and reports each
 * value. The fill fields are drawn without a report.
 */
#include "screen/status.h"

#include "platform/cp866.h"
#include "screen/cells.h"

namespace zolt {
namespace {

using platform::events::Label;

struct LabelLook {
    platform::String text;
    std::uint8_t attribute;
};

// Made once, before the program starts: a waiting worker drawn again writes
// its label at every tick. By Label.
const LabelLook kLooks[] = {
    {platform::cp866::text("Не запущен"), kAttrLabelGrey},
    {platform::cp866::text("Активен "), kAttrLightGreen},
    {platform::cp866::text("Ожидание "), kAttrYellow},
    {platform::cp866::text("Остановлен "), kAttrLightRed},
    {platform::cp866::text("Время вышло"), kAttrLabelGrey},
};
// showLabel indexes kLooks by the enum's value with no range check, so enumerators and rows must
// keep one order.
static_assert(static_cast<int>(Label::notStarted) == 0 && static_cast<int>(Label::active) == 1 &&
              static_cast<int>(Label::waiting) == 2 && static_cast<int>(Label::stopped) == 3 &&
              static_cast<int>(Label::timeUp) == 4);

}  // namespace

void showLabel(ThreadId id, Label label) {
    const LabelLook& l = kLooks[static_cast<int>(label)];
    putText(l.text, 66, stateRow(id), l.attribute);
    platform::events::stateShown(id, label);
}

void showThreadState(ThreadId id) {
    switch (runState.threadState[id].load()) {
        case kActive: showLabel(id, Label::active); break;
        case kWaiting: showLabel(id, Label::waiting); break;
        case kStopped: showLabel(id, Label::stopped); break;
        // Another value draws and reports nothing; notStarted and timeUp match no state here and
        // need a direct showLabel call.
        default: break;
    }
}

platform::String fillText(std::uint16_t count, std::uint8_t numberChars) {
    const long double v = static_cast<long double>(count) / static_cast<float>(kBufferCapacity) * 100.0f;
    platform::String number = platform::realToText(v, 2, 2);
    // Cutting before the append keeps the percent sign: a number "100.00" cut to 5 gives "100.0 %
    // ".
    if (number.length > numberChars) number.length = numberChars;
    number.append(" % ");
    return number;
}

void writeFillField(int buffer, std::uint16_t count, std::uint8_t numberChars) {
    putText(fillText(count, numberChars), 54, fillRow(buffer), kAttrPanelFill);
}

void writeTimeValues(bool trailingBlank) {
    const RunState& s = runState;
    const std::int32_t values[6] = {s.quantum[1], s.quantum[2], s.quantum[3],
                                    s.quantum[4], s.headerPeriod, s.musicPeriod};
    for (int i = 0; i < 6; ++i) {
        platform::String t = platform::intToText(values[i]);
        // Wipes the digit left over when a value drops from 10 to 9.
        if (trailingBlank) t.append(" ");
        putText(t, 66, static_cast<std::uint8_t>(12 + i), kAttrPanelFill);
        platform::events::valueShown(static_cast<std::uint8_t>(i + 1), values[i]);
    }
}

}  // namespace zolt
