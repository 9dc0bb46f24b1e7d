/*
 * Slurps a file in binary mode through stream iterators; readFile() wraps readFileIfThere() and
 * folds a failed open into an empty string.
 */
#include "read_file.h"

#include <fstream>
#include <iterator>

namespace testsupport {

std::optional<std::string> readFileIfThere(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    return std::string{std::istreambuf_iterator<char>(in), {}};
}

std::string readFile(const std::string& path) { return readFileIfThere(path).value_or(""); }

}  // namespace testsupport
