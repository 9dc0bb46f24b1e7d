/*
 * Turns the JSON text of a question set into a QuestionSet, or into one message saying where it is
 * wrong, and writes a set back as JSON. The reader parses the text, then checks the top-level
 * fields, then each question in list order, handing the previous question's second to the next so
 * that moments strictly increase. Checks share a Place, which names the spot being read and writes
 * to the caller's fault string. Each check returns false on failure, and the first false ends the
 * reading, so out is only whole when readQuestionSet returns true.
 */
#include "teaching/question_set.h"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "platform/visible_text.h"

namespace teaching {
namespace {

using Json = nlohmann::json;

// The value goes back through dump(), so a string keeps its JSON quotes and the text "5" can be
// told from the number 5 in a message.
std::string shown(const Json& value) { return "'" + platform::visibleValue(value.dump(), true) + "'"; }

// The first fault of a set, if any: nothing here throws, as the browser
// module has no exceptions.
class Place {
public:
    // Holds a reference to the fault string, so a Place must not outlive it; all the Places of one
    // reading write to the same string.
    Place(std::string where, std::string& fault) : where_(std::move(where)), fault_(fault) {}
    // Returns false in every case, so a check can report and fail in one return statement. A fault
    // already recorded is kept.
    bool refuse(const std::string& key, const std::string& what) const {
        if (fault_.empty()) fault_ = where_ + (key.empty() ? "" : " \"" + key + "\"") + ": " + what;
        return false;
    }
    bool only(const Json& object, const std::vector<std::string>& keys) const {
        for (const auto& item : object.items()) {
            const std::string& key = item.key();
            if (std::find(keys.begin(), keys.end(), key) == keys.end())
                return refuse("", key == "answer" ? "a set has no answers: the run gives them"
                                                  : "unknown field '" + platform::visibleValue(key, true) + "'");
        }
        return true;
    }
    // The key must be present, since operator[] on a const object does not insert a missing one;
    // callers go through needs() or contains() first. A decimal such as 3.0 is refused, as it is
    // not stored as an integer.
    bool whole(const Json& object, const char* key, int lowest, int highest, int& out) const {
        const Json& v = object[key];
        if (!v.is_number_integer() || v.get<long long>() < lowest || v.get<long long>() > highest)
            return refuse(key, "expected a whole number from " + std::to_string(lowest) + " to " +
                                   std::to_string(highest) + ", not " + shown(v));
        out = v.get<int>();
        return true;
    }
    // The limit counts bytes, not letters: a Cyrillic letter takes two in UTF-8. As in whole(),
    // the key must be present.
    bool text(const Json& object, const char* key, std::size_t most, std::string& out) const {
        const Json& v = object[key];
        if (!v.is_string() || v.get_ref<const std::string&>().empty() || v.get_ref<const std::string&>().size() > most)
            return refuse(key, "expected a text of 1 to " + std::to_string(most) + " bytes, not " + shown(v));
        out = v.get_ref<const std::string&>();
        // Read as unsigned char because plain char may be signed: bytes of 0x80 and up would then
        // be negative and pass for control characters.
        for (unsigned char c : out)
            if (c < 0x20 || c == 0x7F) return refuse(key, "a control character in " + shown(v));
        return true;
    }
    bool needs(const Json& object, const char* key) const { return object.contains(key) || refuse(key, "missing"); }

private:
    std::string where_;
    std::string& fault_;
};

bool question(const Json& q, const Place& at, int previous, Question& out) {
    if (!q.is_object()) return at.refuse("", "expected an object, not " + shown(q));
    if (!at.needs(q, "t") || !at.needs(q, "kind")) return false;
    // The kind is settled before the other fields, because it decides whether the subject's field
    // is "buffer" or "worker" and which numbers it may hold.
    const Json& kind = q["kind"];
    int k = 0;
    while (k < kKinds && !(kind.is_string() && kind.get_ref<const std::string&>() == kKindNames[k])) ++k;
    if (k == kKinds) return at.refuse("kind", "expected buffer, state, turns or quantum, not " + shown(kind));
    // The place in kKindNames becomes the enum value, so the names must stand in the order of
    // Kind's values.
    out.kind = static_cast<Kind>(k);
    const bool buffer = out.kind == Kind::buffer;
    const char* subject = buffer ? "buffer" : "worker";
    // A teacher's wording in any of the languages: "text_" and its code.
    std::vector<std::string> fields = {"asked", "t", "kind", subject};
    for (const std::string_view l : kLanguages) fields.push_back("text_" + std::string(l));
    if (!at.only(q, fields) || !at.needs(q, subject)) return false;
    if (!at.whole(q, subject, firstSubject(out.kind), lastSubject(out.kind), out.subject)) return false;
    if (!at.whole(q, "t", 0, kSetLatestSecond, out.seconds)) return false;
    if (out.seconds <= previous)
        return at.refuse("t", "expected a moment after the question before's (" + std::to_string(previous) +
                                  " s), not " + std::to_string(out.seconds));
    // One question at a time: the next is asked once the one before is
    // over.
    const int first = std::max(previous, 0);
    out.asked = askedFor(out.seconds, first);
    if (q.contains("asked") && !at.whole(q, "asked", first, out.seconds, out.asked)) return false;
    for (Lang l = 0; l < kLanguages.size(); ++l) {
        // The language fields were pushed last, in kLanguages order: with two languages there are
        // six fields, so l = 0 gives index 4, "text_ru". Anything added to the list must go before
        // them.
        const std::string& field = fields[fields.size() - kLanguages.size() + l];
        if (q.contains(field) && !at.text(q, field.c_str(), kSetTextMaxBytes, out.text[l])) return false;
    }
    return true;
}

bool idCharacter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_' ||
           c == '.';
}

// Where the text is not JSON and what was expected there, in the library's
// own words after its tag.
class Syntax final : public nlohmann::json_sax<Json> {
public:
    std::string message;
    bool null() override { return true; }
    bool boolean(bool) override { return true; }
    bool number_integer(number_integer_t) override { return true; }
    bool number_unsigned(number_unsigned_t) override { return true; }
    bool number_float(number_float_t, const string_t&) override { return true; }
    bool string(string_t&) override { return true; }
    bool binary(binary_t&) override { return true; }
    bool start_object(std::size_t) override { return true; }
    bool key(string_t&) override { return true; }
    bool end_object() override { return true; }
    bool start_array(std::size_t) override { return true; }
    bool end_array() override { return true; }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& e) override {
        // The library's message opens with a bracketed exception tag; the cut starts at "parse
        // error", or keeps everything if those words are absent.
        const std::string what = e.what();
        const std::size_t at = what.find("parse error");
        message = platform::visibleValue(at == std::string::npos ? what : what.substr(at), true);
        return false;
    }
};

}  // namespace

