/*
 * Fills one shared record from the environment and the locale, so setlocale must run first; a time
 * scale of 0 ends the reading at once, with codeset and terminal still at their defaults.
 */
#include "machines/terminal/settings.h"

#include <cstdlib>
#include <langinfo.h>

#include "machines/terminal/term/capabilities.h"
#include "machines/terminal/tick_schedule.h"

namespace terminal {
namespace {

Environment current;

}  // namespace

bool readSettings() {
    current.timeScale = parseTimeScale(std::getenv("ZOLT_TIME_SCALE"));
    if (current.timeScale == 0) return false;
    const char* cs = nl_langinfo(CODESET);
    current.codeset = cs ? cs : "ANSI_X3.4-1968";
    current.terminal = term::detectCapabilities(std::getenv("COLORTERM"), std::getenv("TERM"), std::getenv("STY"));
    return true;
}

const Environment& settings() { return current; }

}  // namespace terminal
