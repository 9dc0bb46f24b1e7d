/*
 * Turns the program's constants into text and back, by name. One table gives the names, their
 * order and the JSON form of each value. setConstant() reads a value into the constants, while
 * variantText() and variantJson() go through the table and write just the entries whose text
 * differs from the built-in constants. Comparing and printing use the same text, so what is
 * reported is exactly what was found to differ.
 */
#include "outputs/record/variant.h"

#include <algorithm>
#include <vector>

#include "platform/user_values.h"

namespace record {
namespace {

using zolt::controls::kPace;
using zolt::controls::kQuantum;

// Used for both writing and reading the policy, so the two spellings cannot drift apart.
const char* policyName(zolt::Policy p) { return p == zolt::Policy::random ? "random" : "round-robin"; }

// The order here is the order in the variant's text and JSON. A new entry also needs its own
// branch in valueText, takes and setConstant; in valueText it would otherwise get the policy's
// text.
const ConstantName kNames[] = {
    {"pause", "MS", ConstantName::Form::number},
    {"quanta", "A,B,C,D", ConstantName::Form::list},
    {"paces", "H,M", ConstantName::Form::list},
    {"policy", "RULE", ConstantName::Form::word},
};

std::string range(zolt::controls::Bounds b) { return "from " + std::to_string(b.min) + " to " + std::to_string(b.max); }

// `count` whole numbers within `b`, separated by commas.
bool numbers(std::string_view text, std::size_t count, zolt::controls::Bounds b, std::vector<int>& out) {
    // After a false return `out` may hold the numbers read before the bad one, so callers use it
    // only on true.
    out.clear();
    for (std::size_t from = 0;;) {
        // Without a further comma the piece runs to the end of the text. For "5,6" the pieces are
        // [0,1) and [2,3), and the second ends the loop.
        const std::size_t comma = std::min(text.find(',', from), text.size());
        // The bounds must not be negative, since the cast to unsigned would turn them into huge
        // values.
        const auto v = platform::values::whole(text.substr(from, comma - from), static_cast<std::uint64_t>(b.min),
                                               static_cast<std::uint64_t>(b.max));
        if (!v) return false;
        out.push_back(static_cast<int>(*v));
        if (comma == text.size()) break;
        // After a trailing comma `from` equals the text's size, which substr still accepts, giving
        // an empty last piece.
        from = comma + 1;
    }
    // The count is checked last, so "1,2,3" is read whole and then refused where two are wanted.
    return out.size() == count;
}

std::string joined(const auto& values) {
    std::string out;
    for (const auto v : values) out += (out.empty() ? "" : ",") + std::to_string(v);
    return out;
}

// Each constant that differs from the program's, by `name` and `value`.
// The text of each constant by its name, as setConstant reads it.
std::string valueText(const zolt::Constants& c, std::string_view name) {
    if (name == "pause") return std::to_string(c.pauseMs);
    if (name == "quanta") return joined(c.quanta);
    if (name == "paces") return joined(std::array<int, 2>{c.headerPace, c.musicPace});
    // Reached for "policy" and for any name not matched above.
    return policyName(c.policy);
}

// Each constant that differs from the program's, in the table's order.
template <typename Write>
void eachChanged(const zolt::Constants& c, Write write) {
    // The comparison is by entry, not by field: when only the header's pace differs, "paces" is
    // written with both paces.
    for (const ConstantName& n : kNames) {
        const std::string value = valueText(c, n.name);
        if (value != valueText(zolt::kAsWritten, n.name)) write(n, value);
    }
}

}  // namespace

std::span<const ConstantName> constantNames() { return kNames; }

// The limits shown come from the same bounds that setConstant checks, and the examples from the
// built-in constants, so the help follows them when they change. An unknown name gives an empty
// string.
std::string takes(std::string_view name) {
    const zolt::Constants& w = zolt::kAsWritten;
    if (name == "pause") return "a whole number of ms " + range(zolt::kPauseMs);
    if (name == "quanta") return "four quanta " + range(kQuantum) + " ticks, the workers' in order, as " + joined(w.quanta);
    if (name == "paces")
        return "two paces " + range(kPace) + " ticks, the header's then the music's, as " +
               joined(std::array<int, 2>{w.headerPace, w.musicPace});
    if (name == "policy") return std::string(policyName(zolt::Policy::random)) + " or " + policyName(zolt::Policy::roundRobin);
    return {};
}

// The pointer leads into the static table, so it stays valid and is not the caller's to free. Null
// means no such name.
const ConstantName* constantNamed(std::string_view name) {
    for (const ConstantName& n : kNames)
        if (name == n.name) return &n;
    return nullptr;
}

// `c` is written only after the whole text has been accepted, so a false return leaves it as it
// was, even when a list fails at its last number.
bool setConstant(zolt::Constants& c, std::string_view name, std::string_view text) {
    std::vector<int> v;
    if (name == "pause") {
        const auto ms = platform::values::whole(text, zolt::kPauseMs.min, zolt::kPauseMs.max);
        if (!ms) return false;
        c.pauseMs = static_cast<std::uint16_t>(*ms);
    } else if (name == "quanta") {
        if (!numbers(text, c.quanta.size(), kQuantum, v)) return false;
        std::copy(v.begin(), v.end(), c.quanta.begin());
    } else if (name == "paces") {
        if (!numbers(text, 2, kPace, v)) return false;
        // Both places exist, because numbers() returns true only for exactly two values.
        c.headerPace = static_cast<std::int16_t>(v[0]);
        c.musicPace = static_cast<std::int16_t>(v[1]);
    } else if (name == "policy") {
        if (text == policyName(zolt::Policy::random)) c.policy = zolt::Policy::random;
        else if (text == policyName(zolt::Policy::roundRobin)) c.policy = zolt::Policy::roundRobin;
        else return false;
    } else {
        return false;
    }
    return true;
}

// Entries are separated by spaces and list values by commas, as in "paces=3,5 policy=random". An
// empty result means nothing differs, which callers use to leave the variant out.
std::string variantText(const zolt::Constants& c) {
    std::string out;
    eachChanged(c, [&](const ConstantName& n, const std::string& value) {
        out += (out.empty() ? "" : " ") + std::string(n.name) + "=" + value;
    });
    return out;
}

std::string variantJson(const zolt::Constants& c) {
    std::string out;
    eachChanged(c, [&](const ConstantName& n, const std::string& value) {
        out += std::string(out.empty() ? "{" : ",") + "\"" + n.name + "\":";
        using Form = ConstantName::Form;
        // A list such as 3,5 becomes [3,5], a number stays bare and a word is quoted. Nothing
        // needs escaping, as the values are digits, commas and the fixed policy names.
        out += n.form == Form::list ? "[" + value + "]" : n.form == Form::number ? value : "\"" + value + "\"";
    });
    // The opening brace comes with the first entry, so with none the empty object is written
    // whole.
    return out.empty() ? "{}" : out + "}";
}

}  // namespace record
