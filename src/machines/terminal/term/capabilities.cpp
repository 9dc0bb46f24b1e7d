#include "machines/terminal/term/capabilities.h"

#include <string_view>

#include "machines/terminal/term/terminfo.h"

namespace terminal::term {

using frame::ColourMode;

ColourMode detectColourMode(const char* colorterm, const char* termName, const char* sty) {
    return detectCapabilities(colorterm, termName, sty).colours;
}

frame::Capabilities detectCapabilities(const char* colorterm, const char* termName, const char* sty) {
    frame::Capabilities caps;
    terminfo::Entry entry;
    const int colours = terminfo::read(termName, entry) ? entry.colours : -1;
    caps.repeat = entry.repeat;
    caps.erase = entry.erase && entry.backgroundColourErase;
    caps.deleteCharacter = entry.deleteCharacter;
    caps.insertCharacter = entry.insertCharacter;
    const std::string_view name = termName != nullptr ? termName : "";
    const std::string_view ct = colorterm != nullptr ? colorterm : "";
    // COLORTERM is inherited by the programs inside screen, which cannot
    // pass 24-bit colour on.
    const bool screen = (sty != nullptr && *sty != '\0') || name.starts_with("screen");
    const bool xterm = name == "xterm" || name.starts_with("xterm-");
    if ((ct == "truecolor" || ct == "24bit") && !screen)
        caps.colours = ColourMode::TrueColour;
    else if (name == "linux")
        caps.colours = ColourMode::Colour8;
    else if (colours >= 256)
        caps.colours = ColourMode::Colour256;
    else if (colours >= 16)
        caps.colours = ColourMode::Colour16;
    // Entries of 8 colours for terminals that have more: the 256-colour
    // palette's fixed colours are nearer the CGA ones than the terminal's
    // own first 16, and bold would make the bright foregrounds bold.
    else if (colours >= 0 && (xterm || name.starts_with("tmux")))
        caps.colours = ColourMode::Colour256;
    else if (colours >= 0 && screen)
        caps.colours = ColourMode::Colour16;
    else if (colours >= 0)
        caps.colours = ColourMode::Colour8;
    else if (name.find("256color") != std::string_view::npos)
        caps.colours = ColourMode::Colour256;
    else
        caps.colours = ColourMode::Colour16;
    return caps;
}

}  // namespace terminal::term
