// Producer 2 draws random perfect squares from 100 to 999; consumer 2 writes
// them into the panel "Процесс 2", nine to a line.
#include <cmath>

#include "screen/cells.h"
#include "workers/turn.h"

namespace zolt {
namespace {

constexpr int kFirstRow = 15, kLastRow = 23, kFirstColumn = 3, kLastColumn = 41;
constexpr int kLineLimit = 37;
// Squares in this range have a fraction of 0, while the smallest one a non-square can have is
// about 0.016, at 962, just above 31 squared. The threshold separates the two with room to spare.
constexpr long double kSquareThreshold = 1.0E-6L;

bool squareBufferFull() { return runState.squareCount == kBufferCapacity; }
bool squareBufferEmpty() { return runState.squareCount == 0; }
std::uint16_t squareCount() { return runState.squareCount; }

void produceSquare() {
    RunState& s = runState;
    std::int32_t n;
    for (;;) {
        n = static_cast<std::int32_t>(platform::random(900)) + 100;
        const long double root = std::sqrt(static_cast<long double>(n));
        if (root - std::trunc(root) < kSquareThreshold) break;
    }
    // Raised first because the buffer's slots count from 1: the first item goes into slot 1.
    s.squareCount = static_cast<std::uint16_t>(s.squareCount + 1);
    s.squareBuffer[s.squareCount] = n;
}

void consumeSquare() {
    RunState& s = runState;
    platform::String text = platform::intToText(s.squareBuffer[1]);
    text.append(" ");
    // A square takes four cells with its blank. The ninth ends at 36 and fits; a tenth would end
    // at 40 and starts a new line.
    if (s.squareColumn + text.length > kLineLimit) {
        s.squareColumn = 0;
        if (s.squareRow == 8) {
            scrollCharactersUp(kFirstRow, kLastRow, kFirstColumn, kLastColumn);
            // The new line grows one number at a time, so the old row's text would otherwise show
            // to its right.
            for (int c = kFirstColumn; c <= kLastColumn; ++c) platform::pokeVideo(cellOffset(c, kLastRow), ' ');
        } else {
            ++s.squareRow;
        }
    }
    putText(text, static_cast<std::uint8_t>(s.squareColumn + 3), static_cast<std::uint8_t>(s.squareRow + 15),
            kAttrPanelFill);
    s.squareColumn = static_cast<std::uint8_t>(s.squareColumn + text.length);
    s.squareCount = static_cast<std::uint16_t>(s.squareCount - 1);
    // The count is already lowered: with three items, slots 2 and 3 move to 1 and 2.
    for (int i = 1; i <= s.squareCount; ++i) s.squareBuffer[i] = s.squareBuffer[i + 1];
}

}  // namespace

void squareProducerTurn() { runTurn({kSquareProducer, squareBufferFull, produceSquare, squareCount, 8}); }
// runTurn() tests for an empty buffer before each item; consumeSquare() does not, and from 0 the
// count would wrap to 65535.
void squareConsumerTurn() { runTurn({kSquareConsumer, squareBufferEmpty, consumeSquare, squareCount, 8}); }

}  // namespace zolt
