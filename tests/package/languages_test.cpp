// The teaching texts' languages (teaching/languages.h) are the page's
// (page/languages.js): the same codes in the same order, since the module
// hands the page a text by its language's place, and the same default.
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "read_file.h"
#include "teaching/languages.h"

namespace {

TEST(Languages, ThePagesListIsTheModules) {
    const std::string js = testsupport::readFile(ZOLT_PAGE_DIR "/languages.js");
    std::smatch list;
    ASSERT_TRUE(std::regex_search(js, list, std::regex(R"(export const LANGUAGES = [^\[]*\[([^\]]*)\])"))) << js;
    const std::string entries = list[1];
    std::vector<std::string> page;
    const std::regex code(R"(code: '([^']*)')");
    for (auto it = std::sregex_iterator(entries.begin(), entries.end(), code); it != std::sregex_iterator(); ++it)
        page.push_back((*it)[1]);
    const std::vector<std::string> module(teaching::kLanguages.begin(), teaching::kLanguages.end());
    EXPECT_EQ(page, module);

    std::smatch fallback;
    ASSERT_TRUE(std::regex_search(js, fallback, std::regex(R"(export const FALLBACK_LANG = '([^']*)')"))) << js;
    EXPECT_EQ(fallback[1].str(), teaching::kLanguages[teaching::kDefaultLang]);
}

}  // namespace
