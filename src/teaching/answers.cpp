// The answer file's reader and its grade. The file is read with nlohmann's
// parser, member by member: anything it does not know is refused, so that a
// file from another version says so rather than being half read.
#include "teaching/answers.h"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "outputs/record/text.h"
#include "outputs/record/variant.h"
#include "platform/visible_text.h"
#include "teaching/student_seed.h"

namespace teaching {
namespace {

using Json = nlohmann::json;

// Its result is false in every case, so a check can record its reason and leave its function in
// one return statement.
bool refuse(std::string& fault, const std::string& why) {
    fault = why;
    return false;
}

// A key's or a draw's list, as a solution has them.
bool keysOf(const Json& v, std::vector<std::string>& out, std::string& fault) {
    if (!v.is_array()) return refuse(fault, "\"keys\" must be an array");
    for (const Json& k : v) {
        // Only the JSON type is checked here; whether the string really has the form T:NAME is not
        // looked at.
        if (!k.is_string()) return refuse(fault, "\"keys\" must hold strings \"T:NAME\"");
        out.push_back(k.get<std::string>());
    }
    return true;
}

bool drawsOf(const Json& v, std::vector<std::uint8_t>& out, std::string& fault) {
    if (!v.is_array()) return refuse(fault, "\"draws\" must be an array");
    for (const Json& d : v) {
        // The type test comes first because get throws on a string, and a negative number is not
        // unsigned. The range is tested on 64 bits, before the narrowing below: 256 cast to a byte
        // first would pass as worker 0.
        if (!d.is_number_unsigned() || d.get<std::uint64_t>() > 3)
            return refuse(fault, "an entry of \"draws\" must be a worker index from 0 to 3");
        out.push_back(static_cast<std::uint8_t>(d.get<std::uint64_t>()));
    }
    return true;
}

bool answersOf(const Json& v, std::vector<AnswerFile::Given>& out, std::string& fault) {
    if (!v.is_array()) return refuse(fault, "\"answers\" must be an array");
    for (std::size_t i = 0; i < v.size(); ++i) {
        const Json& a = v[i];
        const std::string at = "answer " + std::to_string(i + 1);
        // Two members in all, with both names present, leaves no room for an unknown third.
        if (!a.is_object() || a.size() != 2 || !a.contains("t") || !a.contains("answer"))
            return refuse(fault, at + " must be {\"t\": T, \"answer\": A}");
        const Json& t = a["t"];
        if (!t.is_number_unsigned() || t.get<std::uint64_t>() > 1000000)
            return refuse(fault, at + ": \"t\" must be a whole number of seconds");
        const Json& given = a["answer"];
        std::string text;
        // A number is turned into its digits, so 7 and "7" are stored and graded alike.
        if (given.is_number_unsigned())
            text = std::to_string(given.get<std::uint64_t>());
        else if (given.is_string())
            text = given.get<std::string>();
        else
            return refuse(fault, at + ": \"answer\" must be a whole number or a state's label");
        // The limit of 1000000 checked above makes this narrowing to int lossless.
        const int seconds = static_cast<int>(t.get<std::uint64_t>());
        // Times must rise strictly, so 10 followed by 10 is refused as well as 10 followed by 5.
        // gradeAnswers relies on this: with each second given at most once, it can compare a count
        // of matches with the number of answers.
        if (!out.empty() && seconds <= out.back().seconds)
            return refuse(fault, at + ": \"t\" must come after the answer before's");
        out.push_back({seconds, std::move(text)});
    }
    return true;
}

// The run's constants by their names, as a worksheet's "variant" writes
// them: numbers, lists as arrays, the rule as a string.
bool variantOf(const Json& v, zolt::Constants& out, std::string& fault) {
    if (!v.is_object()) return refuse(fault, "\"variant\" must be an object, as {\"pause\": 200}");
    for (const auto& item : v.items()) {
        const std::string& name = item.key();
        const record::ConstantName* named = record::constantNamed(name);
        if (!named) return refuse(fault, "\"variant\" has an unknown member " + platform::quoted(name));
        const Json& value = item.value();
        using Form = record::ConstantName::Form;
        // Each form is brought to one text for setConstant to parse. A value of the wrong JSON
        // type leaves fits false, so the string "200" does not pass for a number.
        std::string text;
        bool fits = false;
        switch (named->form) {
            case Form::number:
                fits = value.is_number_unsigned();
                if (fits) text = std::to_string(value.get<std::uint64_t>());
                break;
            case Form::word:
                fits = value.is_string();
                if (fits) text = value.get<std::string>();
                break;
            case Form::list:
                fits = value.is_array();
                for (const Json& n : value) {
                    // Once false, fits stays false, so one bad entry spoils the whole list and get
                    // is not called on it. This also covers a value that is no array, which the
                    // loop may still step through. [30,30,30,20] becomes "30,30,30,20".
                    fits = fits && n.is_number_unsigned();
                    if (fits) text += (text.empty() ? "" : ",") + std::to_string(n.get<std::uint64_t>());
                }
                break;
        }
        // setConstant runs only on a value of the right type and has the last word on its content.
        // Members are applied one at a time, so after a refusal the constants from earlier members
        // may already be in out.
        if (!fits || !record::setConstant(out, name, text))
            return refuse(fault, "\"variant\": \"" + name + "\" must be " + record::takes(name) +
                                     (named->form == Form::list ? ", in an array" : ""));
    }
    return true;
}

std::string shownAnswer(Kind kind, const std::string& text) {
    return kind == Kind::state ? platform::quoted(text) : platform::visibleValue(text, true);
}

// The worksheet's answer as the student would type it.
std::string answerText(const Question& q) {
    // The question keeps its answer as JSON text: a label stands in quotes, which parsing removes,
    // while a number such as 7 is returned as it stands. With exceptions off, text that does not
    // parse is also returned unchanged.
    const Json a = Json::parse(q.answer, nullptr, false);
    return a.is_string() ? a.get<std::string>() : q.answer;
}

}  // namespace

// Resets out first, then fills it member by member, so after a false result it may be partly
// filled and should not be used.
bool readAnswers(std::string_view text, AnswerFile& out, std::string& fault) {
    out = AnswerFile{};
    const Json file = Json::parse(text, nullptr, false);
    if (file.is_discarded()) return refuse(fault, "not JSON");
    if (!file.is_object()) return refuse(fault, "the file must hold one JSON object");
    // The loop below sees just the members that are present, so the required ones have to be
    // looked for separately.
    for (const char* member : {"seed", "questions", "answers", "version"})
        if (!file.contains(member)) return refuse(fault, std::string("member \"") + member + "\" is missing");
    for (const auto& item : file.items()) {
        const std::string& name = item.key();
        const Json& v = item.value();
        if (name == "seed") {
            if (!v.is_number_unsigned()) return refuse(fault, "\"seed\" must be a whole number from 0");
            out.seed = v.get<std::uint64_t>();
        } else if (name == "student") {
            if (!v.is_string() || !isStudentName(v.get<std::string>()))
                return refuse(fault, "\"student\" must be a name of 1 to " + std::to_string(kLongestStudent) +
                                         " characters without control characters");
            out.student = v.get<std::string>();
        } else if (name == "questions") {
            // "" names a teacher's set without an id.
            if (!v.is_string() || v.get<std::string>().size() > 100)
                return refuse(fault, "\"questions\" must be \"questions\" or a question set's id");
            // The limit above counts bytes, so an id in Cyrillic UTF-8 reaches it after about 50
            // letters.
            out.questions = v.get<std::string>();
        } else if (name == "answers") {
            if (!answersOf(v, out.answers, fault)) return false;
        } else if (name == "keys") {
            if (!keysOf(v, out.keys, fault)) return false;
        } else if (name == "picked") {
            if (!v.is_number_unsigned()) return refuse(fault, "\"picked\" must be a whole number of keys");
            out.picked = v.get<std::size_t>();
        } else if (name == "draws") {
            if (!drawsOf(v, out.draws, fault)) return false;
        } else if (name == "variant") {
            if (!variantOf(v, out.constants, fault)) return false;
        } else if (name == "version") {
            // The parser's comparison goes by value across number types: 1.0 is accepted, the
            // string "1" is not.
            if (v != 1) return refuse(fault, "\"version\" must be 1");
        } else {
            return refuse(fault, "unknown member " + platform::quoted(name));
        }
    }
    // Checked after the loop because "keys" and "picked" may be met in either order. Absence is
    // tested rather than zero, since a written 0 means that no key was pressed when the questions
    // were picked. With three keys, leaving "picked" out gives 3, 0 stays 0 and 4 is refused.
    if (!file.contains("picked")) out.picked = out.keys.size();
    if (out.picked > out.keys.size()) return refuse(fault, "\"picked\" must be at most the number of \"keys\"");
    return true;
}

// Walks the run's questions and looks up each one's answer by its second, building the Russian and
// English lists in the same pass so that both name the same moments in the same order. On a
// refusal the counts in out are already set but its texts are still empty.
bool gradeAnswers(const std::vector<Question>& answered, const AnswerFile& file, AnswerGrade& out, std::string& fault) {
    out = AnswerGrade{};
    out.total = answered.size();
    std::string wrongRu, wrongEn, noneRu, noneEn;
    std::size_t used = 0;
    for (const Question& q : answered) {
        const auto given = std::find_if(file.answers.begin(), file.answers.end(),
                                        [&q](const AnswerFile::Given& g) { return g.seconds == q.seconds; });
        const std::string t = std::to_string(q.seconds);
        if (given == file.answers.end()) {
            // An unanswered question still counts in the total, so it lowers the grade as a wrong
            // one does.
            noneRu += (noneRu.empty() ? "" : ", ") + t + " с";
            noneEn += (noneEn.empty() ? "" : ", ") + t + " s";
            continue;
        }
        ++used;
        if (answerRight(q.kind, given->text, q.answer)) {
            ++out.right;
            continue;
        }
        // answerRight takes the expected answer in its JSON form, but the reader is shown it
        // through answerText, without the JSON quotes.
        const std::string g = shownAnswer(q.kind, given->text), a = shownAnswer(q.kind, answerText(q));
        wrongRu += (wrongRu.empty() ? "" : ", ") + t + " с (" + g + ", а не " + a + ")";
        wrongEn += (wrongEn.empty() ? "" : ", ") + t + " s (" + g + ", not " + a + ")";
    }
    // When questions and answers each have distinct seconds, a smaller count means some answer
    // matched nothing. With five answers and four matches, the loop finds the first stray one and
    // names its second in the fault.
    if (used != file.answers.size()) {
        for (const AnswerFile::Given& g : file.answers)
            if (std::none_of(answered.begin(), answered.end(), [&g](const Question& q) { return q.seconds == g.seconds; }))
                return refuse(fault, "an answer at t=" + std::to_string(g.seconds) +
                                         " s is to no question of this run: the answers are to other questions");
    }
    const std::string n = std::to_string(out.right), of = std::to_string(out.total);
    std::string& ru = out.why[kRu];
    std::string& en = out.why[kEn];
    // The score comes first, and a list is added only if it has entries. Three right, one wrong
    // and one missing out of five gives "3 of 5 right; wrong: 40 s (7, not 8); not answered: 60
    // s".
    ru = "верно " + n + " из " + of;
    en = n + " of " + of + " right";
    if (!wrongRu.empty()) {
        ru += "; неверно: " + wrongRu;
        en += "; wrong: " + wrongEn;
    }
    if (!noneRu.empty()) {
        ru += "; без ответа: " + noneRu;
        en += "; not answered: " + noneEn;
    }
    return true;
}

}  // namespace teaching
