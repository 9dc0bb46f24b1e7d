/*
 * Reads the sound settings from the environment, opens the chosen output and hands it to one
 * engine for the whole process. configure() must run before start(): it leaves the settings and an
 * opened sink in the two variables they share. A named device or WAV file is opened in
 * configure(), where an error can still be returned, the default device only in start().
 */
#include "outputs/sound/audio.h"

#include <cstdlib>
#include <cstring>
#include <memory>

#include "outputs/sound/engine.h"
#include "outputs/sound/settings.h"
#include "platform/user_values.h"
#include "platform/visible_text.h"

namespace sound {

bool parseSettings(const char* audio, const char* volume, Settings& settings, std::string& error) {
    // Variables that are not given leave these defaults in force. After a false return the
    // settings may be half filled.
    settings = Settings{};
    if (platform::values::given(audio)) {
        const std::string a = audio;
        if (a == "auto") {
            settings.kind = Settings::Kind::automatic;
        } else if (a == "none") {
            settings.kind = Settings::Kind::none;
        } else if (a.rfind("alsa:", 0) == 0 && a.size() > 5) {
            // The length test refuses a bare prefix: "alsa:" has 5 characters, so at least one
            // must follow. "alsa:hw:0" gives the target "hw:0"; "wav:" works the same way with 4.
            settings.kind = Settings::Kind::alsa;
            settings.target = a.substr(5);
        } else if (a.rfind("wav:", 0) == 0 && a.size() > 4) {
            settings.kind = Settings::Kind::wav;
            settings.target = a.substr(4);
        } else {
            error = "zolt: ZOLT_AUDIO='" + platform::shownValue(a) +
                    "' is not an output; use auto, none, alsa:DEVICE or wav:PATH";
            return false;
        }
    }
    if (platform::values::given(volume)) {
        const auto value = platform::values::whole(volume, 0, 100);
        if (!value) {
            error = "zolt: ZOLT_VOLUME='" + platform::shownValue(volume) +
                    "' is not a level; use a whole number from 0 to 100";
            return false;
        }
        settings.volume = static_cast<int>(*value);
    }
    return true;
}

namespace {

// Never destroyed: a handler may report a speaker change at any moment, even
// while the process ends.
Engine& engine() {
    static Engine* const e = new Engine;
    return *e;
}

// Outlives stop(), since failure() still names the target from here.
Settings settings;
std::unique_ptr<Sink> opened;  // by configure, for start

}  // namespace

bool configure(std::string& error) {
    if (!parseSettings(std::getenv("ZOLT_AUDIO"), std::getenv("ZOLT_VOLUME"), settings, error)) return false;
    std::string why;
    switch (settings.kind) {
        case Settings::Kind::wav:
            opened = createWav(settings.target, why);
            if (!opened) {
                error = "zolt: cannot create the WAV file '" + platform::shownValue(settings.target) + "': " + why;
                return false;
            }
            break;
        case Settings::Kind::alsa:
            // A device named on purpose that is not there is a mistake to
            // report, not a reason to run silently.
            opened = openAlsa(settings.target, why);
            if (!opened) {
                error = "zolt: cannot open the ALSA device '" + platform::shownValue(settings.target) + "': " + why;
                return false;
            }
            break;
        // Nothing to open yet: start() tries the default device, where failing is no error.
        case Settings::Kind::automatic:
        case Settings::Kind::none:
            break;
    }
    return true;
}

void start() {
    if (settings.kind == Settings::Kind::automatic && !opened) {
        std::string ignored;
        opened = openAlsa("default", ignored);  // none there: silence
    }
    // The engine then never gets a thread; speakerChanged() still stores the state, which nobody
    // reads.
    if (settings.kind == Settings::Kind::none || !opened) return;
    // The move leaves `opened` empty, so the engine alone owns the sink from here on.
    engine().start(std::move(opened), settings.volume);
}

void speakerChanged(platform::machine::SpeakerState state) { engine().speakerChanged(state.sounding, state.divisor); }

void stop() {
    engine().stop();
    // Drops a sink that configure() opened but start() never took over.
    opened.reset();
}

std::string failure() {
    // The ALSA sink keeps the base class's 0, so the message can speak of a WAV file.
    const int errorNumber = engine().failure();
    if (errorNumber == 0) return "";
    return "zolt: writing the WAV file '" + platform::shownValue(settings.target) +
           "' failed: " + std::strerror(errorNumber) + "; the recording is incomplete\n";
}

// Goes around the engine, whose mutex and join have no place in a signal handler.
void stopFromSignal() { freezeWavFromSignal(); }

}  // namespace sound
