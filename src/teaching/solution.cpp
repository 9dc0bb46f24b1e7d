// The solution file's reader: exactly one shape of JSON, nothing more.
#include <set>

#include "outputs/record/text.h"
#include "platform/utf8.h"
#include "platform/visible_text.h"
#include "teaching/challenges.h"

namespace teaching {
namespace {

// Every refusal leaves by this exception, so the reader needs no error state and its callers no
// checks. Being noreturn, it also lets a branch end here without a value.
[[noreturn]] void refuse(const std::string& message) { throw NotASolution{message}; }

// A cursor that moves forward over the text, one byte or character at a time. It holds a view, so
// the text must outlive it. Spaces are skipped before a token, not after, and parseSolution
// decides which token may come next.
class Reader {
public:
    explicit Reader(std::string_view text) : text_(text) {}

    void space() {
        while (at_ < text_.size() && (text_[at_] == ' ' || text_[at_] == '\t' || text_[at_] == '\n' || text_[at_] == '\r'))
            ++at_;
    }
    // Spaces stay skipped even when the character isn't there; a later call then starts at the
    // next token.
    bool take(char c) {
        space();
        if (at_ < text_.size() && text_[at_] == c) {
            ++at_;
            return true;
        }
        return false;
    }
    // The position is counted from 1 and points past the spaces: in {"seed" 7} the missing colon
    // is reported at byte 9, where the 7 stands.
    void expect(char c) {
        if (!take(c)) refuse(std::string("bad JSON at byte ") + std::to_string(at_ + 1) + ": expected '" + c + "'");
    }
    bool atEnd() {
        space();
        return at_ == text_.size();
    }
    // Looks without taking. The zero at the end of the text matches none of the characters the
    // callers compare it with, so a text cut short ends in a refusal.
    char peek() {
        space();
        return at_ < text_.size() ? text_[at_] : '\0';
    }

    std::string string() {
        expect('"');
        std::string out;
        for (;;) {
            if (at_ >= text_.size()) refuse("bad JSON: a string does not end");
            const char c = text_[at_];
            if (c == '"') {
                ++at_;
                return out;
            }
            // The cast keeps bytes from 0x80 up, negative where char is signed, from passing for
            // control characters.
            if (static_cast<unsigned char>(c) < 0x20) refuse("bad JSON: a control character in a string");
            if (c != '\\') {
                // JSON is UTF-8: a byte that begins no valid character is refused.
                char32_t u;
                // The character is copied whole and passed over whole, so the next turn starts at
                // a character's first byte.
                const std::size_t n = platform::decodeUtf8(text_, at_, u);
                if (n == 0) refuse("bad JSON: a string that is not UTF-8, at byte " + std::to_string(at_ + 1));
                out.append(text_.substr(at_, n));
                at_ += n;
                continue;
            }
            ++at_;
            if (at_ >= text_.size()) refuse("bad JSON: a string does not end");
            const char e = text_[at_++];
            switch (e) {
                case '"': case '\\': case '/': out += e; break;
                case 'b': out += '\b'; break;
                case 'f': out += '\f'; break;
                case 'n': out += '\n'; break;
                case 'r': out += '\r'; break;
                case 't': out += '\t'; break;
                default: refuse("bad JSON: an escape this file does not use");
            }
        }
    }

    // A whole number without sign, fraction or exponent.
    std::uint64_t number(const char* what) {
        space();
        const std::size_t start = at_;
        std::uint64_t v = 0;
        while (at_ < text_.size() && text_[at_] >= '0' && text_[at_] <= '9') {
            const unsigned digit = static_cast<unsigned>(text_[at_] - '0');
            // Checks before multiplying, since unsigned overflow would wrap silently. With v at
            // 1844674407370955161, a digit 5 gives exactly the largest value and passes, while a 6
            // is refused.
            if (v > (UINT64_MAX - digit) / 10) refuse(std::string(what) + " is too large");
            v = v * 10 + digit;
            ++at_;
        }
        // Refuses "-1", where no digit was read, "007" and "1.5", but takes a lone "0". Another
        // character after the digits is left for the caller's next token.
        if (at_ == start || (text_[start] == '0' && at_ - start > 1) ||
            (at_ < text_.size() && (text_[at_] == '.' || text_[at_] == 'e' || text_[at_] == 'E')))
            refuse(std::string(what) + " must be a whole number from 0");
        return v;
    }

