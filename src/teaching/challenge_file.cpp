// The challenge file's reader. nlohmann-json's SAX reader reads the JSON,
// noting where each member and value begins, so that every fault, of the
// JSON, of its shape or of the formula, is told at its line and column. It
// throws nothing and builds no json values (whose accessors throw): the
// browser's module is built without exceptions and reads with the same code.
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdlib>
#include <iterator>
#include <map>
#include <string_view>
#include <vector>

#include "outputs/record/variant.h"
#include "platform/key_names.h"
#include "platform/visible_text.h"
#include "teaching/challenges.h"
#include "teaching/goal.h"

namespace teaching {
namespace {

using nlohmann::json;

// An input iterator over the text that tells how many bytes the reader has
// taken: at each SAX call, the end of the token just read (or one past it,
// for a number, which the reader knows has ended only at the next byte).
class Counting {
public:
    using iterator_category = std::input_iterator_tag;
    using value_type = char;
    using difference_type = std::ptrdiff_t;
    using pointer = const char*;
    using reference = const char&;
    Counting(const char* p, const char* base, std::size_t* taken) : p_(p), base_(base), taken_(taken) {}
    // Reading a byte moves the count, while copying, comparing or advancing an iterator leaves it
    // alone. The count lives outside the iterator because the parser works on copies of it. At the
    // end of the text nothing more is read, so the count stays at the text's length.
    reference operator*() const {
        *taken_ = static_cast<std::size_t>(p_ - base_) + 1;
        return *p_;
    }
    Counting& operator++() {
        ++p_;
        return *this;
    }
    Counting operator++(int) {
        Counting old = *this;
        ++p_;
        return old;
    }
    bool operator==(const Counting& o) const { return p_ == o.p_; }
    bool operator!=(const Counting& o) const { return p_ != o.p_; }

private:
    const char* p_;
    const char* base_;
    std::size_t* taken_;
};

// A value of the file as the reader looks at it. Only the document, its
// members, theirs and one level more (the items of a variant's lists) are
// kept (nothing deeper is read); the values of the
// file are one vector, each container holding its members' indices.
struct Value {
    // An integer from 0 that fits 64 bits is `whole`; a negative one, a fraction or a larger
    // integer arrives as `number`. A check for `whole` therefore refuses -1, 1.5 and
    // 18446744073709551616 alike.
    enum Kind : std::uint8_t { null, boolean, number, whole, string, object, array } kind;
    std::string text;          // a string's
    std::uint64_t natural = 0;  // a whole number's from 0
    // Indices rather than pointers, since the vector of values grows during the parse and may move
    // its elements.
    std::vector<std::pair<std::string, std::size_t>> members;  // an object's, as written
    std::vector<std::size_t> items;                            // an array's
};
constexpr std::size_t kNone = static_cast<std::size_t>(-1);
// Counted in the containers open around a value: the document has 0, "/limits" 1, "/limits/keys" 2
// and "/variant/quanta/0" 3. A value with more around it still gets its place in `values`, but no
// entry in `kept`.
constexpr std::size_t kDeepestKept = 3;

// nlohmann-json's SAX reader's handler: the values kept; where each value
// and each member's name begins, by its path ("/limits/keys", "/keys/0"); and
// the first member that appears twice.
class Places final : public json::json_sax_t {
public:
    // The counter is held by reference because each handler needs it as it stands at that call.
    // The counter and the text must both outlive this object.
    Places(std::string_view text, const std::size_t& taken) : text_(text), taken_(taken) {}
    std::vector<Value> kept;  // the document first
    std::map<std::string, std::size_t> values, names;
    std::string twice;
    std::size_t twiceAt = 0;

