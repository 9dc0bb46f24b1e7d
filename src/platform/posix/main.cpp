// zolt on a Linux terminal.
#include <clocale>
#include <cstdio>
#include <string>

#include "control/program.h"
#include "platform/machine.h"
#include "platform/posix/machine.h"
#ifdef ZOLT_HAVE_AUDIO
#include "platform/audio/audio.h"
#endif

int main(int argc, char** argv) {
    std::setlocale(LC_CTYPE, "");
    platform::machine::powerOn();
    platform::machine::setCommandLine(argc, argv);
    std::string error;
    if (!posix::configure(error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 2;
    }
#ifdef ZOLT_HAVE_AUDIO
    if (!audio::configure(error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 2;
    }
#endif
    posix::start();
#ifdef ZOLT_HAVE_AUDIO
    audio::start();
    platform::machine::setSpeakerObserver([](platform::machine::SpeakerState s) { audio::speakerChanged(s); });
#endif
    zolt::runProgram();
}
