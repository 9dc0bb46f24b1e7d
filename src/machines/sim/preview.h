// The run the worksheet's questions are picked on: the program on the
// virtual-time machine with a run's arguments, seed and scripted keys, and
// nothing of the student's (no draws by hand, no keys typed later).
#pragma once

#include <memory>
#include <vector>

#include "machines/sim/sim.h"
#include "teaching/worksheet.h"

namespace sim {

// Runs the preview to the latest second a question asks about; called while
// no run is going on, it leaves the recorder as it found it. `also`, if
// given, sees the preview's record too.
void preview(const Options& run, teaching::Preview& into, record::View* also = nullptr);

// The questions of a run about to start.
std::vector<teaching::Question> previewedQuestions(const Options& run);

}  // namespace sim
