#include "machines/sim/preview.h"

#include "control/program.h"
#include "platform/record.h"

#ifdef __EMSCRIPTEN__
#include <csetjmp>
#endif

namespace sim {
namespace {

#ifdef __EMSCRIPTEN__
// The browser module has no exceptions, by which the machine ends a run at
// `until` or at the program's exit: the preview is left where it stands
// instead, and the next run powers the machine on afresh.
std::jmp_buf previewOver;
#endif

}  // namespace

void preview(const Options& run, teaching::Preview& into) {
    Options options;
    options.args = run.args;
    options.input = run.input;
    options.seed = run.seed;
    options.constants = run.constants;
    options.scanBytes = run.scanBytes;
    options.until = fromSeconds(teaching::kLatestSecond);
    // No sound is asked of it.
    options.keepSoundUntil = 0;
    for (int s = 0; s <= teaching::kLatestSecond; ++s)
        options.probes.push_back({fromSeconds(s), [&into, s] { into.look(s, platform::machine::snapshotPage()); }});
    record::RunModel model;
    model.addView(into.record());
    platform::events::Recorder* const before = platform::events::recorder;
    platform::events::recorder = &model;
#ifdef __EMSCRIPTEN__
    options.until = kNever;
    options.onExit = [](int) { std::longjmp(previewOver, 1); };
    options.probes.back().action = [&into] {
        into.look(teaching::kLatestSecond, platform::machine::snapshotPage());
        std::longjmp(previewOver, 1);
    };
    if (setjmp(previewOver) == 0) sim::run(options, [&] { zolt::runProgram(options.constants); });
#else
    sim::run(options, [&] { zolt::runProgram(options.constants); });
#endif
    platform::events::recorder = before;
    model.finish(platform::events::now());
}

std::vector<teaching::Question> previewedQuestions(const Options& run) {
    // Large for a small stack.
    const auto seen = std::make_unique<teaching::Preview>();
    preview(run, *seen);
    return teaching::questions(run.seed, *seen);
}

}  // namespace sim