    bool null() override { return scalar(taken_ - 4, Value::null); }
    // The word has just been taken whole, so its start is its own length back: four bytes for
    // true, five for false.
    bool boolean(bool v) override { return scalar(taken_ - (v ? 4 : 5), Value::boolean); }
    bool number_integer(number_integer_t) override { return scalar(numberStart(), Value::number); }
    bool number_unsigned(number_unsigned_t v) override {
        // scalar() has to run first, as it sets keeping_ for this value. For a value too deep to
        // keep that is kNone, and the number is dropped with just its place noted.
        if (scalar(numberStart(), Value::whole) && keeping_ != kNone) kept[keeping_].natural = v;
        return true;
    }
    bool number_float(number_float_t, const string_t&) override { return scalar(numberStart(), Value::number); }
    bool string(string_t& v) override {
        if (scalar(stringStart(), Value::string) && keeping_ != kNone) kept[keeping_].text = std::move(v);
        return true;
    }
    // JSON text has no binary values; the handler is here because the SAX interface requires it.
    bool binary(binary_t&) override { return scalar(taken_, Value::null); }
    bool start_object(std::size_t) override { return open(Value::object); }
    bool start_array(std::size_t) override { return open(Value::array); }
    bool end_object() override { return close(); }
    bool end_array() override { return close(); }
    bool key(string_t& k) override {
        Frame& f = frames_.back();
        // The value that follows takes its path from `key` and its member name from `name`, so
        // both are set before it begins.
        f.key = f.path + "/" + k;
        f.name = k;
        // A failed emplace means this path was already named, and the map keeps the earlier place.
        // The parse goes on after a repeat, so a syntax fault further down is told in preference
        // to it.
        if (!names.emplace(f.key, stringStart()).second && twice.empty()) {
            twice = k;
            twiceAt = stringStart();
        }
        return true;
    }
    bool parse_error(std::size_t position, const std::string&, const nlohmann::detail::exception& e) override {
        // Returning false stops the parse and makes sax_parse() false. The other handlers return
        // true, so a failed parse means that these fields are filled.
        errorAt = position;
        errorId = e.id;
        error = e.what();
        return false;
    }
    std::size_t errorAt = 0;  // the byte read last, from 1
    int errorId = 0;
    std::string error;

private:
    struct Frame {
        std::string path;
        bool array;
        std::size_t index = 0;
        std::string key, name;
        std::size_t value = kNone;  // its index in kept
    };
    std::string here() {
        if (frames_.empty()) return "";
        // An array's index moves on at each call, so here() must be called exactly once per value,
        // deep ones included. A second call would shift the paths of all later items.
        Frame& f = frames_.back();
        return f.array ? f.path + "/" + std::to_string(f.index++) : f.key;
    }
    // A value begins: kept (keeping_ its index) if it is shallow enough.
    void keep(Value::Kind kind) {
        // Cleared first, so that string() and number_unsigned() cannot write a deep value's
        // contents over the value kept before it.
        keeping_ = kNone;
        if (frames_.size() > kDeepestKept) return;
        keeping_ = kept.size();
        kept.push_back({kind, {}, 0, {}, {}});
        if (frames_.empty()) return;
        // Taken after the push_back, which may move the vector. The parent is sure to be kept: it
        // began with one container fewer around it than this value, which was itself shallow
        // enough.
        Value& parent = kept[frames_.back().value];
        if (parent.kind == Value::array)
            parent.items.push_back(keeping_);
        else
            parent.members.emplace_back(frames_.back().name, keeping_);
    }
    bool scalar(std::size_t at, Value::Kind kind) {
        keep(kind);
        values.emplace(here(), at);
        return true;
    }
    bool open(Value::Kind kind) {
        // keep() and here() both look at the parent's frame, so they come before the new frame is
        // pushed. The opening bracket is the single byte just taken, hence taken_ - 1 as its
        // place.
        keep(kind);
        const std::string path = here();
        values.emplace(path, taken_ - 1);
        frames_.push_back({path, kind == Value::array, 0, {}, {}, keeping_});
        return true;
    }
    bool close() {
        frames_.pop_back();
        return true;
    }
    // The opening quote of the string that ends at the byte just taken.
    std::size_t stringStart() const {
        // Walks back from the closing quote to a quote with an even run of backslashes before it;
        // an odd run means that the quote is escaped. In "a\"b", closing at byte 5, the quote at 3
        // follows one backslash and is passed over, and the one at 0 is returned.
        std::size_t i = taken_ - 1;
        while (i > 0) {
            --i;
            if (text_[i] != '"') continue;
            std::size_t slashes = 0;
            while (slashes < i && text_[i - 1 - slashes] == '\\') ++slashes;
            if (slashes % 2 == 0) return i;
        }
        return 0;
    }
    std::size_t numberStart() const {
        const auto part = [](char c) { return (c >= '0' && c <= '9') || c == '-' || c == '+' || c == '.' || c == 'e' || c == 'E'; };
        std::size_t i = taken_;
        // Steps off the byte that ended the number, if one was taken; a number at the very end of
        // the text has none. In {"n":42} taken_ is 8 and byte 7 is the brace, so i becomes 7, then
        // goes back over 2 and 4 to stop at 5, just after the colon.
        if (i > 0 && !part(text_[i - 1])) --i;
        while (i > 0 && part(text_[i - 1])) --i;
        return i;
    }
    std::string_view text_;
    const std::size_t& taken_;
    std::vector<Frame> frames_;
    std::size_t keeping_ = kNone;
};

// "line L, column C: " for a byte offset; columns count characters.
std::string where(std::string_view text, std::size_t at) {
    // A fault at the end of the text may point past it. Lines and columns start at 1, and UTF-8
    // continuation bytes (10xxxxxx) add no column, so a two-byte letter moves the column by one.
    at = std::min(at, text.size());
    std::size_t line = 1, column = 1;
    for (std::size_t i = 0; i < at; ++i) {
        if (text[i] == '\n') {
            ++line;
            column = 1;
        } else if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) {
            ++column;
        }
    }
    return "line " + std::to_string(line) + ", column " + std::to_string(column) + ": ";
}

// The byte of the file where the formula's byte `at` stands, inside the
// string that begins (its opening quote) at `quote`.
std::size_t inString(std::string_view text, std::size_t quote, std::size_t at) {
    std::size_t raw = quote + 1, decoded = 0;
    while (raw < text.size() && text[raw] != '"' && decoded < at) {
        if (text[raw] != '\\') {
            ++raw;
            ++decoded;
            continue;
        }
        const std::size_t escape = raw;
        if (raw + 1 < text.size() && text[raw + 1] == 'u') {
            const unsigned cp = static_cast<unsigned>(std::strtoul(std::string(text.substr(raw + 2, 4)).c_str(), nullptr, 16));
            raw += 6;
            std::size_t bytes = cp < 0x80 ? 1 : cp < 0x800 ? 2 : 3;
            if (cp >= 0xD800 && cp < 0xDC00) {
                raw += 6;  // the pair's second half
                bytes = 4;
            }
            decoded += bytes;
            // The byte sought is inside the character this escape makes, so the place told is its
            // backslash. In the example above, formula byte 2 gives 12.
            if (decoded > at) return escape;
        } else {
            raw += 2;
            ++decoded;
        }
    }
    return raw;
}

// Parses the whole text first and then checks the kept values from the top, so a syntax fault is
// told before a repeated member, and that before a fault of shape. A Reader serves one text: the
// places, the count and the fault are not reset.
class Reader {
public:
    explicit Reader(std::string_view text) : text_(text), places_(text, taken_) {}

