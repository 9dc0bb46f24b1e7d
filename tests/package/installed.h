// Checks of an installed copy of the programs, wherever it was put: an
// install into a prefix, or the Debian package unpacked.
#pragma once

#include <string>

namespace pkgtest {

// zolt-sim, started away from the checkout, runs a short run on the
// installed sample.
void expectSimRuns(const std::string& bin, const std::string& samples);
// zolt starts in a pseudo-terminal on the installed sample and ends by Esc,
// with the terminal put back.
void expectZoltEndsByEsc(const std::string& bin, const std::string& samples);
// zolt --help and --version answer on standard output with status 0, away
// from any terminal (setsid, standard input from /dev/null), so that no wait
// for a key can hold them.
void expectZoltAnswersHelpAndVersion(const std::string& bin);
// No program holds a path into the source tree.
void expectNoSourcePaths(const std::string& bin);
// The page renders with man without a warning and names the version.
void expectManRenders(const std::string& page);

}  // namespace pkgtest
