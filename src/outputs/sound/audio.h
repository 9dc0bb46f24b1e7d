// The PC speaker as real sound. The speaker model (gate and channel 2 divisor)
// reaches this module through speakerChanged(); a writer thread of its own
// turns it into a square wave on the chosen output.
#pragma once

#include <string>

#include "platform/pc_model.h"

namespace sound {

// Reads ZOLT_AUDIO and ZOLT_VOLUME. On a bad value, a WAV file that cannot be
// created or a named ALSA device that cannot be opened, returns false with
// one clear line in `error`; nothing is drawn yet then, and the caller ends
// with status 2.
bool configure(std::string& error);
// Starts the writer thread on the chosen output; for the default device opens
// it first, and without one the program goes on silently. Throws
// std::system_error when the thread cannot be started.
void start();
// The speaker changed; callable from any flow (a handler, the main flow).
void speakerChanged(platform::machine::SpeakerState state);
// Silence, finish the output (WAV sizes), join the thread; an output that
// takes nothing holds this up for a quarter of a second at most. Idempotent.
void stop();
// After stop(): one line (UTF-8) on a recording that failed; empty when it
// did not.
std::string failure();
// From a signal handler: makes a WAV file's header sizes right as far as
// possible with async-signal-safe calls only.
void stopFromSignal();

}  // namespace sound
