// ZOLT_TRACE=FILE: the terminal program writes the trace of its live run as
// it goes. The file is a whole JSON document after every event, so it stays
// valid however the program ends.
#pragma once

#include <string>

namespace record {

// Reads ZOLT_TRACE. With a path, creates the file and sets the recorder; call
// it before any other flow of the machine starts. False with one line in
// `error` when the file cannot be created.
bool startLiveTrace(std::string& error);
// After the end: one line (UTF-8) on a trace whose writing failed; empty when
// it did not.
std::string liveTraceFailure();

}  // namespace record
