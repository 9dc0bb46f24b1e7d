// Producer 1 cuts the text file into 39-character lines; consumer 1 shows them
// in the panel "Процесс 1".
#include "screen/cells.h"
#include "workers/turn.h"

namespace zolt {
namespace {

constexpr int kLineLength = 39;
constexpr int kFirstRow = 3, kLastRow = 11, kFirstColumn = 3, kLastColumn = 41;

bool textBufferFull() { return runState.textCount == kBufferCapacity; }
bool textBufferEmpty() { return runState.textCount == 0; }
std::uint16_t textCount() { return runState.textCount; }

void produceLine() {
    RunState& s = runState;
    platform::String line;
    while (!platform::endOfFile(s.textFile) && line.length < kLineLength) {
        const std::uint8_t c = platform::readChar(s.textFile);
        if (c == 0x0D) break;
        // LF is dropped wherever it stands. After CR LF the CR ends this line and the LF is
        // skipped at the start of the next call.
        if (c == 0x0A) continue;
        line.append(c);
    }
    while (line.length < kLineLength) line.append(' ');
    // Rewinding as soon as the end is reached lets the next call start with the file's first
    // characters, so the text repeats without end.
    if (platform::endOfFile(s.textFile)) platform::resetFile(s.textFile);
    s.textCount = static_cast<std::uint16_t>(s.textCount + 1);
    s.textBuffer[s.textCount] = line;
}

void consumeLine() {
    RunState& s = runState;
    // textRow is the row last written, from 1 to 9, drawn at screen rows 3 to 11. At 9 it stays
    // there and the panel scrolls instead.
    if (s.textRow == 9) {
        // Row 11 is not cleared: the new line covers it.
        scrollCharactersUp(kFirstRow, kLastRow, kFirstColumn, kLastColumn);
    } else {
        ++s.textRow;
    }
    putText(s.textBuffer[1], kFirstColumn, static_cast<std::uint8_t>(s.textRow + 2), kAttrPanelFill);
    s.textCount = static_cast<std::uint16_t>(s.textCount - 1);
    for (int i = 1; i <= s.textCount; ++i) s.textBuffer[i] = s.textBuffer[i + 1];
}

}  // namespace

// produceLine() relies on runTurn() having found the buffer not full, as it stores into the next
// slot without a check of its own.
void textProducerTurn() { runTurn({kTextProducer, textBufferFull, produceLine, textCount, 5}); }
void textConsumerTurn() { runTurn({kTextConsumer, textBufferEmpty, consumeLine, textCount, 255}); }

}  // namespace zolt
