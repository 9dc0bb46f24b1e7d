// Runs a shell command for the tests of the installed program and its
// package, and reads what it wrote.
#pragma once

#include <set>
#include <string>
#include <vector>

namespace pkgtest {

struct Result {
    int status = -1;  // exit status; -1 when it did not exit
    std::string out, err;
};
Result run(const std::string& command);

std::string readFile(const std::string& path);
std::vector<std::string> lines(const std::string& text);
// A fresh directory under /tmp, removed with everything in it at the end of
// the test process.
std::string tempDir(const char* what);
// Every file and folder under `root`, as paths relative to it.
std::set<std::string> tree(const std::string& root);

}  // namespace pkgtest
