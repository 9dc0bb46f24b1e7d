#include "teaching/question_set.h"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "platform/visible_text.h"

namespace teaching {
namespace {

using Json = nlohmann::json;

[[noreturn]] void refuse(const std::string& message) { throw SetFault{message}; }

std::string shown(const Json& value) { return "'" + platform::visibleValue(value.dump(), true) + "'"; }

class Place {
public:
    explicit Place(std::string where) : where_(std::move(where)) {}
    [[noreturn]] void refuse(const std::string& key, const std::string& what) const {
        teaching::refuse(where_ + (key.empty() ? "" : " \"" + key + "\"") + ": " + what);
    }
    void only(const Json& object, std::initializer_list<const char*> keys) const {
        for (const auto& [key, value] : object.items())
            if (std::find_if(keys.begin(), keys.end(), [&](const char* k) { return key == k; }) == keys.end())
                refuse("", key == "answer" ? "a set has no answers: the run gives them"
                                           : "unknown field '" + platform::visibleValue(key, true) + "'");
    }
    int whole(const Json& object, const char* key, int lowest, int highest) const {
        const Json& v = object.at(key);
        if (!v.is_number_integer() || v.get<long long>() < lowest || v.get<long long>() > highest)
            refuse(key, "expected a whole number from " + std::to_string(lowest) + " to " + std::to_string(highest) +
                            ", not " + shown(v));
        return v.get<int>();
    }
    std::string text(const Json& object, const char* key, std::size_t most) const {
        const Json& v = object.at(key);
        if (!v.is_string() || v.get_ref<const std::string&>().empty() || v.get_ref<const std::string&>().size() > most)
            refuse(key, "expected a text of 1 to " + std::to_string(most) + " bytes, not " + shown(v));
        const std::string& s = v.get_ref<const std::string&>();
        for (unsigned char c : s)
            if (c < 0x20 || c == 0x7F) refuse(key, "a control character in " + shown(v));
        return s;
    }
    void needs(const Json& object, const char* key) const {
        if (!object.contains(key)) refuse(key, "missing");
    }

private:
    std::string where_;
};

Question question(const Json& q, const Place& at, int previous) {
    if (!q.is_object()) at.refuse("", "expected an object, not " + shown(q));
    at.needs(q, "t");
    at.needs(q, "kind");
    const Json& kind = q.at("kind");
    int k = 0;
    while (k < kKinds && !(kind.is_string() && kind.get_ref<const std::string&>() == kKindNames[k])) ++k;
    if (k == kKinds) at.refuse("kind", "expected buffer, state, turns or quantum, not " + shown(kind));
    Question out{};
    out.kind = static_cast<Kind>(k);
    const bool buffer = out.kind == Kind::buffer;
    const char* subject = buffer ? "buffer" : "worker";
    at.only(q, {"asked", "t", "kind", subject, "text_ru", "text_en"});
    at.needs(q, subject);
    out.subject = buffer ? at.whole(q, subject, 1, record::kBuffers) : at.whole(q, subject, 0, record::kWorkers - 1);
    out.seconds = at.whole(q, "t", 0, kSetLatestSecond);
    if (out.seconds <= previous)
        at.refuse("t", "expected a moment after the question before's (" + std::to_string(previous) + " s), not " +
                           std::to_string(out.seconds));
    // One question at a time: the next is asked once the one before is
    // over.
    const int first = std::max(previous, 0);
    out.asked = q.contains("asked") ? at.whole(q, "asked", first, out.seconds) : askedFor(out.seconds, first);
    if (q.contains("text_ru")) out.textRu = at.text(q, "text_ru", kSetTextMaxBytes);
    if (q.contains("text_en")) out.textEn = at.text(q, "text_en", kSetTextMaxBytes);
    return out;
}

bool idCharacter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_' ||
           c == '.';
}

}  // namespace

QuestionSet readQuestionSet(std::string_view text) {
    Json set;
    try {
        set = Json::parse(text);
    } catch (const Json::parse_error& e) {
        // The library's own words after its tag: the line and column, and
        // what it expected.
        std::string what = e.what();
        const std::size_t at = what.find("parse error");
        refuse(platform::visibleValue(at == std::string::npos ? what : what.substr(at), true));
    }
    const Place top("the set");
    if (!set.is_object()) top.refuse("", "expected an object with \"questions\", not " + shown(set));
    top.only(set, {"id", "seed", "questions"});
    QuestionSet out;
    if (set.contains("id")) {
        out.id = top.text(set, "id", 100);
        if (!std::all_of(out.id.begin(), out.id.end(), idCharacter))
            top.refuse("id", "expected letters, digits, '-', '_' and '.', not " + shown(set["id"]));
    }
    if (set.contains("seed")) {
        const Json& seed = set["seed"];
        if (seed.is_number_unsigned()) {
            out.seedRule = QuestionSet::Seed::fixed;
            out.seed = seed.get<std::uint64_t>();
        } else if (seed == "per-student") {
            out.seedRule = QuestionSet::Seed::perStudent;
            if (out.id.empty()) top.refuse("seed", "\"per-student\" needs the set's \"id\"");
        } else if (seed != "any") {
            top.refuse("seed", "expected a whole number from 0 to 18446744073709551615, \"any\" or \"per-student\", not " +
                                   shown(seed));
        }
    }
    top.needs(set, "questions");
    const Json& qs = set["questions"];
    if (!qs.is_array() || qs.empty() || qs.size() > kSetMostQuestions)
        top.refuse("questions", "expected a list of 1 to " + std::to_string(kSetMostQuestions) + " questions");
    int previous = -1;
    for (std::size_t i = 0; i < qs.size(); ++i) {
        out.questions.push_back(question(qs[i], Place("question " + std::to_string(i + 1)), previous));
        previous = out.questions.back().seconds;
    }
    return out;
}

int latestSecond(const std::vector<Question>& questions) {
    int latest = 0;
    for (const Question& q : questions) latest = std::max(latest, q.seconds);
    return latest;
}

}  // namespace teaching
