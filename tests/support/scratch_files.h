// Folders and files for the tests that look at what a program wrote: a fresh
// folder per case, below one folder of the test process that goes when its
// tests end.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "read_file.h"

namespace scratch {

namespace fs = std::filesystem;

inline fs::path root() { return fs::temp_directory_path() / ("zolt-test-files-" + std::to_string(::getpid())); }

struct RemoveRoot : ::testing::Environment {
    void TearDown() override { fs::remove_all(root()); }
};
inline const auto* const removeRoot = ::testing::AddGlobalTestEnvironment(new RemoveRoot);

// Empty, whatever an earlier case left there.
inline fs::path freshDir(const std::string& name) {
    const fs::path dir = root() / name;
    fs::remove_all(dir);
    fs::create_directories(dir);
    return dir;
}

using testsupport::readFile;

// The names in `dir`, sorted.
inline std::vector<std::string> namesIn(const fs::path& dir) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace scratch
