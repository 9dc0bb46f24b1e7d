// The turn protocol that the four workers share.
#pragma once

#include <cstdint>

#include "state/run_state.h"

namespace zolt {

struct Worker {
    ThreadId id;
    bool (*blocked)();            // the buffer does not let the worker go on
    void (*itemStep)();           // one item; changes the buffer's count by one
    std::uint16_t (*count)();     // the buffer's count, for its fill field
    // The fill text limit: the most characters of the fill field's number
    // text this worker writes, the rest cut off (5 shows a full buffer as
    // 100.0; 255 cuts nothing).
    std::uint8_t fillNumberChars;
};

void runTurn(const Worker& worker);

void textProducerTurn();
void textConsumerTurn();
void squareProducerTurn();
void squareConsumerTurn();

}  // namespace zolt