    // Fills either the challenge or the fault. A challenge half filled when a check fails is
    // dropped with `c`.
    ChallengeFile read(bool (*taken)(std::string_view)) {
        ChallengeFile out;
        Challenge c;
        if (read(c, taken))
            out.challenge = std::move(c);
        else
            out.fault = std::move(fault_);
        return out;
    }

private:
    // Each check gives up with false, the first fault told.
    bool read(Challenge& c, bool (*taken)(std::string_view)) {
        // Both iterators share one base and one counter; `last` is compared with but not read.
        Counting first(text_.data(), text_.data(), &taken_), last(text_.data() + text_.size(), text_.data(), &taken_);
        if (!json::sax_parse(first, last, &places_)) return syntax();
        // Told before any member is looked up, because member() would silently take the first of
        // two with the same name.
        if (!places_.twice.empty())
            return fail(places_.twiceAt, "member " + shown(places_.twice) + " appears twice; each member is given once");
        // A parse that succeeded has seen at least one value, and the document is kept first, so
        // front() exists.
        const Value& doc = places_.kept.front();
        if (doc.kind != Value::object) return fail(at(""), "expected one JSON object, {\"id\": ..., \"goal\": ..., ...}");
        if (!members(doc, "", {"id", "goal", "seed", "limits", "keys", "variant", "when"},
                     {"id", "goal", "seed", "limits", "when"}))
            return false;

        const Value& id = member(doc, "id");
        if (id.kind != Value::string || !goodId(id.text))
            return fail(at("/id"), "expected the id as a string of 1 to 40 small Latin letters, digits and '-', such as "
                                   "\"fill-buffer-1\"");
        c.id = id.text;
        // Without a `taken` function the id is not compared with any other.
        if (taken && taken(c.id)) return fail(at("/id"), "the id " + shown(c.id) + " is another challenge's");

        const Value& goal = member(doc, "goal");
        // A text in each of the languages, by its code.
        const std::vector<std::string_view> langs(kLanguages.begin(), kLanguages.end());
        if (goal.kind != Value::object) {
            std::string shape;
            for (const std::string_view l : langs) shape += (shape.empty() ? "{\"" : ", \"") + std::string(l) + "\": \"...\"";
            return fail(at("/goal"), "expected the goal as " + shape + "}");
        }
        if (!members(goal, "/goal", langs, langs)) return false;
        // `l` indexes both the language codes and the challenge's texts, so the two must stay in
        // the order of kLanguages.
        for (Lang l = 0; l < langs.size(); ++l)
            if (!goalText(goal, langs[l], c.goal[l])) return false;

        const Value& seed = member(doc, "seed");
        // "any" sets neither field, and at most one of them is ever set. overBudget() reads a
        // missing seed without perStudent as no demand on the seed.
        if (seed.kind == Value::whole)
            c.seed = seed.natural;
        else if (seed.kind == Value::string && seed.text == "per-student")
            c.perStudent = true;
        else if (!(seed.kind == Value::string && seed.text == "any"))
            return fail(at("/seed"), "expected the seed as a whole number from 0 to 18446744073709551615, \"any\" or "
                                     "\"per-student\"");

        const Value& limits = member(doc, "limits");
        if (limits.kind != Value::object)
            return fail(at("/limits"), "expected the limits as {\"choices\": N, \"keys\": N, \"seconds\": N}");
        std::uint64_t choices = 0, keys = 0, seconds = 0;
        // The order matters: limit() looks its member up with member(), which aborts if it is
        // absent, so members() must have passed first.
        if (!members(limits, "/limits", {"choices", "keys", "seconds"}, {"choices", "keys", "seconds"}) ||
            !limit(limits, "choices", 0, kMostChoices, choices) || !limit(limits, "keys", 0, kMostKeys, keys) ||
            !limit(limits, "seconds", 1, static_cast<std::uint64_t>(kMostSeconds), seconds))
            return false;
        c.limits.maxChoices = static_cast<std::size_t>(choices);
        c.limits.maxKeys = static_cast<std::size_t>(keys);
        c.limits.seconds = static_cast<double>(seconds);

        // Without "keys" the pointer stays null, which means any key. An empty array gives a list
        // that is not null and holds no codes.
        if (has(doc, "keys")) {
            const Value& names = member(doc, "keys");
            if (names.kind != Value::array)
                return fail(at("/keys"), "expected the keys allowed as an array of key names, such as [\"Esc\", \"L\"]");
            auto codes = std::make_shared<std::vector<std::uint8_t>>();
            for (std::size_t i = 0; i < names.items.size(); ++i) {
                const Value& name = places_.kept[names.items[i]];
                const bool named = name.kind == Value::string;
                // An item that is not a string and a name that is not known both end as a negative
                // code; the message names the key in the second case alone.
                const int code = named ? platform::keys::lookUpName(name.text).code : -1;
                if (code < 0)
                    return fail(at("/keys/" + std::to_string(i)),
                                (named ? "unknown key name " + shown(name.text) + "; " : std::string()) +
                                    "expected a key name as zolt-sim --key takes it, such as \"Esc\", \"L\" or \"1\"");
                codes->push_back(static_cast<std::uint8_t>(code));
            }
            c.keys = std::move(codes);
        }

        if (has(doc, "variant") && !variant(member(doc, "variant"), c.constants)) return false;

        const Value& when = member(doc, "when");
        if (when.kind != Value::string)
            return fail(at("/when"), "expected the goal's formula as a string, such as \"eventually buffer1 == 13\"");
        c.when = when.text;
        // The parser sees the decoded string, so its fault's place counts decoded bytes.
        // inString() turns that into a byte of the file before the line and column are worked out.
        goal::Parsed formula = goal::parse(c.when);
        if (!formula.formula) return fail(inString(text_, at("/when"), formula.fault.at), formula.fault.message);
        c.formula = std::move(formula.formula);
        return true;
    }

