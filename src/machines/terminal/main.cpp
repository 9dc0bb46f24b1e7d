// zolt on a Linux terminal.
#include <clocale>
#include <cstdio>
#include <new>
#include <string>
#include <system_error>

#include "control/program.h"
#include "platform/pc_model.h"
#include "machines/terminal/machine.h"
#include "outputs/sound/audio.h"
#include "outputs/record/live_trace.h"

int main(int argc, char** argv) {
    std::setlocale(LC_CTYPE, "");
    platform::machine::powerOn();
    platform::machine::setCommandLine(argc, argv);
    std::string error;
    if (!terminal::configure(error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 2;
    }
    if (!sound::configure(error) || !record::startLiveTrace(error)) {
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
