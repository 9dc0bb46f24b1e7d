// The challenge file's reader. nlohmann-json reads the JSON; a pass of its
// SAX reader over the same text notes where each member and value begins, so
// that every fault, of the JSON, of its shape or of the formula, is told at
// its line and column.
#include <nlohmann/json.hpp>

#include <iterator>
#include <map>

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

// Where each value and each member's name begins, by its path ("/limits/keys",
// "/keys/0"), and the first member that appears twice.
class Places final : public json::json_sax_t {
public:
    Places(std::string_view text, const std::size_t& taken) : text_(text), taken_(taken) {}
    std::map<std::string, std::size_t> values, names;
    std::string twice;
    std::size_t twiceAt = 0;

    bool null() override { return scalar(taken_ - 4); }
    bool boolean(bool v) override { return scalar(taken_ - (v ? 4 : 5)); }
    bool number_integer(number_integer_t) override { return scalar(numberStart()); }
    bool number_unsigned(number_unsigned_t) override { return scalar(numberStart()); }
    bool number_float(number_float_t, const string_t&) override { return scalar(numberStart()); }
    bool string(string_t&) override { return scalar(stringStart()); }
    bool binary(binary_t&) override { return scalar(taken_); }
    bool start_object(std::size_t) override { return open(false); }
    bool start_array(std::size_t) override { return open(true); }
    bool end_object() override { return close(); }
    bool end_array() override { return close(); }
    bool key(string_t& k) override {
        Frame& f = frames_.back();
        f.key = f.path + "/" + k;
        if (!names.emplace(f.key, stringStart()).second && twice.empty()) {
            twice = k;
            twiceAt = stringStart();
        }
        return true;
    }
    bool parse_error(std::size_t position, const std::string&, const nlohmann::detail::exception& e) override {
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
        std::string key;
    };
    std::string here() {
        if (frames_.empty()) return "";
        Frame& f = frames_.back();
        return f.array ? f.path + "/" + std::to_string(f.index++) : f.key;
    }
    bool scalar(std::size_t at) {
        values.emplace(here(), at);
        return true;
    }
    bool open(bool array) {
        const std::string path = here();
        values.emplace(path, taken_ - 1);
        frames_.push_back({path, array, 0, {}});
        return true;
    }
    bool close() {
        frames_.pop_back();
        return true;
    }
    // The opening quote of the string that ends at the byte just taken.
    std::size_t stringStart() const {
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
        if (i > 0 && !part(text_[i - 1])) --i;
        while (i > 0 && part(text_[i - 1])) --i;
        return i;
    }
    std::string_view text_;
    const std::size_t& taken_;
    std::vector<Frame> frames_;
};

// "line L, column C: " for a byte offset; columns count characters.
std::string where(std::string_view text, std::size_t at) {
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
            if (decoded > at) return escape;
        } else {
            raw += 2;
            ++decoded;
        }
    }
    return raw;
}

class Reader {
public:
    explicit Reader(std::string_view text) : text_(text), places_(text, taken_) {}

