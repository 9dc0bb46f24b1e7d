// What the machine reads once from the environment and the locale, before
// any thread starts; read-only from then on, from any thread.
#pragma once

#include <string>

#include "outputs/frame/frame.h"

namespace terminal {

struct Environment {
    int timeScale = 1;         // ZOLT_TIME_SCALE: ticks and delays come this much sooner
    std::string codeset;       // the locale's, for messages and reports
    frame::Capabilities terminal;  // colours of the user's terminal
};

// Main flow, in configure(): false when ZOLT_TIME_SCALE is not a whole number
// from 1 to 1000.
bool readSettings();

const Environment& settings();

}  // namespace terminal
