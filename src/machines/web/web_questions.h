// The page's question mode: the run's own worksheet questions, answered by
// the run as it reaches each moment, with the worksheet's code.
#pragma once

#include "machines/sim/sim.h"
#include "outputs/record/run_model.h"

namespace web {

// Sets up the questions of the run about to start: those of its seed, with a
// probe at each moment and the views their answers need.
void prepareQuestions(sim::Options& options, record::RunModel& model);

}  // namespace web
