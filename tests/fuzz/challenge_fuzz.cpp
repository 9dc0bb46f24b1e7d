// Bytes -> a challenge file: the reader either refuses them in one short line
// that begins with its place, or reads a challenge whose formula prints as
// text that reads back to the same, and whose judge takes a record. A crash,
// a sanitizer report, a long or many-line message or a formula that does not
// read back is a finding.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "teaching/challenges.h"
#include "teaching/goal.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const teaching::ChallengeFile file = teaching::readChallenge(text);
    if (!file.challenge) {
        const std::string& fault = file.fault;
        if (fault.size() > 600 || fault.find('\n') != std::string::npos || fault.rfind("line ", 0) != 0) std::abort();
        return 0;
    }
    if (!file.fault.empty()) std::abort();
    const teaching::Challenge& c = *file.challenge;
    const std::string printed = teaching::goal::text(*c.formula);
    const teaching::goal::Parsed again = teaching::goal::parse(printed);
    if (!again.formula || teaching::goal::text(*again.formula) != printed) std::abort();
    const auto judge = c.judge();
    for (int i = 0; i < 8; ++i) {
        const record::Time t = i * record::kSecond / 2;
        judge->buffer(1, static_cast<std::uint16_t>(i), t);
        judge->activity(zolt::kTextProducer, i % 2 ? record::Activity::inTurn : record::Activity::ready, t);
        judge->label(zolt::kSquareConsumer, i % 3 ? record::Label::waiting : record::Label::stopped, t);
        judge->key(0x01, t);
    }
    judge->finish(100 * record::kSecond);
    if (judge->verdict().why[teaching::kEn].empty()) std::abort();
    return 0;
}
