/*
 * Answers capability questions about a terminal type through curses' global current terminal,
 * which a successful read puts back as it was.
 */
#include "machines/terminal/term/terminfo.h"

#include <curses.h>
#include <term.h>

namespace terminal::term::terminfo {

bool read(const char* termName, Entry& entry) {
    if (termName == nullptr || *termName == '\0') return false;
    // With fd -1 setupterm reads the entry and touches no terminal.
    TERMINAL* const before = cur_term;
    int error = 0;
    if (setupterm(termName, -1, &error) != OK) return false;
    const auto has = [](const char* name) {
        const char* s = tigetstr(name);
        // Null means the capability is absent, -1 that the name is no string capability.
        return s != nullptr && s != reinterpret_cast<const char*>(-1);
    };
    entry.colours = tigetnum("colors");
    entry.repeat = has("rep");
    entry.erase = has("ech");
    entry.deleteCharacter = has("dch1");
    entry.insertCharacter = has("ich1") || has("ich");
    entry.backgroundColourErase = tigetflag("bce") > 0;
    // The old terminal goes back first, so cur_term is not left pointing at the freed entry.
    TERMINAL* const mine = set_curterm(before);
    del_curterm(mine);
    return true;
}

}  // namespace terminal::term::terminfo
