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

LabelLook look(Label label) {
    using platform::cp866::text;
    switch (label) {
        case Label::notStarted: return {text("Не запущен"), kAttrLabelGrey};
        case Label::active: return {text("Активен "), kAttrLightGreen};
        case Label::waiting: return {text("Ожидание "), kAttrYellow};
        case Label::stopped: return {text("Остановлен "), kAttrLightRed};
        case Label::timeUp: return {text("Время вышло"), kAttrLabelGrey};
    }
    return {};
}

}  // namespace

void showLabel(ThreadId id, Label label) {
    const LabelLook l = look(label);
    putText(l.text, 66, stateRow(id), l.attribute);
    platform::events::stateShown(id, label);
}

void showThreadState(ThreadId id) {
    switch (runState.threadState[id].load()) {
        case kActive: showLabel(id, Label::active); break;
        case kWaiting: showLabel(id, Label::waiting); break;
        case kStopped: showLabel(id, Label::stopped); break;
        default: break;
    }
}

platform::String fillText(std::uint16_t count, std::uint8_t limit) {
    const long double v = static_cast<long double>(count) / static_cast<float>(kBufferCapacity) * 100.0f;
    platform::String number = platform::realToText(v, 2, 2);
    if (number.length > limit) number.length = limit;
    number.append(" % ");
    return number;
}

void writeFillField(int buffer, std::uint16_t count, std::uint8_t limit) {
    putText(fillText(count, limit), 54, fillRow(buffer), kAttrPanelFill);
}

void writeTimeValues(bool trailingBlank) {
    const RunState& s = runState;
    const std::int32_t values[6] = {s.quantum[1], s.quantum[2], s.quantum[3],
                                    s.quantum[4], s.headerPeriod, s.musicPeriod};
    for (int i = 0; i < 6; ++i) {
        platform::String t = platform::intToText(values[i]);
        if (trailingBlank) t.append(" ");
        putText(t, 66, static_cast<std::uint8_t>(12 + i), kAttrPanelFill);
        platform::events::valueShown(static_cast<std::uint8_t>(i + 1), values[i]);
    }
}

}  // namespace zolt
