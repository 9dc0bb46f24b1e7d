/*
 * Turns a snapshot of the text page into pixels, and pixels into PNG bytes held in memory.
 * drawScreen paints the page cell by cell, stretchRows resamples a picture vertically in
 * whole-number arithmetic, and encodePng hands the rows to libpng, whose output callback appends
 * to a string. The functions share only the Image passed between them. Its rgb must hold width x
 * height x 3 bytes, because rows are located from those two numbers alone.
 */
#include "outputs/picture/screen_png.h"

#include <png.h>

#include <algorithm>
#include <new>

#include "platform/palette.h"
#include "outputs/picture/glyphs.h"

namespace picture {

using platform::kCga;
using platform::Rgb;

Image drawScreen(const platform::machine::PageSnapshot& page) {
    Image image{kScreenWidth, kScreenHeight, std::vector<std::uint8_t>(kScreenWidth * kScreenHeight * 3)};
    for (int row = 1; row <= 25; ++row) {
        for (int column = 1; column <= 80; ++column) {
            const std::uint8_t c = platform::machine::cellChar(page, column, row);
            const std::uint8_t a = platform::machine::cellAttr(page, column, row);
            // Attribute 1Fh gives foreground 15 on background 1; 9Fh gives the same pair, since
            // the mask 07h drops bit 7.
            const Rgb fg = kCga[a & 0x0F], bg = kCga[(a >> 4) & 0x07];
            for (int y = 0; y < kCellHeight; ++y) {
                // Rows and columns count from 1, pixels from 0: the cell at column 2, row 2 starts
                // at byte (16 x 720 + 9) x 3 = 34587.
                std::uint8_t* p =
                    &image.rgb[(((row - 1) * kCellHeight + y) * kScreenWidth + (column - 1) * kCellWidth) * 3];
                for (int x = 0; x < kCellWidth; ++x, p += 3) {
                    const Rgb& colour = glyphPixel(c, x, y) ? fg : bg;
                    p[0] = static_cast<std::uint8_t>(colour.r);
                    p[1] = static_cast<std::uint8_t>(colour.g);
                    p[2] = static_cast<std::uint8_t>(colour.b);
                }
            }
        }
    }
    return image;
}

Image stretchRows(const Image& image, int height) {
    Image out{image.width, height, std::vector<std::uint8_t>(static_cast<std::size_t>(image.width) * height * 3)};
    const std::size_t stride = static_cast<std::size_t>(image.width) * 3;
    // In units of 1 / (old height x new height): old row i covers
    // [i x height, (i + 1) x height), new row j covers [j x old, (j + 1) x old).
    const long oldHeight = image.height;
    for (int j = 0; j < height; ++j) {
        const long top = j * oldHeight, bottom = top + oldHeight;
        for (std::size_t k = 0; k < stride; ++k) {
            long sum = 0;
            // Begins at the old row that holds `top`. As bottom never exceeds height x oldHeight,
            // i stays inside the old picture.
            for (long i = top / height; i * height < bottom; ++i) {
                // From 400 rows to 540, new row 1 covers [400, 800): 140 units of old row 0 and
                // 260 of old row 1.
                const long overlap = std::min(bottom, (i + 1) * height) - std::max(top, i * height);
                sum += overlap * image.rgb[i * stride + k];
            }
            // The overlaps of a new row add up to oldHeight, so this is a weighted mean; the added
            // half rounds it to the nearest value.
            out.rgb[j * stride + k] = static_cast<std::uint8_t>((sum + oldHeight / 2) / oldHeight);
        }
    }
    return out;
}

namespace {

void appendBytes(png_structp png, png_bytep data, png_size_t length) {
    static_cast<std::string*>(png_get_io_ptr(png))->append(reinterpret_cast<const char*>(data), length);
}

// Passed instead of null, for which libpng would install its own stdio flush, and that expects a
// FILE.
void flushNothing(png_structp) {}

}  // namespace

std::string encodePng(const Image& image) {
    std::string bytes;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    // libpng's errors (only running out of memory here) come back as a jump.
    if (!info || setjmp(png_jmpbuf(png))) {
        // Also reached when either structure could not be made; libpng's destroy function accepts
        // null ones.
        png_destroy_write_struct(&png, &info);
        throw std::bad_alloc();
    }
    png_set_write_fn(png, &bytes, appendBytes, flushNothing);
    png_set_IHDR(png, info, static_cast<png_uint_32>(image.width), static_cast<png_uint_32>(image.height), 8,
                 PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < image.height; ++y)
        png_write_row(png, &image.rgb[static_cast<std::size_t>(y) * image.width * 3]);
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return bytes;
}

}  // namespace picture
