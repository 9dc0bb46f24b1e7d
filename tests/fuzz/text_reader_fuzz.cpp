// File bytes -> lines: producer 1's turns on the virtual-time machine against
// a plain model of the cutting rules. Any difference, crash or sanitizer
// report is a finding.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/mman.h>
#include <unistd.h>
#include <vector>

#include "control/program.h"
#include "machines/sim/sim.h"
#include "screen/layout.h"
#include "state/run_state.h"
#include "workers/turn.h"

namespace {

// Builds the expected lines: a CR or the 39th character ends a line, and LF is dropped without
// ending one. For "ab\r\ncd" the first two lines are "ab" and "cd", and the third is "ab" again. A
// CR straight after 39 characters is still unread, so it makes a blank line of its own.
std::vector<std::string> model(const std::string& bytes, std::size_t count) {
    const std::string stream = bytes.substr(0, bytes.find('\x1A'));
    std::vector<std::string> out;
    std::size_t pos = 0;
    while (out.size() < count) {
        std::string line;
        while (pos < stream.size() && line.size() < 39) {
            const char c = stream[pos++];
            if (c == '\r') break;
            if (c == '\n') continue;
            line += c;
        }
        line.resize(39, ' ');
        if (pos >= stream.size()) pos = 0;
        out.push_back(line);
    }
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const int fd = memfd_create("zolt-fuzz-text", 0);
    if (fd < 0) std::abort();
    // The one memory file serves every input, so it is emptied first; otherwise the tail of a
    // longer earlier input would stay behind a shorter one.
    if (ftruncate(fd, 0) != 0 || pwrite(fd, data, size, 0) != static_cast<ssize_t>(size)) std::abort();
    const std::string path = "/proc/self/fd/" + std::to_string(fd);
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    // 400 plain letters make 11 lines of up to 39, so the 23 asked for also cover the return to
    // the start.
    const std::size_t count = size / 20 + 3;

    std::vector<std::string> lines;
    sim::Options options;
    options.until = sim::fromSeconds(1e7);
    sim::run(options, [&] {
        zolt::loadRunState();
        zolt::runState.headerRow = 1;
        zolt::runState.headerColumn = 30;
        zolt::initRunState();
        platform::assignFile(zolt::runState.textFile, platform::String(path));
        platform::resetFile(zolt::runState.textFile);
        for (std::size_t i = 0; i < count; ++i) {
            zolt::textProducerTurn();
            lines.emplace_back(zolt::runState.textBuffer[1].view());
            // The count goes back to zero so that the next turn's line is again found in slot 1.
            zolt::runState.textCount = 0;
        }
    });
    if (lines != model(bytes, count)) {
        std::fprintf(stderr, "lines differ from the model\n");
        std::abort();
    }
    return 0;
}
