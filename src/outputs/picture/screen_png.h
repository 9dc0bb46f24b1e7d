// The cell page as a picture of VGA text mode: 80x25 cells of 9x16 pixels in
// the sixteen CGA colours, 720x400, or stretched to 720x540 as a 4:3 monitor
// shows those 400 lines.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/pc_model.h"

namespace picture {

inline constexpr int kScreenWidth = 720;
inline constexpr int kScreenHeight = 400;
inline constexpr int kAspectHeight = 540;

struct Image {
    int width = 0, height = 0;
    std::vector<std::uint8_t> rgb;  // rows top to bottom, 3 bytes a pixel
};

// Attribute bits as the PC's colour text mode reads them by default: 0-3 the
// foreground, 4-6 the background, 7 blink. A blinking character is drawn in
// the half of the blink when it shows.
Image drawScreen(const platform::machine::PageSnapshot& page);
// The picture with its rows stretched to `height`, each new row the average
// of the old rows it covers.
Image stretchRows(const Image& image, int height);

// The picture as the bytes of a PNG file (8-bit RGB, no time or text chunks,
// so equal pictures make equal files).
std::string encodePng(const Image& image);

}  // namespace picture
