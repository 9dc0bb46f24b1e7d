// The terminfo entry of a terminal type, read through the system's terminfo
// library. Its header cannot meet namespace terminal::term in one translation unit (it
// declares a global struct term), hence this separate seam.
#pragma once

namespace terminal::term::terminfo {

struct Entry {
    int colours = -1;
    bool repeat = false;                 // rep
    bool erase = false;                  // ech
    bool deleteCharacter = false;        // dch1
    bool insertCharacter = false;        // ich1 or ich
    bool backgroundColourErase = false;  // bce
};

// False when the terminal type has no entry.
bool read(const char* termName, Entry& entry);

}  // namespace terminal::term::terminfo
