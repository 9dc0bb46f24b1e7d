/*
 * Builds the fixed screen, panel by panel. drawPanel() leaves the console window on the panel's
 * interior, writeLabels() fills that window where there are labels, and fullScreenWindow() widens
 * it again before the next panel. The label rows have to agree with the rows that the status
 * fields are written to.
 */
#include "screen/layout.h"

#include <initializer_list>
#include <string_view>

#include "platform/cp866.h"
#include "screen/cells.h"

namespace zolt {
namespace {

constexpr std::uint8_t kTopLeft = 0xDA, kHorizontal = 0xC4, kTopRight = 0xBF, kVertical = 0xB3,
                       kBottomLeft = 0xC0, kBottomRight = 0xD9;

// Labels go into the interior window that drawPanel left behind, one per row;
// no line end after the last, which would scroll the first one out.
void writeLabels(std::initializer_list<std::string_view> labels) {
    std::size_t left = labels.size();
    for (std::string_view label : labels) {
        platform::consoleWrite(platform::String(label));
        if (--left > 0) platform::consoleLineEnd();
    }
}

// The cursor must already stand on column x1. From 2 to 42 this writes 39 horizontals between the
// corners, 41 characters in all.
void edge(std::int16_t x1, std::int16_t x2, std::uint8_t left, std::uint8_t right) {
    platform::consoleWriteChar(left);
    for (int x = x1 + 1; x <= x2 - 1; ++x) platform::consoleWriteChar(kHorizontal);
    platform::consoleWriteChar(right);
}

}  // namespace

void drawPanel(std::int16_t x1, std::int16_t y1, std::int16_t x2, std::int16_t y2, std::uint8_t frameAttribute,
               std::uint8_t fillAttribute, platform::String title) {
    platform::consoleSetAttribute(frameAttribute);
    platform::consoleGotoXY(x1, y1);
    edge(x1, x2, kTopLeft, kTopRight);
    for (int j = y1 + 1; j <= y2 - 1; ++j) {
        platform::consoleGotoXY(x1, j);
        platform::consoleWriteChar(kVertical);
        platform::consoleGotoXY(x2, j);
        platform::consoleWriteChar(kVertical);
    }
    platform::consoleGotoXY(x1, y2);
    edge(x1, x2, kBottomLeft, kBottomRight);
    // Signed division truncates toward zero, as the title rule asks.
    platform::consoleGotoXY(x1 + (x2 - x1 - title.length) / 2, y1);
    // Goes over the finished top edge: "Процесс 1" has 9 characters, so between columns 2 and 42
    // it starts at 2 + 31 / 2 = 17.
    platform::consoleWrite(title);
    platform::consoleDefineWindow(x1 + 1, y1 + 1, x2 - 1, y2 - 1);
    // Changed only now, so that frame and title keep the frame attribute.
    platform::consoleSetAttribute(fillAttribute);
    platform::consoleClearWindow();
}

void fullScreenWindow() { platform::consoleDefineWindow(1, 1, 80, 25); }

void buildScreen() {
    using platform::cp866::text;
    platform::consoleSetBackground(3);
    platform::consoleClearWindow();
    drawPanel(2, 2, 42, 12, kAttrFrame, kAttrPanelFill, text("Процесс 1"));
    fullScreenWindow();
    drawPanel(2, 14, 42, 24, kAttrFrame, kAttrPanelFill, text("Процесс 2"));
    fullScreenWindow();
    drawPanel(44, 2, 79, 9, kAttrFrame, kAttrPanelFill, text("Состояния потоков"));
    // In ThreadId order: the interior starts at row 3, so thread 1 gets row 3 and thread 6 row 8,
    // the rows showThreadState() uses.
    writeLabels({text("I Заголовок :"), text("O Музыка :"), text("P Производитель 1 :"),
                 text("J Потребитель 1 :"), text("K Производитель 2 :"), text("L Потребитель 2 :")});
    fullScreenWindow();
    drawPanel(44, 11, 79, 18, kAttrFrame, kAttrPanelFill, text("Время (уменьшить/увеличить)"));
    // Rows 12 to 17, in the order of the values in writeTimeValues().
    writeLabels({text("1/2 Производитель 1:"), text("3/4 Потребитель 1:"), text("5/6 Производитель 2:"),
                 text("7/8 Потребитель 2:"), text("9/0 Скор. заголовка:"), text("E/R Скор. изм. муз.:")});
    fullScreenWindow();
    drawPanel(44, 20, 79, 23, kAttrFrame, kAttrPanelFill, text("Заполненность буферов"));
    writeLabels({text("Буфер 1:"), text("Буфер 2:")});
    fullScreenWindow();
    putText(text(" Esc - выход "), 44, 24, kAttrYellow);
}

}  // namespace zolt
