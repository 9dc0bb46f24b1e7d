// A terminal emulator (libvterm) to play the program's output into, and the
// checks made on what it shows: the page at the top-left, every cell's
// character and colours, nothing drawn elsewhere, no stray control bytes.
#pragma once

#include <vterm.h>

#include <cstdint>
#include <string>

#include "platform/pc_model.h"
#include "outputs/frame/frame.h"

namespace vtest {

namespace pm = platform::machine;

class Emulator {
public:
    Emulator(int rows, int cols) : rows_(rows), cols_(cols), vt_(vterm_new(rows, cols)) {
        vterm_set_utf8(vt_, 1);
        screen_ = vterm_obtain_screen(vt_);
        static const VTermScreenCallbacks callbacks = [] {
            VTermScreenCallbacks cb{};
            cb.settermprop = [](VTermProp prop, VTermValue* value, void* user) {
                auto* e = static_cast<Emulator*>(user);
                if (prop == VTERM_PROP_CURSORVISIBLE)
                    e->cursorVisible = value->boolean != 0;
                else
                    ++e->propertyChanges;
                return 1;
            };
            cb.bell = [](void* user) {
                ++static_cast<Emulator*>(user)->bells;
                return 1;
            };
            return cb;
        }();
        vterm_screen_set_callbacks(screen_, &callbacks, this);
        vterm_screen_reset(screen_, 1);
        // Answers to the program's questions; collected, not sent anywhere.
        vterm_output_set_callback(
            vt_, [](const char* s, std::size_t len, void* user) { static_cast<Emulator*>(user)->answers.append(s, len); },
            this);
        propertyChanges = 0;  // the reset sets its own
    }
    ~Emulator() { vterm_free(vt_); }
    Emulator(const Emulator&) = delete;
    Emulator& operator=(const Emulator&) = delete;

    int rows() const { return rows_; }
    int cols() const { return cols_; }
    void write(const std::string& bytes) { vterm_input_write(vt_, bytes.data(), bytes.size()); }
    void resize(int rows, int cols) {
        rows_ = rows;
        cols_ = cols;
        vterm_set_size(vt_, rows, cols);
    }

    VTermScreenCell cell(int row, int col) const {
        VTermScreenCell c;
        vterm_screen_get_cell(screen_, VTermPos{row, col}, &c);
        return c;
    }
    VTermColor rgb(VTermColor c) const {
        vterm_screen_convert_color_to_rgb(screen_, &c);
        return c;
    }
    // The row as UTF-8, blanks for empty cells.
    std::string row(int r) const;
    bool contains(const std::string& text) const;

    int propertyChanges = 0;  // title, icon name and the rest
    int bells = 0;
    bool cursorVisible = true;
    std::string answers;

private:
    int rows_, cols_;
    VTerm* vt_;
    VTermScreen* screen_;
};

// Empty when the emulated screen shows `page` at its top-left (cells in
// their background colour as spaces) and nothing outside it, not even a
// background colour; else where it differs first.
std::string comparePage(const Emulator& e, const pm::PageSnapshot& page, frame::ColourMode mode);

// Empty when `out` holds only UTF-8 glyphs and CSI sequences of digits and
// semicolons ending in one of `finals` (the differ's own); else the first
// offender.
std::string strayControls(const std::string& out, const std::string& finals = "HmbXPJ@");

}  // namespace vtest