    // Returns false so that a check can tell its fault and give up in one statement. `at` is a
    // byte of the file, from 0.
    bool fail(std::size_t at, const std::string& message) {
        fault_ = where(text_, at) + message;
        return false;
    }
    bool syntax() {
        // nlohmann's own words, after its place, which is told here in characters.
        std::string said = places_.error;
        const std::size_t column = said.find("column ");
        const std::size_t colon = said.find(": ", column == std::string::npos ? 0 : column);
        if (places_.errorId == 406)
            said = "a number out of range";
        else if (column != std::string::npos && colon != std::string::npos)
            said = said.substr(colon + 2);
        // The library counts bytes from 1 and where() from 0; a 0 is kept as it is, since
        // subtracting would wrap round.
        const std::size_t at = places_.errorAt > 0 ? places_.errorAt - 1 : 0;
        return fail(at, "bad JSON: " + cut(platform::visibleValue(said, true), 200));
    }
    std::size_t at(const std::string& path) const {
        // The document's own path is "", and a path with no value gives 0, the start of the file.
        const auto it = places_.values.find(path);
        return it == places_.values.end() ? 0 : it->second;
    }
    // At most `most` characters of `s`, "..." for the rest.
    static std::string cut(const std::string& s, std::size_t most) {
        // Moves by whole UTF-8 characters so that the cut never splits one: "aЖb" cut to 2 passes
        // one byte, then two, and gives "aЖ...".
        std::size_t at = 0, n = 0;
        while (at < s.size() && n < most) {
            ++at;
            while (at < s.size() && (static_cast<unsigned char>(s[at]) & 0xC0) == 0x80) ++at;
            ++n;
        }
        return at < s.size() ? s.substr(0, at) + "..." : s;
    }
    static std::string shown(const std::string& s) { return "'" + cut(platform::visibleValue(s, true), 40) + "'"; }
    static bool goodId(const std::string& id) {
        if (id.empty() || id.size() > 40) return false;
        for (const char ch : id)
            if (!((ch >= 'a' && ch <= 'z') || (ch >= '0' && ch <= '9') || ch == '-')) return false;
        return true;
    }
    static bool has(const Value& object, std::string_view name) {
        return std::any_of(object.members.begin(), object.members.end(), [&](const auto& m) { return m.first == name; });
    }
    // A member that members() found there.
    const Value& member(const Value& object, std::string_view name) const {
        for (const auto& [n, index] : object.members)
            if (n == name) return places_.kept[index];
        // Reached when a caller asks for a member without checking it first, by members() for a
        // needed one or has() for an optional one.
        std::abort();
    }
    // Every member known, the first unknown told in the order of names;
    // every needed one there.
    bool members(const Value& object, const std::string& path, const std::vector<std::string_view>& known,
                 const std::vector<std::string_view>& needed) {
        // Points into object.members, which does not change here. The least name wins whatever the
        // file's order: with "zeta" written before "alpha", "alpha" is told.
        const std::string* unknown = nullptr;
        for (const auto& member : object.members) {
            const std::string& name = member.first;
            if (std::find(known.begin(), known.end(), name) == known.end() &&
                (!unknown || name < *unknown))
                unknown = &name;
        }
        if (unknown) {
            std::string list;
            for (const std::string_view k : known) list += std::string(list.empty() ? "" : ", ") + "\"" + std::string(k) + "\"";
            // key() noted a place for each member's name, so at() finds this one. The fault points
            // at the name, while a missing member is told at the start of its object.
            return fail(places_.names.at(path + "/" + *unknown), "unknown member " + shown(*unknown) + "; expected " + list);
        }
        for (const std::string_view k : needed)
            if (!has(object, k)) return fail(at(path), "member \"" + std::string(k) + "\" is missing");
        return true;
    }
    bool goalText(const Value& goal, std::string_view lang, std::string& text) {
        const Value& v = member(goal, lang);
        // The limit is in bytes, so a text in two-byte letters may have at most 500 of them.
        bool good = v.kind == Value::string && !v.text.empty() && v.text.size() <= 1000;
        // listing() writes a challenge on one line with tabs between its goals, and a tab or
        // newline in a goal would break that. The cast keeps the bytes of non-Latin letters,
        // negative where char is signed, from passing for control characters.
        if (good)
            for (const char ch : v.text) good = good && static_cast<unsigned char>(ch) >= 0x20 && ch != 0x7F;
        if (!good)
            return fail(at("/goal/" + std::string(lang)),
                        "expected the goal's text as a string of 1 to 1000 bytes without control characters");
        text = v.text;
        return true;
    }
    // The program's constants the challenge is played with, by the names of
    // zolt-sim's options: numbers, lists as arrays, the rule as a string.
    bool variant(const Value& v, zolt::Constants& constants) {
        if (v.kind != Value::object)
            return fail(at("/variant"), "expected the variant as {\"pause\": 200, \"quanta\": [30, 30, 30, 30], ...}");
        std::string list;
        for (const record::ConstantName& n : record::constantNames())
            list += std::string(list.empty() ? "" : ", ") + "\"" + n.name + "\"";
        // Goes in the file's order, so the first fault as written is told. Constants left out keep
        // their values, and an empty object changes nothing.
        for (const auto& [name, index] : v.members) {
            const record::ConstantName* named = record::constantNamed(name);
            if (!named)
                return fail(places_.names.at("/variant/" + name), "unknown member " + shown(name) + "; expected " + list);
            const Value& value = places_.kept[index];
            using Form = record::ConstantName::Form;
            // Each value is turned into the text that setConstant() takes, which then has the last
            // word on it. [30, 30, 30, 30] becomes "30,30,30,30".
            std::string text;
            bool fits = false;
            switch (named->form) {
                case Form::number:
                    fits = value.kind == Value::whole;
                    text = std::to_string(value.natural);
                    break;
                case Form::word:
                    fits = value.kind == Value::string;
                    text = value.text;
                    break;
                case Form::list:
                    fits = value.kind == Value::array;
                    // A value that is not an array has no items, so the loop does nothing and
                    // `fits` stays false.
                    for (const std::size_t item : value.items) {
                        const Value& n = places_.kept[item];
                        fits = fits && n.kind == Value::whole;
                        text += (text.empty() ? "" : ",") + std::to_string(n.natural);
                    }
                    break;
            }
            // A value of the wrong kind is refused before setConstant() sees the text made from
            // it. Constants set before a fault are dropped with the unfinished challenge.
            if (!fits || !record::setConstant(constants, name, text))
                return fail(at("/variant/" + name), "expected \"" + name + "\" as " + record::takes(name) +
                                                        (named->form == Form::list ? ", in an array" : ""));
        }
        return true;
    }
    bool limit(const Value& limits, const char* name, std::uint64_t least, std::uint64_t most, std::uint64_t& value) {
        const Value& v = member(limits, name);
        // Both bounds are allowed, and `value` is left alone on a fault. For "seconds", from 1,
        // both 0 and 1.5 are refused, the latter because it is not `whole`.
        if (v.kind != Value::whole || v.natural < least || v.natural > most)
            return fail(at(std::string("/limits/") + name), std::string("expected \"") + name + "\" as a whole number from " +
                                                                std::to_string(least) + " to " + std::to_string(most));
        value = v.natural;
        return true;
    }

    std::string_view text_;
    // Declared before places_, which is built with a reference to it; the iterators write it and
    // the handlers read it during the same parse.
    std::size_t taken_ = 0;
    Places places_;
    std::string fault_;
};

}  // namespace

// The Reader lives until read() returns, and the result owns its strings, so `json` need not
// outlive the call.
ChallengeFile readChallenge(std::string_view json, bool (*taken)(std::string_view)) { return Reader(json).read(taken); }

}  // namespace teaching
