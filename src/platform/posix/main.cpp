// zolt on a Linux terminal.
#include <clocale>
#include <cstdio>
#include <string>

#include "control/program.h"
#include "platform/machine.h"
#include "platform/posix/machine.h"
#include "platform/audio/audio.h"
#include "platform/record/live_trace.h"

int main(int argc, char** argv) {
    // Without this call the process stays in the "C" locale, whatever character set the
    // environment names. Only LC_CTYPE changes, so number formatting keeps its "C" form.
    std::setlocale(LC_CTYPE, "");
    platform::machine::powerOn();
    platform::machine::setCommandLine(argc, argv);
    std::string error;
    if (!posix::configure(error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 2;
    }
    // A failed audio setup skips the live trace, and either failure exits before start().
    if (!audio::configure(error) || !record::startLiveTrace(error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 2;
    }
    posix::start();
    audio::start();
    platform::machine::setSpeakerObserver([](platform::machine::SpeakerState s) { audio::speakerChanged(s); });
    zolt::runProgram();
}
