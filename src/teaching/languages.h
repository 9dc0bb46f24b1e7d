// The languages the teaching texts are written in, in the one list that
// their readers and writers go through: a challenge's goal, a verdict's and
// an explanation's reason, a worksheet's question, zolt-sim's --lang. The
// page has the same list in the same order (page/languages.js; a test holds
// the two together), so a language's place means the same on both sides of
// the module. A language more is an entry here and its words in each text.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace teaching {

inline constexpr std::array<std::string_view, 2> kLanguages = {"ru", "en"};

// A language by its place in kLanguages.
using Lang = std::size_t;

constexpr std::optional<Lang> langOf(std::string_view code) {
    for (Lang l = 0; l < kLanguages.size(); ++l)
        if (kLanguages[l] == code) return l;
    return std::nullopt;
}
// The languages the texts are written in by name (a code missing from the
// list fails the build).
inline constexpr Lang kRu = langOf("ru").value(), kEn = langOf("en").value();
// zolt-sim's without --lang, as the page's when the browser's is none of the list.
inline constexpr Lang kDefaultLang = kEn;

// One text in each language, by place. Texts written side by side in the
// code ({russian, english}) take this order.
using Texts = std::array<std::string, kLanguages.size()>;
static_assert(kRu == 0 && kEn == 1, "texts written side by side are Russian, then English");

// The codes joined for a message: "ru or en", "ru|en".
inline std::string languageCodes(std::string_view lastJoin = " or ", std::string_view join = ", ") {
    std::string out;
    for (Lang l = 0; l < kLanguages.size(); ++l) {
        if (l) out += l + 1 == kLanguages.size() ? lastJoin : join;
        out += kLanguages[l];
    }
    return out;
}

}  // namespace teaching