    // Calls `item` once for an element, and `item` must read exactly that element. An empty array
    // makes no call; after a trailing comma `item` meets the bracket and refuses it.
    template <class F>
    void array(const char* what, F&& item) {
        if (peek() != '[') refuse(std::string(what) + " must be an array");
        expect('[');
        if (take(']')) return;
        do item(); while (take(','));
        expect(']');
    }

private:
    std::string_view text_;
    std::size_t at_ = 0;
};

}  // namespace

// Reads the members in whatever order they come, checking each value as it is read. What concerns
// the whole, missing members and the challenge's name, waits until the object has ended.
Solution parseSolution(std::string_view json) {
    Reader in(json);
    Solution s;
    // The names met so far serve both to refuse a repeat and to find what is missing: a seed of 0
    // or an empty array would look the same as an absent one.
    std::set<std::string> seen;
    if (in.peek() != '{') refuse("the file must hold one JSON object");
    in.expect('{');
    if (!in.take('}')) {
        do {
            if (in.peek() != '"') refuse("bad JSON: expected a member's name");
            const std::string name = in.string();
            if (!seen.insert(name).second) refuse("member " + platform::quoted(name) + " appears twice");
            in.expect(':');
            if (name == "challenge") {
                if (in.peek() != '"') refuse("\"challenge\" must be a string");
                s.challenge = in.string();
            } else if (name == "seed") {
                s.seed = in.number("\"seed\"");
            } else if (name == "keys") {
                in.array("\"keys\"", [&] {
                    if (in.peek() != '"') refuse("\"keys\" must hold strings \"T:NAME\"");
                    s.keys.push_back(in.string());
                });
            } else if (name == "draws") {
                in.array("\"draws\"", [&] {
                    const std::uint64_t d = in.number("an entry of \"draws\"");
                    // Must come before the cast to eight bits, which would turn 256 into worker 0.
                    if (d > 3) refuse("an entry of \"draws\" must be a worker index from 0 to 3");
                    s.draws.push_back(static_cast<std::uint8_t>(d));
                });
            } else if (name == "student") {
                if (in.peek() != '"') refuse("\"student\" must be a string");
                s.student = in.string();
                if (!isStudentName(s.student))
                    refuse("\"student\" must be a name of 1 to " + std::to_string(kLongestStudent) +
                           " characters without control characters");
            } else if (name == "version") {
                if (in.number("\"version\"") != 1) refuse("\"version\" must be 1");
            } else {
                refuse("unknown member " + platform::quoted(name));
            }
        } while (in.take(','));
        in.expect('}');
    }
    if (!in.atEnd()) refuse("bad JSON: something follows the object");
    // "student" is not listed, being optional. An empty object gets this far and is refused for
    // "challenge", the first in the list.
    for (const char* member : {"challenge", "seed", "keys", "draws", "version"})
        if (!seen.count(member)) refuse(std::string("member \"") + member + "\" is missing");
    if (!findChallenge(s.challenge)) refuse("unknown challenge " + platform::quoted(s.challenge) + " (see zolt-sim --challenges)");
    return s;
}

std::string solutionJson(const Solution& solution) {
    std::string out = "{\"challenge\": ";
    record::appendJsonString(out, solution.challenge);
    out += ", \"seed\": " + std::to_string(solution.seed) + ", \"keys\": [";
    for (std::size_t i = 0; i < solution.keys.size(); ++i) {
        if (i) out += ", ";
        record::appendJsonString(out, solution.keys[i]);
    }
    out += "], \"draws\": [";
    // A draw is a small integer that to_string widens to int, so worker 3 is written as the digit
    // 3.
    for (std::size_t i = 0; i < solution.draws.size(); ++i) out += (i ? "," : "") + std::to_string(solution.draws[i]);
    out += "]";
    // An empty name is left out rather than written, because parseSolution refuses a "student"
    // without characters.
    if (!solution.student.empty()) {
        out += ", \"student\": ";
        record::appendJsonString(out, solution.student);
    }
    return out + ", \"version\": 1}\n";
}

}  // namespace teaching
