// Bytes -> a question set: the reader either refuses them in one short line,
// or reads a set that, written back as the worksheet holds it, reads again to
// the same text. A crash, a sanitizer report, a long or many-line message or
// a set that does not read back is a finding.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "teaching/question_set.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    teaching::QuestionSet set;
    std::string fault;
    if (!teaching::readQuestionSet(text, set, fault)) {
        if (fault.empty() || fault.size() > 600 || fault.find('\n') != std::string::npos) std::abort();
        return 0;
    }
    if (set.questions.empty() || set.questions.size() > teaching::kSetMostQuestions) std::abort();
    const std::string written = teaching::json(set);
    teaching::QuestionSet again;
    if (!teaching::readQuestionSet(written, again, fault) || teaching::json(again) != written) std::abort();
    return 0;
}
