// zolt-sim: the program on the virtual-time PC, driven from the command line.
#include <cstdio>
#include <string>
#include <vector>

#include "control/program.h"
#include "platform/pc_model.h"
#include "platform/record.h"
#include "machines/sim/cli.h"
#include "machines/sim/sim.h"
#include "platform/visible_text.h"

namespace {

void printScreen(const std::string& label, bool attrs, const platform::machine::PageSnapshot& page) {
    using namespace platform::machine;
    std::string out = "--- t=" + platform::visibleText(label, true) + "\n";
    for (int row = 1; row <= 25; ++row) {
        for (int column = 1; column <= 80; ++column) appendUtf8(out, cellChar(page, column, row), true);
        out += '\n';
    }
    if (attrs) {
        static const char* const kHex = "0123456789abcdef";
        for (int row = 1; row <= 25; ++row) {
            for (int column = 1; column <= 80; ++column) {
                const std::uint8_t a = cellAttr(page, column, row);
                out += kHex[a >> 4];
                out += kHex[a & 15];
            }
            out += '\n';
        }
    }
    std::fwrite(out.data(), 1, out.size(), stdout);
}

}  // namespace

int main(int argc, char** argv) {
    // Static, so that an exit from a failed output still removes every
    // temporary file.
    static sim::cli::Settings settings;
    try {
        sim::cli::parse(std::vector<std::string>(argv + 1, argv + argc), settings);
    } catch (const sim::cli::UsageError& e) {
        std::fprintf(stderr, "zolt-sim: %s (see zolt-sim --help)\n", e.message.c_str());
        return 2;
    }
    if (settings.help || settings.version) {
        std::fputs((settings.help ? sim::cli::helpText() : sim::cli::versionText()).c_str(), stdout);
        return 0;
    }
    sim::Options& options = settings.options;
    const bool attrs = settings.attrs;
    // Which screens with a time were printed: one beyond the end is refused
    // after the run, as a picture's is.
    static std::vector<char> printed(settings.screens.size());
    for (std::size_t i = 0; i < settings.screens.size(); ++i) {
        const sim::cli::Settings::Screen& screen = settings.screens[i];
        if (screen.atEnd) continue;
        if (sim::fromSeconds(screen.seconds) > options.until) {
            std::fprintf(stderr, "zolt-sim: %s\n", sim::afterTheEnd("--at", screen.label, options.until).c_str());
            return 2;
        }
        const std::string label = screen.label;
        options.probes.push_back({sim::fromSeconds(screen.seconds), [label, attrs, i] {
                                      printScreen(label, attrs, platform::machine::snapshotPage());
                                      printed[i] = 1;
                                  }});
    }
    options.onStdout = [](const std::string& bytes) {
        // Line ends stay line ends; every other byte shows as its glyph, and
        // a file name that code page 866 could not hold as it was typed.
        const std::size_t raw = platform::rawArgumentStart(bytes, platform::machine::rawArgument(2));
        std::string text;
        for (std::size_t k = 0; k < raw; ++k) {
            if (bytes[k] == '\n') text += '\n';
            else platform::machine::appendUtf8(text, static_cast<std::uint8_t>(bytes[k]));
        }
        text += platform::visibleText(std::string_view(bytes).substr(raw), true);
        std::fwrite(text.data(), 1, text.size(), stdout);
    };

    settings.outputs.prepare(options);
    std::string error;
    if (!settings.record.open(error)) {
        std::fprintf(stderr, "zolt-sim: %s\n", error.c_str());
        return 2;
    }

    platform::events::recorder = settings.record.recorder();
    const sim::Outcome outcome = sim::run(options, [] { zolt::runProgram(); });
    platform::events::recorder = nullptr;
    for (const sim::cli::Settings::Screen& screen : settings.screens)
        if (screen.atEnd) printScreen(screen.label, attrs, outcome.page);
    if (settings.sound) {
        for (const sim::SpeakerEvent& e : outcome.sound) {
            if (e.sounding)
                std::printf("%.4f on %.2f Hz\n", sim::toSeconds(e.time), e.hz());
            else
                std::printf("%.4f off\n", sim::toSeconds(e.time));
        }
    }
    std::string text;
    const bool recorded = settings.record.finish(platform::events::now(), text, error);
    std::fwrite(text.data(), 1, text.size(), stdout);
    if (!outcome.stderrText.empty()) std::fputs(outcome.stderrText.c_str(), stderr);
    if (!recorded) {
        std::fprintf(stderr, "zolt-sim: %s\n", error.c_str());
        return 2;
    }
    for (std::size_t i = 0; i < settings.screens.size(); ++i) {
        if (!settings.screens[i].atEnd && !printed[i]) {
            std::fprintf(stderr, "zolt-sim: %s\n",
                         sim::afterTheEnd("--at", settings.screens[i].label, outcome.endTime).c_str());
            return 2;
        }
    }
    settings.outputs.finish(outcome);
    if (!settings.record.commit(error)) {
        std::fprintf(stderr, "zolt-sim: %s\n", error.c_str());
        return 2;
    }
    if (outcome.exited) {
        std::printf("exit %d\n", outcome.exitCode);
        return outcome.exitCode;
    }
    std::printf("running at t=%.4f\n", sim::toSeconds(outcome.endTime));
    return 3;
}
