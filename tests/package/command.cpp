#include "command.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace pkgtest {

namespace fs = std::filesystem;

std::string readFile(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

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
    static TempDirs dirs;
    std::string pattern = std::string("/tmp/zolt-") + what + "-XXXXXX";
    if (!::mkdtemp(pattern.data())) std::abort();
    dirs.paths.push_back(pattern);
    return pattern;
}

Result run(const std::string& command) {
    static const std::string errDir = tempDir("stderr");
    static int n = 0;
    const std::string errPath = errDir + "/" + std::to_string(++n);
    Result r;
    FILE* p = ::popen((command + " 2>" + errPath).c_str(), "r");
    if (!p) return r;
    char buf[4096];
    for (std::size_t got; (got = std::fread(buf, 1, sizeof buf, p)) > 0;) r.out.append(buf, got);
    const int st = ::pclose(p);
    if (WIFEXITED(st)) r.status = WEXITSTATUS(st);
    r.err = readFile(errPath);
    std::remove(errPath.c_str());
    return r;
}

std::set<std::string> tree(const std::string& root) {
    std::set<std::string> out;
    for (const auto& e : fs::recursive_directory_iterator(root)) out.insert(fs::relative(e.path(), root).string());
    return out;
}

}  // namespace pkgtest
