// zolt on a Linux terminal.
#include <clocale>
#include <cstdio>
#include <cstring>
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
#include "platform/user_values.h"
#include "platform/visible_text.h"

namespace {

// The files of ZOLT_TRACE and ZOLT_AUDIO=wav: neither may be the text file
// or the other, which would take the program's input or the other file away.
bool outputsApart(int argc, char** argv, std::string& error) {
    sound::Settings audio;
    std::string ignored;  // a bad value is configure's to report
    const bool wav = sound::parseSettings(std::getenv("ZOLT_AUDIO"), nullptr, audio, ignored) &&
                     audio.kind == sound::Settings::Kind::wav;
    const char* trace = platform::values::given(std::getenv("ZOLT_TRACE")) ? std::getenv("ZOLT_TRACE") : nullptr;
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

#ifndef ZOLT_VERSION
#error "ZOLT_VERSION comes from the project's version in CMake"
#endif

namespace {

constexpr const char* kHelp =
    "usage: zolt POSITION TEXTFILE\n"
    "Runs zolt on this terminal: a running header, random speaker music and two\n"
    "producer/consumer pipelines under a random scheduler, driven by keys.\n"
    "  POSITION   a or A: the header along the top row; b or B: the bottom row\n"
    "  TEXTFILE   any readable file, shown as code page 866 text\n"
    "  --help     print this help and exit\n"
    "  --version  print the version and exit\n"
    "Keys: Esc ends; 1 to 8 the quanta; 9 0 the header's pace, E R the music's;\n"
    "I O P J K L stop and restart the header, the music and the four workers.\n"
    "The manual page zolt(1) tells the rest.\n";
constexpr const char* kVersion = "zolt " ZOLT_VERSION "\n";

}  // namespace

int main(int argc, char** argv) {
    // Answered before the PC starts, so they need no terminal and wait for
    // no key; any other command line is the program's own to judge.
    if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "--version") == 0)) {
        const bool written = std::fputs(std::strcmp(argv[1], "--help") == 0 ? kHelp : kVersion, stdout) >= 0;
        if (written && std::fclose(stdout) == 0) return 0;
        std::perror("zolt: standard output");
        return 2;
    }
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
