// Pages -> terminal bytes -> a terminal emulator (libvterm). The fuzzer picks
// the terminal's capabilities, a first page and the edits that make the
// following pages; after every frame the emulated screen must equal the page
// in every cell, character and colour, with nothing drawn outside it and no
// byte other than glyphs and the differ's own sequences. Between frames the
// bytes the machine itself writes (cursor, clears, the size notice) come in
// as they would on a real terminal.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "vterm_emulator.h"
#include "outputs/frame/frame.h"

namespace {

using vtest::Emulator;
namespace pm = platform::machine;

void setCell(pm::PageSnapshot& p, int cell, std::uint8_t c, std::uint8_t a) {
    p[cell * 2] = c;
    p[cell * 2 + 1] = a;
}

pm::PageSnapshot firstPage(int kind) {
    pm::PageSnapshot p{};
    for (int i = 0; i < 2000; ++i) {
        switch (kind) {
        case 1: setCell(p, i, static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(i / 8)); break;
        case 2: setCell(p, i, ' ', 0x1F); break;  // the program's blue background
        default: break;                          // all zero, as at power-on
        }
    }
    return p;
}

void check(const Emulator& e, const pm::PageSnapshot& page, frame::ColourMode mode, const std::string& out) {
    const std::string stray = vtest::strayControls(out);
    if (!stray.empty()) {
        std::fprintf(stderr, "frame bytes: %s\n", stray.c_str());
        std::abort();
    }
    const std::string diff = vtest::comparePage(e, page, mode);
    if (!diff.empty()) {
        std::fprintf(stderr, "emulated screen differs from the page: %s\n", diff.c_str());
        std::abort();
    }
    if (e.propertyChanges != 0 || e.bells != 0) {
        std::fprintf(stderr, "the frame changed a terminal property or rang the bell\n");
        std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider in(data, size);
    frame::Capabilities caps;
    caps.colours = static_cast<frame::ColourMode>(in.ConsumeIntegralInRange<int>(0, 3));
    caps.repeat = in.ConsumeBool();
    caps.erase = in.ConsumeBool();
    caps.deleteCharacter = in.ConsumeBool();
    caps.insertCharacter = in.ConsumeBool();
    const bool widthKnown = in.ConsumeBool();
    pm::PageSnapshot page = firstPage(in.ConsumeIntegralInRange<int>(0, 2));

    Emulator e(30, 100);
    e.write("\x1b[0m\x1b[?7l\x1b[2J");  // as the machine starts the screen
    frame::Screen shown;
    shown.columns = widthKnown ? e.cols() : 0;
    std::string out;
    const auto frame = [&] {
        out.clear();
        frame::renderFrame(page, shown, caps, out);
        e.write(out);
        check(e, page, caps.colours, out);
    };
    frame();

    // A few frames per input keep the runs fast; the edits between them can
    // be as many as the input holds.
    int frames = 0;
    while (in.remaining_bytes() > 0 && frames < 6) {
        switch (in.ConsumeIntegralInRange<int>(0, 7)) {
        case 0:  // one cell
            setCell(page, in.ConsumeIntegralInRange<int>(0, 1999), in.ConsumeIntegral<std::uint8_t>(),
                    in.ConsumeIntegral<std::uint8_t>());
            break;
        case 1: {  // a filled box: a panel, a clear
            const int x = in.ConsumeIntegralInRange<int>(0, 79), y = in.ConsumeIntegralInRange<int>(0, 24);
            const int w = in.ConsumeIntegralInRange<int>(1, 80 - x), h = in.ConsumeIntegralInRange<int>(1, 25 - y);
            const auto c = in.ConsumeIntegral<std::uint8_t>(), a = in.ConsumeIntegral<std::uint8_t>();
            for (int r = y; r < y + h; ++r)
                for (int col = x; col < x + w; ++col) setCell(page, r * 80 + col, c, a);
            break;
        }
        case 2: {  // raw page bytes, characters and attributes alike
            const int at = in.ConsumeIntegralInRange<int>(0, 3999);
            const std::string bytes = in.ConsumeBytesAsString(in.ConsumeIntegralInRange<std::size_t>(1, 64));
            for (std::size_t i = 0; i < bytes.size() && at + i < 4000; ++i)
                page[at + i] = static_cast<std::uint8_t>(bytes[i]);
            break;
        }
        case 3: {  // a panel's rows scrolled up by one
            const int x = in.ConsumeIntegralInRange<int>(0, 79), w = in.ConsumeIntegralInRange<int>(1, 80 - x);
            const int y = in.ConsumeIntegralInRange<int>(0, 23), h = in.ConsumeIntegralInRange<int>(1, 24 - y);
            for (int r = y; r < y + h; ++r)
                for (int b = x * 2; b < (x + w) * 2; ++b) page[r * 160 + b] = page[(r + 1) * 160 + b];
            break;
        }
        case 4: {  // a row moved one cell to the left, as the running header
            const int r = in.ConsumeIntegralInRange<int>(0, 24);
            for (int b = 0; b < 158; ++b) page[r * 160 + b] = page[r * 160 + b + 2];
            setCell(page, r * 80 + 79, in.ConsumeIntegral<std::uint8_t>(), in.ConsumeIntegral<std::uint8_t>());
            break;
        }
        case 5:
            frame();
            ++frames;
            break;
        case 6:  // what the machine does when it repaints: resume, resize, the size notice
            switch (in.ConsumeIntegralInRange<int>(0, 2)) {
            case 0: break;
            case 1: e.write("\x1b[0m\x1b[?7l\x1b[0m\x1b[2J"); break;
            default: {
                out.clear();
                frame::renderSizeNotice(in.ConsumeIntegralInRange<int>(1, 79), in.ConsumeIntegralInRange<int>(1, 24), out);
                const std::string stray = vtest::strayControls(out);
                if (!stray.empty()) {
                    std::fprintf(stderr, "size notice bytes: %s\n", stray.c_str());
                    std::abort();
                }
                e.write(out + "\x1b[0m\x1b[2J");
                break;
            }
            }
            shown.valid = false;
            break;
        default:  // the machine's cursor between frames
            e.write(in.ConsumeBool() ? "\x1b[25;1H\x1b[?25h" : "\x1b[?25l");
            break;
        }
    }
    frame();
    // Drawn once more from what it shows, nothing changes.
    out.clear();
    frame::renderFrame(page, shown, caps, out);
    if (!out.empty()) {
        std::fprintf(stderr, "an unchanged page sent %zu bytes\n", out.size());
        std::abort();
    }
    return 0;
}
