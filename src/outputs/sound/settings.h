// The choice of output and level, from ZOLT_AUDIO and ZOLT_VOLUME.
#pragma once

#include <string>

namespace sound {

struct Settings {
    enum class Kind { automatic, none, alsa, wav };
    Kind kind = Kind::automatic;
    std::string target;  // the ALSA device or the WAV file's path
    int volume = 25;     // per cent
};

// `audio` and `volume` are the variables' values, null when unset; an empty
// one is unset too. On a bad value returns false with one printable line in
// `error`.
bool parseSettings(const char* audio, const char* volume, Settings& settings, std::string& error);

}  // namespace sound
