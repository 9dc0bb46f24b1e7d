// Runs a shell command for the tests of the installed program and its
// package, and reads what it wrote.
#pragma once

#include <set>
#include <string>
#include <vector>

#include "run_process.h"

namespace pkgtest {

using Result = testsupport::RunResult;
inline Result run(const std::string& command) { return testsupport::runShell(command); }

std::vector<std::string> lines(const std::string& text);
// A fresh directory under /tmp, removed with everything in it at the end of
// the test process.
std::string tempDir(const char* what);
// Every file and folder under `root`, as paths relative to it.
std::set<std::string> tree(const std::string& root);

}  // namespace pkgtest
