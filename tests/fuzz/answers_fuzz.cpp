// Bytes -> a student's answer file: the reader either refuses them in one
// short line, or reads what a standard JSON parser reads in them, with the
// answers in time order, no more keys picked than there are and a variant
// that reads back from its own JSON form. A crash, a sanitizer report, a
// long or many-line message or a difference is a finding.
#include <cstdint>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "outputs/record/variant.h"
#include "teaching/answers.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    teaching::AnswerFile file;
    std::string fault;
    if (!teaching::readAnswers(text, file, fault)) {
        if (fault.empty() || fault.size() > 600 || fault.find('\n') != std::string::npos) std::abort();
        return 0;
    }
    const nlohmann::json j = nlohmann::json::parse(text, nullptr, false);
    if (j.is_discarded() || !j.is_object() || j.at("seed") != file.seed || j.at("version") != 1) std::abort();
    if (j.at("questions") != file.questions || j.value("student", std::string()) != file.student) std::abort();
    const nlohmann::json& answers = j.at("answers");
    if (answers.size() != file.answers.size()) std::abort();
    for (std::size_t i = 0; i < file.answers.size(); ++i) {
        const teaching::AnswerFile::Given& a = file.answers[i];
        if (answers[i].at("t") != a.seconds || (i > 0 && a.seconds <= file.answers[i - 1].seconds)) std::abort();
        const nlohmann::json& given = answers[i].at("answer");
        if (given.is_string() ? given != a.text : given.dump() != a.text) std::abort();
    }
    if (j.value("keys", nlohmann::json::array()).size() != file.keys.size() || file.picked > file.keys.size()) std::abort();
    if (j.value("draws", nlohmann::json::array()) != nlohmann::json(file.draws)) std::abort();
    // A variant read is the one its JSON form writes: the page's file reads back the same.
    if (!j.contains("variant") && file.constants != zolt::kAsWritten) std::abort();
    nlohmann::json again = j;
    again["variant"] = nlohmann::json::parse(record::variantJson(file.constants));
    teaching::AnswerFile reread;
    if (!teaching::readAnswers(again.dump(), reread, fault) || reread.constants != file.constants) std::abort();
    return 0;
}
