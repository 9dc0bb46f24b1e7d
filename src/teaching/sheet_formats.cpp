/*
 * Turns a list of questions and the sheet's particulars into one string, in one of four formats. A
 * caller gets a format from sheetFormat by the ending of a path and passes it to sheetText, which
 * hands the questions to one writer: moodleXml, gift, html or the worksheet's own json. The three
 * writers here draw their wording, answers and choices from the same helpers, so a question says
 * the same in all three, and they differ in the frame and in how text is escaped. Nothing is kept
 * between calls, and the questions stay in the order given.
 */
#include "teaching/sheet_formats.h"

#include <algorithm>
#include <cctype>
#include <iterator>
#include <nlohmann/json.hpp>

#include "outputs/record/variant.h"

namespace teaching {
namespace {

// A text of the sheets' own in both languages.
struct Words {
    const char* en;
    const char* ru;
};
// Russian is the one language tested for; another value of Lang gets the English words.
std::string say(const Words& w, Lang lang) { return lang == kRu ? w.ru : w.en; }

constexpr Words kTitle{"zolt worksheet", "Рабочий лист zolt"};
// The capital form is for a sentence that opens with the seed; withSeed takes it only when no
// student or id came before.
constexpr Words kSeed{"seed ", "зерно "}, kSeedFirst{"Seed ", "Зерно "};
constexpr Words kVariant{", a variant of the program: ", ", вариант программы: "};
constexpr Words kQuestion{"question ", "вопрос "};
constexpr Words kSeconds{" s", " с"};
constexpr Words kRight{"Right.", "Верно."};
constexpr Words kName{"Name", "Имя"};
constexpr Words kAnswer{"Answer", "Ответ"};
constexpr Words kTickOne{"Tick one:", "Отметьте один:"};
constexpr Words kAsked{"asked at t = ", "вопрос задаётся в t = "};
constexpr Words kAbout{"Each question is about the run at the moment it names: the screen, or the turns and buffers "
                       "as the run has them then.",
                       "Каждый вопрос — о прогоне в названный в нём момент: об экране или о ходах и буферах, какими "
                       "они тогда были."};
constexpr Words kKey{"Answer key", "Ответы"};
constexpr Words kAt{"At ", "В момент "};

std::string momentText(int seconds, Lang lang) {
    return "t = " + std::to_string(seconds) + say(kSeconds, lang);
}

// The answer as a student gives it: a number's digits, a state's label.
std::string plainAnswer(const Question& q) {
    // A number's answer is held as bare digits, a state's as a JSON string with its quotes. The
    // parse is told not to throw: text that isn't JSON gives a value that is no string, and the
    // stored text is returned as it stands.
    if (q.kind != Kind::state) return q.answer;
    const nlohmann::json answer = nlohmann::json::parse(q.answer, nullptr, false);
    return answer.is_string() ? answer.get<std::string>() : q.answer;
}

// The labels a state question offers: the state field's, and the answer
// where the field showed something else.
std::vector<std::string> choices(const Question& q) {
    // The answer is compared without its JSON quotes, as the labels are. Adding it when it isn't
    // among them ensures that a question has a right choice to mark.
    std::vector<std::string> out(std::begin(kStateLabels), std::end(kStateLabels));
    const std::string answer = plainAnswer(q);
    if (std::find(out.begin(), out.end(), answer) == out.end()) out.push_back(answer);
    return out;
}

// Whose sheet: the student, the set, the seed and a variant's constants;
// `leading` where it begins a sentence.
std::string withSeed(const Sheet& sheet, bool leading) {
    std::string out;
    if (!sheet.student.empty()) out += sheet.student + ", ";
    if (!sheet.id.empty()) out += sheet.id + ", ";
    // Student Ann, set loops and seed 7 give "Ann, loops, seed 7"; with neither student nor set, a
    // leading call gives "Seed 7".
    out += say(out.empty() && leading ? kSeedFirst : kSeed, sheet.lang) + std::to_string(sheet.seed);
    const std::string variant = record::variantText(sheet.constants);
    return variant.empty() ? out : out + say(kVariant, sheet.lang) + variant;
}

// A question's name in a question bank: whose sheet, which question, when.
std::string questionName(const Sheet& sheet, std::size_t i, const Question& q) {
    // Questions count from 1 here, from 0 in the loops. The first question of a sheet with only
    // seed 7, about second 5, is "Seed 7, question 1 (t = 5 s)".
    return withSeed(sheet, true) + ", " + say(kQuestion, sheet.lang) + std::to_string(i + 1) + " (" +
           momentText(q.seconds, sheet.lang) + ")";
}

// The feedback every student sees: the moment and what the run gave there.
std::string feedback(const Sheet& sheet, const Question& q) {
    // The seed stands in brackets in mid-sentence, hence the small letter: "At t = 5 s: 12 (seed
    // 7)."
    return say(kAt, sheet.lang) + momentText(q.seconds, sheet.lang) + ": " + plainAnswer(q) + " (" +
           withSeed(sheet, false) + ").";
}

// Text made safe as HTML or XML character data and attribute values.
std::string escapeMarkup(const std::string& text) {
    // One pass over the input, so the ampersands it writes are not escaped again. A single quote
    // goes through unchanged: an attribute that takes this text needs double quotes around it.
    std::string out;
    for (const char c : text) {
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            default: out += c;
        }
    }
    return out;
}

// ---- Moodle XML: a <quiz> of questions as Moodle's question bank imports
// them. The texts are HTML (format="html"), written into XML: escaped for
// each.
std::string xmlHtml(const std::string& text) { return escapeMarkup(escapeMarkup(text)); }

// Builds the quiz as one string, a question element for each entry. Every text declared as HTML
// goes through xmlHtml, since the XML reader undoes one layer of escaping and the HTML reader the
// other.
std::string moodleXml(const Sheet& sheet, const std::vector<Question>& questions) {
    const Lang lang = sheet.lang;
    // The comment holds none of the user's words, which might hold "--".
    std::string out = std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!-- ") + say(kTitle, lang) +
                      " -->\n<quiz>\n";
    for (std::size_t i = 0; i < questions.size(); ++i) {
        const Question& q = questions[i];
        // Whatever is not a state counts as a number, so a new kind with answers in words would
        // need a case of its own here, in gift and in html.
        const bool number = q.kind != Kind::state;
        out += std::string("  <question type=\"") + (number ? "numerical" : "multichoice") + "\">\n";
        // The name is plain text, not HTML, and is escaped once: an ampersand grows to five
        // characters here, to nine in xmlHtml.
        out += "    <name><text>" + escapeMarkup(questionName(sheet, i, q)) + "</text></name>\n";
        out += "    <questiontext format=\"html\"><text>" + xmlHtml(questionText(q, lang)) + "</text></questiontext>\n";
        out += "    <generalfeedback format=\"html\"><text>" + xmlHtml(feedback(sheet, q)) + "</text></generalfeedback>\n";
        out += "    <defaultgrade>1</defaultgrade>\n";
        // Goes with the right answer only; a wrong one gets just the general feedback, which names
        // the right answer.
        const std::string right = "      <feedback format=\"html\"><text>" + xmlHtml(say(kRight, lang)) + "</text></feedback>\n";
        if (number) {
            // The answer is written unescaped, which relies on a number question holding digits.
            // Tolerance 0 accepts that value alone.
            out += "    <answer fraction=\"100\" format=\"moodle_auto_format\">\n      <text>" + q.answer + "</text>\n" +
                   right + "      <tolerance>0</tolerance>\n    </answer>\n";
        } else {
            // Shuffling also matters for an answer that choices had to add: it would otherwise
            // stand last.
            out += "    <single>true</single>\n    <shuffleanswers>true</shuffleanswers>\n"
                   "    <answernumbering>abc</answernumbering>\n";
            const std::string answer = plainAnswer(q);
            for (const std::string& c : choices(q)) {
                // The right choice is found by its text, so both sides must come from
                // plainAnswer's form, without JSON quotes.
                const bool isRight = c == answer;
                out += std::string("    <answer fraction=\"") + (isRight ? "100" : "0") + "\" format=\"html\">\n" +
                       "      <text>" + xmlHtml(c) + "</text>\n" + (isRight ? right : "") + "    </answer>\n";
            }
        }
        out += "  </question>\n";
    }
    return out + "</quiz>\n";
}

// ---- GIFT: one question a paragraph, "::name::[html]text{answers}". The
// characters GIFT gives a meaning take a backslash, the backslash too.
std::string giftEscape(const std::string& text) {
    std::string out;
    for (const char c : text) {
        // An equals sign occurs in every question's name through momentText: "t = 5 s" becomes "t
        // \= 5 s". Left bare inside the braces, it would begin a right answer.
        if (c == '~' || c == '=' || c == '#' || c == '{' || c == '}' || c == ':' || c == '\\') out += '\\';
        out += c;
    }
    return out;
}
// Markup is escaped once, as GIFT has no XML layer around it. The two steps change different
// characters, and neither writes one that the other would change.
std::string giftHtml(const std::string& text) { return giftEscape(escapeMarkup(text)); }

std::string gift(const Sheet& sheet, const std::vector<Question>& questions) {
    const Lang lang = sheet.lang;
    // GIFT takes a line that begins with two slashes as a comment, so this heading is not imported
    // as a question.
    std::string out = "// " + say(kTitle, lang) + ", " + withSeed(sheet, false) + "\n";
    for (std::size_t i = 0; i < questions.size(); ++i) {
        const Question& q = questions[i];
        // The line feed in front and the one that ended the text before make the blank line by
        // which GIFT tells questions apart.
        out += "\n::" + giftEscape(questionName(sheet, i, q)) + "::[html]" + giftHtml(questionText(q, lang)) + "{";
        const std::string right = "#" + giftHtml(say(kRight, lang));
        // The first hash makes the question numerical, and the part after the colon is the
        // tolerance: answer 12 gives "#=12:0#Right." in an English sheet.
        if (q.kind != Kind::state) {
            // A number with no tolerance.
            out += "#=" + q.answer + ":0" + right;
        } else {
            const std::string answer = plainAnswer(q);
            // An equals sign marks the right choice and a tilde a wrong one; these are written
            // bare, while the same characters inside a label are escaped by giftHtml.
            for (const std::string& c : choices(q))
                out += c == answer ? "=" + giftHtml(c) + right + " " : "~" + giftHtml(c) + " ";
        }
        // Four hashes begin the general feedback, which has to follow the last answer and end at
        // the closing brace.
        out += "####" + giftHtml(feedback(sheet, q)) + "}\n";
    }
    return out;
}

// ---- The sheet to print: A4, the questions with room for the answers, the
// key on a page of its own. Nothing outside the file: no fonts, no
// pictures, no scripts.
constexpr const char* kStyle = R"(@page { size: A4; margin: 18mm 20mm; }
body { font: 11pt/1.4 "DejaVu Serif", serif; color: #000; margin: 0; }
h1 { font-size: 16pt; margin: 0 0 4pt; }
h2 { font-size: 14pt; margin: 0 0 8pt; }
.who { margin: 0 0 10pt; }
.name { display: inline-block; width: 70mm; border-bottom: 1px solid #000; }
.about { font-size: 10pt; margin: 0 0 12pt; }
.run { margin: 0 0 6pt; }
ol { margin: 0; padding-left: 7mm; }
li { margin: 0 0 9pt; break-inside: avoid; }
li p { margin: 0; }
.asked { font-size: 9pt; color: #444; }
li .room { margin: 5pt 0 0; }
.line { display: inline-block; width: 40mm; border-bottom: 1px solid #000; height: 1.2em; vertical-align: bottom; }
.choices { list-style: none; padding: 0; margin: 4pt 0 0; display: flex; flex-wrap: wrap; gap: 2pt 7mm; }
.choices li { margin: 0; }
.box { display: inline-block; width: 3.2mm; height: 3.2mm; border: 1px solid #000; margin-right: 2mm; vertical-align: -0.3mm; }
.key { break-before: page; page-break-before: always; }
.key li { margin: 0 0 4pt; }
)";

// Goes through the questions twice, first without answers and then for the key. Both are ordered
// lists that the browser numbers, so the two loops must keep the same order and skip nothing, or
// the key's numbers would no longer match the sheet's.
std::string html(const Sheet& sheet, const std::vector<Question>& questions) {
    const Lang lang = sheet.lang;
    // Escaped once here for its three places: the title, the line under the heading and the key.
    const std::string run = escapeMarkup(withSeed(sheet, true));
    std::string out = std::string("<!DOCTYPE html>\n<html lang=\"") + std::string(kLanguages[lang]) +
                      "\">\n<head>\n<meta charset=\"utf-8\">\n<title>" + say(kTitle, lang) + ", " + run +
                      "</title>\n<style>\n" + kStyle + "</style>\n</head>\n<body>\n<main>\n<h1>" + say(kTitle, lang) +
                      "</h1>\n<p class=\"run\">" + run + "</p>\n";
    // Without a student the span is empty, and its style leaves a ruled line to write the name on.
    out += std::string("<p class=\"who\">") + say(kName, lang) + ": <span class=\"name\">" + escapeMarkup(sheet.student) +
           "</span></p>\n<p class=\"about\">" + say(kAbout, lang) + "</p>\n<ol class=\"questions\">\n";
    // The state labels are Russian whatever the sheet's language.
    const char* labelLang = lang != kRu ? " lang=\"ru\"" : "";
    for (const Question& q : questions) {
        // The moment in brackets is when the question is asked; the key below shows the moment it
        // is about.
        out += "<li><p>" + escapeMarkup(questionText(q, lang)) + " <span class=\"asked\">(" + say(kAsked, lang) +
               std::to_string(q.asked) + say(kSeconds, lang) + ")</span></p>\n";
        if (q.kind != Kind::state) {
            out += std::string("<p class=\"room\">") + say(kAnswer, lang) + ": <span class=\"line\"></span></p></li>\n";
        } else {
            out += std::string("<p class=\"room\">") + say(kTickOne, lang) + "</p>\n<ul class=\"choices\">";
            for (const std::string& c : choices(q))
                out += std::string("<li><span class=\"box\"></span><span") + labelLang + ">" + escapeMarkup(c) +
                       "</span></li>";
            out += "</ul></li>\n";
        }
    }
    // The key names its run too: it is cut off the sheet and kept apart.
    out += "</ol>\n</main>\n<section class=\"key\">\n<h2>" + say(kKey, lang) + "</h2>\n<p class=\"run\">" + run +
           "</p>\n<ol>\n";
    for (const Question& q : questions) {
        // The language mark goes on state labels only; a number needs none.
        out += "<li>" + momentText(q.seconds, lang) + ": <strong" + (q.kind == Kind::state ? labelLang : "") + ">" +
               escapeMarkup(plainAnswer(q)) + "</strong></li>\n";
    }
    return out + "</ol>\n</section>\n</body>\n</html>\n";
}

}  // namespace

std::optional<SheetFormat> sheetFormat(std::string_view path) {
    for (const SheetFormatName& f : kSheetFormats) {
        const std::string_view ending = f.ending;
        // The path must be longer than the ending, so ".json" alone names no format. Only the
        // path's letters are lowered, which means the table's endings must be in small letters.
        // The cast is needed because tolower is undefined for a negative char.
        if (path.size() > ending.size() &&
            std::equal(ending.begin(), ending.end(), path.end() - static_cast<std::ptrdiff_t>(ending.size()),
                       [](char a, char b) { return a == std::tolower(static_cast<unsigned char>(b)); }))
            return f.format;
    }
    return std::nullopt;
}

std::string sheetFormatList() {
    std::string out;
    for (std::size_t i = 0; i < std::size(kSheetFormats); ++i) {
        // The last entry is joined by "or", those between by a comma. The list comes from the
        // table, so a new format shows up here by itself.
        if (i) out += i + 1 == std::size(kSheetFormats) ? " or " : ", ";
        out += std::string(kSheetFormats[i].ending) + " (" + kSheetFormats[i].what + ")";
    }
    return out;
}

std::string sheetText(SheetFormat format, const Sheet& sheet, const std::vector<Question>& questions) {
    switch (format) {
        // The JSON gets neither the sheet's language nor the student's name.
        case SheetFormat::json: return json(sheet.seed, questions, true, sheet.id, sheet.constants);
        case SheetFormat::moodleXml: return moodleXml(sheet, questions);
        case SheetFormat::gift: return gift(sheet, questions);
        case SheetFormat::html: return html(sheet, questions);
    }
    // Reached only with a value outside the enumeration, as the switch returns for all four
    // formats.
    return {};
}

}  // namespace teaching
