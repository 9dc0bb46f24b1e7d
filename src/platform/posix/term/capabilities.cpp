/*
 * Derives a terminal's abilities from COLORTERM, TERM and the terminfo entry: for colours
 * COLORTERM wins, then the name linux, then the entry's colour count, and last a guess from the
 * name.
 */
#include "platform/posix/term/frame.h"

#include <string_view>

#include "platform/posix/term/terminfo.h"

namespace term {

ColourMode detectColourMode(const char* colorterm, const char* termName) {
    return detectCapabilities(colorterm, termName).colours;
}

Capabilities detectCapabilities(const char* colorterm, const char* termName) {
    Capabilities caps;
    terminfo::Entry entry;
    // -1 marks an entry that could not be read and leads to the guess by name; a count of 0 to 15
    // gives Colour8.
    const int colours = terminfo::read(termName, entry) ? entry.colours : -1;
    caps.repeat = entry.repeat;
    // Without background colour erase, erased cells would not take the current background.
    caps.erase = entry.erase && entry.backgroundColourErase;
    caps.deleteCharacter = entry.deleteCharacter;
    const std::string_view name = termName != nullptr ? termName : "";
    const std::string_view ct = colorterm != nullptr ? colorterm : "";
    if (ct == "truecolor" || ct == "24bit")
        caps.colours = ColourMode::TrueColour;
    else if (name == "linux")
        caps.colours = ColourMode::Colour8;
    else if (colours >= 256)
        caps.colours = ColourMode::Colour256;
    else if (colours >= 16)
        caps.colours = ColourMode::Colour16;
    else if (colours >= 0)
        caps.colours = ColourMode::Colour8;
    else if (name.find("256color") != std::string_view::npos)
        caps.colours = ColourMode::Colour256;
    else
        caps.colours = ColourMode::Colour16;
    return caps;
}

}  // namespace term
