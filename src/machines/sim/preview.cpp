#include "machines/sim/preview.h"

#include "control/program.h"
#include "platform/record.h"

namespace sim {

void preview(const Options& run, teaching::Preview& into) {
    Options options;
    options.args = run.args;
    options.input = run.input;
    options.seed = run.seed;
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
    sim::run(options, [] { zolt::runProgram(); });
    platform::events::recorder = before;
    model.finish(platform::events::now());
}

std::vector<teaching::Question> previewedQuestions(const Options& run) {
    teaching::Preview seen;
    preview(run, seen);
    return teaching::questions(run.seed, seen);
}

}  // namespace sim
