// zolt on a Linux terminal.
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <string>
#include <system_error>

#include "control/program.h"
#include "platform/pc_model.h"
#include "machines/terminal/machine.h"
#include "outputs/file/file.h"
#include "outputs/sound/audio.h"
#include "outputs/sound/settings.h"
#include "outputs/record/live_trace.h"
#include "platform/visible_text.h"

namespace {

// The files of ZOLT_TRACE and ZOLT_AUDIO=wav: neither may be the text file
// or the other, which would take the program's input or the other file away.
bool outputsApart(int argc, char** argv, std::string& error) {
    sound::Settings audio;
    std::string ignored;  // a bad value is configure's to report
    const bool wav = sound::parseSettings(std::getenv("ZOLT_AUDIO"), nullptr, audio, ignored) &&
                     audio.kind == sound::Settings::Kind::wav;
    const char* trace = std::getenv("ZOLT_TRACE");
    const auto clash = [&](const char* variable, const std::string& path, const char* what) {
        error = std::string("zolt: ") + variable + ": '" + platform::shownValue(path) + "' is " + what;
        return false;
    };
    if (argc == 3) {
        if (trace && file::samePlace(trace, argv[2], true)) return clash("ZOLT_TRACE", trace, "the text file");
        if (wav && file::samePlace(audio.target, argv[2], true)) return clash("ZOLT_AUDIO", audio.target, "the text file");
    }
    if (trace && wav && file::samePlace(trace, audio.target, false))
        return clash("ZOLT_TRACE", trace, "also the WAV file of ZOLT_AUDIO");
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    std::setlocale(LC_CTYPE, "");
    platform::machine::powerOn();
    platform::machine::setCommandLine(argc, argv);
    std::string error;
    if (!terminal::configure(error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 2;
    }
    if (!outputsApart(argc, argv, error) || !sound::configure(error) || !record::startLiveTrace(error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 2;
    }
    // Descriptors, threads or memory that cannot be had end the program as a
    // refused start, never through std::terminate.
    try {
        terminal::start();
        sound::start();
        platform::machine::setSpeakerObserver([](platform::machine::SpeakerState s) { sound::speakerChanged(s); });
        zolt::runProgram();
    } catch (const std::system_error& e) {
        terminal::abandonStart(e.code().message());
    } catch (const std::bad_alloc&) {
        terminal::abandonStart("out of memory");
    }
}
