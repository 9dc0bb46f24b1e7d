/*
 * Splits captured output into lines, hands out temporary directories that last as long as the test
 * process, and lists a directory tree as relative paths that tests can compare whole.
 */
#include "command.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>

namespace pkgtest {

namespace fs = std::filesystem;

// A final newline adds no empty entry: "a\n" gives one line, and empty text gives none.
std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
}

namespace {

struct TempDirs {
    std::vector<std::string> paths;
    ~TempDirs() {
        std::error_code ignored;
        for (const std::string& p : paths) fs::remove_all(p, ignored);
    }
};

}  // namespace

std::string tempDir(const char* what) {
    // Being static, it is destroyed at normal process exit, which removes the directories.
    static TempDirs dirs;
    std::string pattern = std::string("/tmp/zolt-") + what + "-XXXXXX";
    // mkdtemp writes the real name over the X's in place, so pattern is the path from here on.
    if (!::mkdtemp(pattern.data())) std::abort();
    dirs.paths.push_back(pattern);
    return pattern;
}

std::set<std::string> tree(const std::string& root) {
    std::set<std::string> out;
    for (const auto& e : fs::recursive_directory_iterator(root)) out.insert(fs::relative(e.path(), root).string());
    return out;
}

}  // namespace pkgtest
