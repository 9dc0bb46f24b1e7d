// A file's bytes, for every test that reads back what a program wrote.
#pragma once

#include <optional>
#include <string>

namespace testsupport {

// All of it; empty when it cannot be read.
std::string readFile(const std::string& path);
// All of it, or nothing when it cannot be opened.
std::optional<std::string> readFileIfThere(const std::string& path);

}  // namespace testsupport