    Challenge read(bool (*taken)(std::string_view)) {
        Counting first(text_.data(), text_.data(), &taken_), last(text_.data() + text_.size(), text_.data(), &taken_);
        if (!json::sax_parse(first, last, &places_)) syntax();
        if (!places_.twice.empty())
            fail(places_.twiceAt, "member " + shown(places_.twice) + " appears twice; each member is given once");
        const json doc = json::parse(text_);
        if (!doc.is_object()) fail(at(""), "expected one JSON object, {\"id\": ..., \"goal\": ..., ...}");
        Challenge c;
        members(doc, "", {"id", "goal", "seed", "limits", "keys", "when"}, {"id", "goal", "seed", "limits", "when"});

        const json& id = doc["id"];
        if (!id.is_string() || !goodId(id.get<std::string>()))
            fail(at("/id"), "expected the id as a string of 1 to 40 small Latin letters, digits and '-', such as "
                            "\"fill-buffer-1\"");
        c.id = id.get<std::string>();
        if (taken && taken(c.id)) fail(at("/id"), "the id " + shown(c.id) + " is another challenge's");

        const json& goal = doc["goal"];
        if (!goal.is_object()) fail(at("/goal"), "expected the goal as {\"ru\": \"...\", \"en\": \"...\"}");
        members(goal, "/goal", {"ru", "en"}, {"ru", "en"});
        c.textRu = goalText(goal, "ru");
        c.textEn = goalText(goal, "en");

        const json& seed = doc["seed"];
        if (seed.is_number_unsigned())
            c.seed = seed.get<std::uint64_t>();
        else if (seed.is_string() && seed.get<std::string>() == "per-student")
            c.perStudent = true;
        else if (!(seed.is_string() && seed.get<std::string>() == "any"))
            fail(at("/seed"), "expected the seed as a whole number from 0 to 18446744073709551615, \"any\" or "
                              "\"per-student\"");

        const json& limits = doc["limits"];
        if (!limits.is_object()) fail(at("/limits"), "expected the limits as {\"choices\": N, \"keys\": N, \"seconds\": N}");
        members(limits, "/limits", {"choices", "keys", "seconds"}, {"choices", "keys", "seconds"});
        c.limits.maxChoices = static_cast<std::size_t>(limit(limits, "choices", 0, kMostChoices));
        c.limits.maxKeys = static_cast<std::size_t>(limit(limits, "keys", 0, kMostKeys));
        c.limits.seconds = static_cast<double>(limit(limits, "seconds", 1, static_cast<std::uint64_t>(kMostSeconds)));

        if (doc.contains("keys")) {
            const json& keys = doc["keys"];
            if (!keys.is_array()) fail(at("/keys"), "expected the keys allowed as an array of key names, such as [\"Esc\", \"L\"]");
            auto codes = std::make_shared<std::vector<std::uint8_t>>();
            for (std::size_t i = 0; i < keys.size(); ++i) {
                const std::string path = "/keys/" + std::to_string(i);
                const int code = keys[i].is_string() ? platform::keys::lookUpName(keys[i].get<std::string>()).code : -1;
                if (code < 0)
                    fail(at(path), (keys[i].is_string() ? "unknown key name " + shown(keys[i].get<std::string>()) + "; "
                                                        : std::string()) +
                                       "expected a key name as zolt-sim --key takes it, such as \"Esc\", \"L\" or \"1\"");
                codes->push_back(static_cast<std::uint8_t>(code));
            }
            c.keys = std::move(codes);
        }

        const json& when = doc["when"];
        if (!when.is_string()) fail(at("/when"), "expected the goal's formula as a string, such as \"eventually buffer1 == 13\"");
        c.when = when.get<std::string>();
        try {
            c.formula = goal::parse(c.when);
        } catch (const goal::Fault& f) {
            fail(inString(text_, at("/when"), f.at), f.message);
        }
        return c;
    }

private:
    [[noreturn]] void fail(std::size_t at, const std::string& message) {
        throw NotAChallenge{where(text_, at) + message};
    }
    [[noreturn]] void syntax() {
        // nlohmann's own words, after its place, which is told here in characters.
        std::string said = places_.error;
        const std::size_t column = said.find("column ");
        const std::size_t colon = said.find(": ", column == std::string::npos ? 0 : column);
        if (places_.errorId == 406)
            said = "a number out of range";
        else if (column != std::string::npos && colon != std::string::npos)
            said = said.substr(colon + 2);
        const std::size_t at = places_.errorAt > 0 ? places_.errorAt - 1 : 0;
        fail(at, "bad JSON: " + cut(platform::visibleValue(said, true), 200));
    }
    std::size_t at(const std::string& path) const {
        const auto it = places_.values.find(path);
        return it == places_.values.end() ? 0 : it->second;
    }
    // At most `most` characters of `s`, "..." for the rest.
    static std::string cut(const std::string& s, std::size_t most) {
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
    void members(const json& object, const std::string& path, std::initializer_list<const char*> known,
                 std::initializer_list<const char*> needed) {
        for (const auto& member : object.items()) {
            const std::string& name = member.key();
            if (std::find_if(known.begin(), known.end(), [&](const char* k) { return name == k; }) != known.end()) continue;
            std::string list;
            for (const char* k : known) list += std::string(list.empty() ? "" : ", ") + "\"" + k + "\"";
            fail(places_.names.at(path + "/" + name), "unknown member " + shown(name) + "; expected " + list);
        }
        for (const char* k : needed)
            if (!object.contains(k)) fail(at(path), std::string("member \"") + k + "\" is missing");
    }
    std::string goalText(const json& goal, const char* lang) {
        const std::string path = std::string("/goal/") + lang;
        const json& v = goal[lang];
        bool good = v.is_string() && !v.get<std::string>().empty() && v.get<std::string>().size() <= 1000;
        if (good)
            for (const char ch : v.get<std::string>()) good = good && static_cast<unsigned char>(ch) >= 0x20 && ch != 0x7F;
        if (!good) fail(at(path), "expected the goal's text as a string of 1 to 1000 bytes without control characters");
        return v.get<std::string>();
    }
    std::uint64_t limit(const json& limits, const char* name, std::uint64_t least, std::uint64_t most) {
        const json& v = limits[name];
        if (!v.is_number_unsigned() || v.get<std::uint64_t>() < least || v.get<std::uint64_t>() > most)
            fail(at(std::string("/limits/") + name), std::string("expected \"") + name + "\" as a whole number from " +
                                                         std::to_string(least) + " to " + std::to_string(most));
        return v.get<std::uint64_t>();
    }

    std::string_view text_;
    std::size_t taken_ = 0;
    Places places_;
};

}  // namespace

Challenge readChallenge(std::string_view json, bool (*taken)(std::string_view)) { return Reader(json).read(taken); }

std::string challengeFault(std::string_view json) {
    try {
        readChallenge(json, [](std::string_view id) { return findChallenge(id) != nullptr; });
    } catch (const NotAChallenge& e) {
        return e.message;
    }
    return "";
}

}  // namespace teaching
