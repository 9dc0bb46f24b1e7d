// The parts of the PC that both machines share: the cell page, the cursor
// shape, the console library, the vector table with the platform's own
// handlers, the keyboard port and the speaker.
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <mutex>

#include "platform/pc_model.h"
#include "platform/platform.h"
#include "platform/record.h"
#include "platform/timer_clock.h"

namespace platform {
namespace {

std::array<std::atomic<std::uint8_t>, kPageBytes> page;
// Counts the writes into the page, so that a reader can tell it unchanged
// without reading it.
std::atomic<std::uint32_t> pageWrites{0};
// The count of each row's last write, so that a reader can copy only the
// rows written since it last looked (machine::updatePage).
std::array<std::atomic<std::uint32_t>, machine::kPageRows> rowWrites{};

void markRow(int row, std::uint32_t writes) { rowWrites[row].store(writes, std::memory_order_relaxed); }

std::atomic<std::uint8_t> cursorStart{6};
std::atomic<std::uint8_t> cursorEnd{7};

// Console library state. Only the main flow uses the console library.
struct Console {
    // The window's corners, 1-based and inclusive. They and the cursor are screen positions; only
    // consoleGotoXY takes positions relative to the window.
    int x1 = 1, y1 = 1, x2 = 80, y2 = 25;
    int column = 1, row = 1;  // screen cells
    std::uint8_t attribute = 0x07;
} console;

std::atomic<InterruptHandler> vectors[256];
std::atomic<std::uint8_t> port60{0};

// The platform's own timer handler keeps a time-of-day count; its keyboard
// handler keeps up to 16 bytes that nobody reads while the program runs.
std::atomic<std::uint32_t> timeOfDay{0};
std::atomic<int> keyboardBufferCount{0};

void platformTimerHandler() { timeOfDay.fetch_add(1, std::memory_order_relaxed); }

// Counts bytes up to 16 and then stays there, since nothing here takes any out again before
// powerOn.
void platformKeyboardHandler() {
    (void)port60.load(std::memory_order_relaxed);
    int n = keyboardBufferCount.load(std::memory_order_relaxed);
    if (n < 16) keyboardBufferCount.store(n + 1, std::memory_order_relaxed);
}

// Port 61h bits 0-1 and timer channel 2, packed so that readers on other
// threads see one consistent state.
std::atomic<std::uint8_t> port61{0};
std::atomic<std::uint16_t> channel2Divisor{0};
std::atomic<bool> channel2LowNext{true};
std::atomic<std::uint8_t> channel2Low{0};
std::atomic<machine::SpeakerObserver> speakerObserver{nullptr};
std::atomic<machine::VectorObserver> vectorObserver{nullptr};

// Reads the state afresh for the observer, so callers store their change first. The observer runs
// inside the port write, on the caller's thread.
void notifySpeaker() {
    if (auto observer = speakerObserver.load(std::memory_order_acquire)) observer(machine::speakerState());
}

void storeCell(int column, int row, std::uint8_t c, std::uint8_t attribute) {
    const int offset = (row - 1) * 160 + (column - 1) * 2;
    page[offset].store(c, std::memory_order_relaxed);
    page[offset + 1].store(attribute, std::memory_order_relaxed);
    markRow(row - 1, pageWrites.fetch_add(1, std::memory_order_relaxed) + 1);
}

// Moves the console cursor down one row inside the window, scrolling the window
// up when it is already on the last row.
void consoleNextRow() {
    console.column = console.x1;
    if (console.row < console.y2) {
        ++console.row;
        return;
    }
    for (int r = console.y1; r < console.y2; ++r) {
        for (int c = console.x1; c <= console.x2; ++c) {
            const int from = r * 160 + (c - 1) * 2;
            const int to = (r - 1) * 160 + (c - 1) * 2;
            page[to].store(page[from].load(std::memory_order_relaxed), std::memory_order_relaxed);
            page[to + 1].store(page[from + 1].load(std::memory_order_relaxed), std::memory_order_relaxed);
        }
    }
    const std::uint32_t writes = pageWrites.fetch_add(1, std::memory_order_relaxed) + 1;
    for (int r = console.y1; r < console.y2; ++r) markRow(r - 1, writes);
    for (int c = console.x1; c <= console.x2; ++c) storeCell(c, console.y2, ' ', console.attribute);
}

}  // namespace

// ---- Cell page.
// A byte that already holds the value is left alone, and the count then tells
// its readers that nothing changed (a waiting worker drawn again rewrites its
// label at every tick). The load that finds the value stands for the store:
// at that moment the byte holds what the store would have left, whatever
// another flow writes there before or after.
void pokeVideo(std::uint16_t offset, std::uint8_t value) {
    if (offset < kPageBytes && page[offset].load(std::memory_order_relaxed) != value) {
        page[offset].store(value, std::memory_order_relaxed);
        markRow(offset / 160, pageWrites.fetch_add(1, std::memory_order_relaxed) + 1);
    }
    noteStep();
}

// Written here, not by the caller's own pokes, so that a label rewritten at
// every tick costs the test of its cells and no calls: where no one counts
// the steps, cells that already hold every byte are passed over whole.
[[gnu::flatten]] void pokeVideoCells(std::uint16_t offset, std::span<const std::uint8_t> chars, std::uint8_t attribute) {
    if (detail::stepObserver.load(std::memory_order_relaxed) == nullptr && offset + 2 * chars.size() <= kPageBytes) {
        bool differ = false;
        for (std::size_t i = 0; i < chars.size(); ++i)
            differ |= (page[offset + 2 * i].load(std::memory_order_relaxed) != chars[i]) |
                      (page[offset + 2 * i + 1].load(std::memory_order_relaxed) != attribute);
        if (!differ) return;
    }
    for (const std::uint8_t c : chars) {
        pokeVideo(offset + 1, attribute);
        pokeVideo(offset, c);
        offset = static_cast<std::uint16_t>(offset + 2);
    }
}

std::uint8_t peekVideo(std::uint16_t offset) {
    return offset < kPageBytes ? page[offset].load(std::memory_order_relaxed) : 0;
}

// ---- Console library.
void consoleSetBackground(std::uint8_t colour) {
    // Replaces bits 4-6 only, keeping the foreground and bit 7: attribute 0x07 with colour 1
    // becomes 0x17. Colours above 7 lose their upper bits.
    console.attribute = static_cast<std::uint8_t>((console.attribute & 0x8F) | ((colour & 7) << 4));
}
void consoleSetAttribute(std::uint8_t attribute) { console.attribute = attribute; }

void consoleClearWindow() {
    for (int r = console.y1; r <= console.y2; ++r)
        for (int c = console.x1; c <= console.x2; ++c) storeCell(c, r, ' ', console.attribute);
    console.column = console.x1;
    console.row = console.y1;
}

void consoleDefineWindow(int x1, int y1, int x2, int y2) {
    // A window that is off the screen or inside out is ignored whole, so the old one stays. This
    // check is what keeps storeCell's offsets within 80 by 25 cells.
    if (x1 < 1 || y1 < 1 || x2 > 80 || y2 > 25 || x1 > x2 || y1 > y2) return;
    // The cursor goes to the new window's top left corner, and the attribute carries over.
    console = {x1, y1, x2, y2, x1, y1, console.attribute};
}

void consoleGotoXY(int column, int row) {
    // With a window starting at column 10, column 5 means screen column 14. A position outside the
    // window leaves the cursor where it was.
    const int c = console.x1 + column - 1;
    const int r = console.y1 + row - 1;
    if (column < 1 || row < 1 || c > console.x2 || r > console.y2) return;
    console.column = c;
    console.row = r;
}

// Every byte is stored as a cell, control codes included. Filling the window's last cell scrolls
// at once, so that character ends up one row higher.
void consoleWriteChar(std::uint8_t ch) {
    storeCell(console.column, console.row, ch, console.attribute);
    if (console.column < console.x2)
        ++console.column;
    else
        consoleNextRow();
}

void consoleWrite(const String& text) {
    // The string's characters are numbered from 1 to its length.
    for (std::size_t i = 1; i <= text.length; ++i) consoleWriteChar(text.at(i));
}

void consoleLineEnd() { consoleNextRow(); }

// ---- Interrupts.
InterruptHandler getVector(std::uint8_t vector) { return vectors[vector].load(std::memory_order_acquire); }
void setVector(std::uint8_t vector, InterruptHandler handler) {
    vectors[vector].store(handler, std::memory_order_release);
    // The observer is told after the store, so it already finds the new handler in the table.
    if (auto observer = vectorObserver.load(std::memory_order_acquire)) observer(vector, handler);
}
void chainInterrupt(InterruptHandler previous) {
    if (previous) previous();
}

// ---- Ports and speaker.
std::uint8_t inPort(std::uint16_t port) {
    switch (port) {
        case 0x60: return port60.load(std::memory_order_relaxed);
        case 0x61: return port61.load(std::memory_order_relaxed);
        // Ports 42h and 43h end here too: the timer can be written but not read back.
        default: return 0xFF;
    }
}

void outPort(std::uint16_t port, std::uint8_t value) {
    switch (port) {
        case 0x61:
            port61.store(value, std::memory_order_relaxed);
            // Told on every write to this port, even one that leaves the gate bits as they were.
            notifySpeaker();
            break;
        case 0x43:
            // Any control byte for channel 2 restarts the low-then-high latch.
            if ((value & 0xC0) == 0x80) channel2LowNext.store(true, std::memory_order_relaxed);
            break;
        case 0x42:
            if (channel2LowNext.load(std::memory_order_relaxed)) {
                channel2Low.store(value, std::memory_order_relaxed);
                channel2LowNext.store(false, std::memory_order_relaxed);
            } else {
                // The divisor is published only when its high byte arrives, so observers never see
                // half of it: 0xA9 followed by 0x04 gives 0x04A9, or 1193.
                channel2Divisor.store(
                    static_cast<std::uint16_t>(channel2Low.load(std::memory_order_relaxed) | (value << 8)),
                    std::memory_order_relaxed);
                channel2LowNext.store(true, std::memory_order_relaxed);
                notifySpeaker();
            }
            break;
        default:
            break;
    }
}

// The recorder hears of the tone operations that changed what sounds.
static void recordSpeaker(machine::SpeakerState before) {
    const machine::SpeakerState after = machine::speakerState();
    // A new divisor counts only while the speaker sounds; behind a closed gate it is not recorded.
    if (after.sounding != before.sounding || (after.sounding && after.divisor != before.divisor))
        events::speakerChanges(after.sounding, after.divisor);
}

void toneStart(std::uint16_t frequency) {
    // Too low a frequency leaves any running tone alone. The test also keeps zero out of the
    // division below.
    if (frequency <= 18) return;
    // The earlier state is needed only for the recorder's comparison, so it is not read without
    // one.
    const machine::SpeakerState before = events::recorder ? machine::speakerState() : machine::SpeakerState{};
    const std::uint8_t gate = inPort(0x61);
    // Only a fully closed gate is opened and followed by the control byte, which selects channel
    // 2, low then high byte, mode 3. The observer therefore hears of the opening with the old
    // divisor first, then of the new one. A change of tone under an open gate sends just the two
    // divisor bytes.
    if ((gate & 0x03) == 0) {
        outPort(0x61, static_cast<std::uint8_t>(gate | 0x03));
        outPort(0x43, 0xB6);
    }
    const std::uint16_t divisor = static_cast<std::uint16_t>(timer::kToneDividend / frequency);
    // Low byte first, as the latch expects; swapping the two writes would load a different
    // divisor.
    outPort(0x42, static_cast<std::uint8_t>(divisor & 0xFF));
    outPort(0x42, static_cast<std::uint8_t>(divisor >> 8));
    if (events::recorder) recordSpeaker(before);
}

void toneOff() {
    const machine::SpeakerState before = events::recorder ? machine::speakerState() : machine::SpeakerState{};
    // Clears both gate bits and keeps the port's others. The divisor stays loaded.
    outPort(0x61, static_cast<std::uint8_t>(inPort(0x61) & ~0x03));
    if (events::recorder) recordSpeaker(before);
}

// ---- The scheduler's draw. Only the main flow draws workers.
namespace {
machine::DrawChooser drawChooser = nullptr;
std::uint64_t drawsMade = 0;

// Apart from the draw itself, which a scheduler spinning over idle workers
// makes millions of times a virtual day.
[[gnu::noinline]] std::uint8_t chosenDraw(std::span<const std::uint8_t> workers, DrawKind kind, std::uint8_t seeded) {
    const std::optional<std::uint8_t> chosen = drawChooser({kind, drawsMade, workers, seeded});
    if (!chosen) return seeded;
    if (std::find(workers.begin(), workers.end(), *chosen) == workers.end()) {
        std::fprintf(stderr, "zolt: the chooser answered worker %d, which this draw cannot take\n", *chosen);
        std::abort();
    }
    events::drawChosen(*chosen, drawsMade);
    return *chosen;
}
}  // namespace

std::uint8_t drawWorker(std::span<const std::uint8_t> workers, DrawKind kind) {
    const std::uint8_t seeded = workers[random(static_cast<std::uint16_t>(workers.size()))];
    ++drawsMade;
    return drawChooser ? chosenDraw(workers, kind, seeded) : seeded;
}

void machine::setDrawChooser(DrawChooser chooser) { drawChooser = chooser; }

void events::deliver(events::Kind kind, std::uint8_t subject, std::uint32_t value) {
    // The pointer is read once, so the test and the call use the same recorder.
    if (Recorder* r = recorder) r->record({now(), kind, subject, value});
}

// ---- Video BIOS.
void biosSetCursorShape(std::uint8_t startLine, std::uint8_t endLine) {
    cursorStart.store(startLine, std::memory_order_relaxed);
    cursorEnd.store(endLine, std::memory_order_relaxed);
}

namespace machine {

void powerOn() {
    for (auto& b : page) b.store(0, std::memory_order_relaxed);
    // Text mode as DOS leaves it: blanks in light grey on black.
    for (int i = 0; i < kPageBytes; i += 2) {
        page[i].store(' ', std::memory_order_relaxed);
        page[i + 1].store(0x07, std::memory_order_relaxed);
    }
    const std::uint32_t writes = pageWrites.fetch_add(1, std::memory_order_relaxed) + 1;
    for (int r = 0; r < kPageRows; ++r) markRow(r, writes);
    cursorStart.store(6);
    cursorEnd.store(7);
    console = Console{};
    for (auto& v : vectors) v.store(nullptr);
    vectors[kTimerVector].store(&platformTimerHandler);
    vectors[kKeyboardVector].store(&platformKeyboardHandler);
    port60.store(0);
    detail::activity.store(0);
    timeOfDay.store(0);
    keyboardBufferCount.store(0);
    port61.store(0);
    channel2Divisor.store(0);
    channel2LowNext.store(true);
    channel2Low.store(0);
    setIoChecks(true);
    (void)ioResult();
    drawChooser = nullptr;
    drawsMade = 0;
}

std::uint32_t pageWriteCount() { return pageWrites.load(std::memory_order_relaxed); }

// Copies byte by byte while writers may go on, so the result need not show a single instant.
PageSnapshot snapshotPage() {
    PageSnapshot s;
    for (int i = 0; i < kPageBytes; ++i) s[i] = page[i].load(std::memory_order_relaxed);
    return s;
}

void updatePage(PageCopy& copy) {
    for (int r = 0; r < kPageRows; ++r) {
        const std::uint32_t writes = rowWrites[r].load(std::memory_order_relaxed);
        if (copy.valid && writes == copy.rowWrites[r]) continue;
        copy.rowWrites[r] = writes;
        for (int i = r * 160; i < (r + 1) * 160; ++i) copy.cells[i] = page[i].load(std::memory_order_relaxed);
    }
    copy.valid = true;
}

CursorShape cursorShape() {
    return {cursorStart.load(std::memory_order_relaxed), cursorEnd.load(std::memory_order_relaxed)};
}

ConsoleState consoleState() {
    return {console.x1, console.y1, console.x2, console.y2, console.column, console.row, console.attribute};
}

void noteActivity() { detail::activity.fetch_add(1, std::memory_order_acq_rel); }

void deliverTimerTick() {
    // The handler runs to its end on the caller's thread before the activity is counted.
    if (auto h = getVector(kTimerVector)) h();
    noteActivity();
}

void deliverKeyboardByte(std::uint8_t scanCode) {
    events::keyArrives(scanCode);
    // The byte must be in the port before the handler runs, because the handler fetches it from
    // there.
    port60.store(scanCode, std::memory_order_relaxed);
    if (auto h = getVector(kKeyboardVector)) h();
    noteActivity();
}

InterruptHandler defaultTimerHandler() { return &platformTimerHandler; }
InterruptHandler defaultKeyboardHandler() { return &platformKeyboardHandler; }
std::uint32_t biosTimeOfDay() { return timeOfDay.load(std::memory_order_relaxed); }
int biosKeyboardBufferCount() { return keyboardBufferCount.load(std::memory_order_relaxed); }

SpeakerState speakerState() {
    // Sounding needs both gate bits: a port value of 0x01 or 0x02 is silent.
    return {(port61.load(std::memory_order_relaxed) & 0x03) == 0x03,
            channel2Divisor.load(std::memory_order_relaxed)};
}

void setSpeakerObserver(SpeakerObserver observer) { speakerObserver.store(observer, std::memory_order_release); }
void setVectorObserver(VectorObserver observer) { vectorObserver.store(observer, std::memory_order_release); }
void setStepObserver(StepObserver observer) { detail::stepObserver.store(observer, std::memory_order_relaxed); }

// Goes through setVector and toneOff, so observers and the recorder hear of it, unlike powerOn.
// The page, console and cursor shape stay as they are.
void restoreMachine() {
    setVector(kKeyboardVector, &platformKeyboardHandler);
    setVector(kTimerVector, &platformTimerHandler);
    toneOff();
}

}  // namespace machine
}  // namespace platform
