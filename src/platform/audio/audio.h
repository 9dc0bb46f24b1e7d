// The PC speaker as real sound. The speaker model (gate and channel 2 divisor)
// reaches this module through speakerChanged(); a writer thread of its own
// turns it into a square wave on the chosen output.
#pragma once

#include <string>

#include "platform/machine.h"

namespace audio {

// Reads ZOLT_AUDIO and ZOLT_VOLUME. On a bad value, a WAV file that cannot be
// created or a named ALSA device that cannot be opened, returns false with
// one clear line in `error`; nothing is drawn yet then, and the caller ends
// with status 2.
bool configure(std::string& error);
// Starts the writer thread on the chosen output; for the default device opens
// it first, and without one the program goes on silently.
void start();
// The speaker changed; callable from any flow (a handler, the main flow).
void speakerChanged(platform::machine::SpeakerState state);
// Silence, finish the output (WAV sizes), join the thread. Idempotent.
void stop();
// From a signal handler: makes a WAV file's header sizes right as far as
// possible with async-signal-safe calls only.
void stopFromSignal();

}  // namespace audio