bool readQuestionSet(std::string_view text, QuestionSet& out, std::string& fault) {
    fault.clear();
    out = QuestionSet{};
    // With exceptions off, bad JSON gives a discarded value that carries no reason, so the text is
    // parsed a second time through Syntax to get one.
    const Json set = Json::parse(text, nullptr, false);
    if (set.is_discarded()) {
        Syntax syntax;
        Json::sax_parse(text, &syntax);
        fault = syntax.message.empty() ? "not JSON" : syntax.message;
        return false;
    }
    const Place top("the set", fault);
    if (!set.is_object()) return top.refuse("", "expected an object with \"questions\", not " + shown(set));
    if (!top.only(set, {"id", "seed", "questions"})) return false;
    // The id is read before the seed, because "per-student" is refused without one.
    if (set.contains("id")) {
        if (!top.text(set, "id", 100, out.id)) return false;
        if (!std::all_of(out.id.begin(), out.id.end(), idCharacter))
            return top.refuse("id", "expected letters, digits, '-', '_' and '.', not " + shown(set["id"]));
    }
    if (set.contains("seed")) {
        const Json& seed = set["seed"];
        // Negative and decimal numbers are not unsigned, so they fall through to the refusal
        // below. A missing seed and "any" both leave seedRule as QuestionSet{} set it.
        if (seed.is_number_unsigned()) {
            out.seedRule = QuestionSet::Seed::fixed;
            out.seed = seed.get<std::uint64_t>();
        } else if (seed == "per-student") {
            out.seedRule = QuestionSet::Seed::perStudent;
            if (out.id.empty()) return top.refuse("seed", "\"per-student\" needs the set's \"id\"");
        } else if (seed != "any") {
            return top.refuse("seed", "expected a whole number from 0 to 18446744073709551615, \"any\" or "
                                      "\"per-student\", not " + shown(seed));
        }
    }
    if (!top.needs(set, "questions")) return false;
    const Json& qs = set["questions"];
    if (!qs.is_array() || qs.empty() || qs.size() > kSetMostQuestions)
        return top.refuse("questions", "expected a list of 1 to " + std::to_string(kSetMostQuestions) + " questions");
    int previous = -1;
    for (std::size_t i = 0; i < qs.size(); ++i) {
        Question q{};
        if (!question(qs[i], Place("question " + std::to_string(i + 1), fault), previous, q)) return false;
        out.questions.push_back(std::move(q));
        // Read from the stored question, since q has just been moved from.
        previous = out.questions.back().seconds;
    }
    return true;
}

std::string json(const QuestionSet& set) {
    using Seed = QuestionSet::Seed;
    // The seed is built as a piece of JSON: a number stays bare, while the two words carry their
    // own quotes.
    const std::string seed = set.seedRule == Seed::fixed ? std::to_string(set.seed)
                             : set.seedRule == Seed::any  ? "\"any\""
                                                          : "\"per-student\"";
    return jsonWithSeed(seed, set.questions, false, set.id);
}

// Looks at every question, so the list need not be in order; an empty list gives 0.
int latestSecond(const std::vector<Question>& questions) {
    int latest = 0;
    for (const Question& q : questions) latest = std::max(latest, q.seconds);
    return latest;
}

}  // namespace teaching
