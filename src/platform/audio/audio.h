// The PC speaker as real sound. The speaker model (gate and channel 2 divisor)
// reaches this module through speakerChanged(); a writer thread of its own
// turns it into a square wave on the chosen output.
#pragma once

#include <string>

#include "platform/machine.h"

namespace audio {

// Reads ZOLT_AUDIO and ZOLT_VOLUME. On a bad value (or a WAV file that cannot
// be created) returns false with one clear line in `error`; nothing is drawn
// yet then, and the caller ends with status 2.
bool configure(std::string& error);
// Opens the output and starts the writer thread. Without a device the program
// goes on silently.
void start();
// The speaker changed; callable from any flow (a handler, the main flow).
void speakerChanged(platform::machine::SpeakerState state);
// Silence, finish the output (WAV sizes), join the thread. Idempotent.
void stop();
// From a signal handler: makes a WAV file's header sizes right as far as
// possible with async-signal-safe calls only.
void stopFromSignal();

}  // namespace audio
