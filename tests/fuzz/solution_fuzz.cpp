// Bytes -> a solution file: the reader either refuses them in one short line
// or reads exactly what a standard JSON parser reads in them. A crash, a
// sanitizer report, a long or many-line message, or a difference from the
// JSON parser is a finding.
#include <cstdint>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "teaching/challenges.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    teaching::Solution s;
    try {
        s = teaching::parseSolution(text);
    } catch (const teaching::NotASolution& e) {
        // Values are quoted cut short: a message is a line, whatever the input.
        if (e.message.size() > 600 || e.message.find('\n') != std::string::npos) std::abort();
        return 0;
    }
    const nlohmann::json j = nlohmann::json::parse(text, nullptr, false);
    if (j.is_discarded() || !j.is_object() || j.size() != 5) std::abort();
    if (j.at("challenge") != s.challenge || j.at("seed") != s.seed || j.at("version") != 1) std::abort();
    if (j.at("keys").size() != s.keys.size() || j.at("draws").size() != s.draws.size()) std::abort();
    for (std::size_t i = 0; i < s.keys.size(); ++i)
        if (j.at("keys")[i] != s.keys[i]) std::abort();
    for (std::size_t i = 0; i < s.draws.size(); ++i)
        if (j.at("draws")[i] != s.draws[i]) std::abort();
    return 0;
}
