// README and the guides of doc/ as a reader follows them: every link inside
// the checkout leads to a file, and to a heading of it where it names one;
// README links every guide.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "read_file.h"

namespace {

namespace fs = std::filesystem;
using testsupport::readFile;

const fs::path kTop = ZOLT_SOURCE_DIR;

// The lines of a Markdown file outside its code blocks (fenced or indented).
std::vector<std::string> prose(const std::string& text) {
    std::vector<std::string> out;
    bool fenced = false;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        const std::string line = text.substr(start, end - start);
        start = end + 1;
        if (line.rfind("```", 0) == 0) {
            fenced = !fenced;
            continue;
        }
        if (!fenced && line.rfind("    ", 0) != 0) out.push_back(line);
    }
    return out;
}

// A heading's anchor as the usual Markdown renderers make it: lower case,
// punctuation dropped, spaces as hyphens.
std::string anchor(const std::string& heading) {
    std::string out;
    for (const unsigned char c : heading) {
        if (c >= 'A' && c <= 'Z') out += static_cast<char>(c - 'A' + 'a');
        else if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_' || c >= 0x80)
            out += static_cast<char>(c);
        else if (c == ' ') out += '-';
    }
    return out;
}

std::set<std::string> anchors(const fs::path& file) {
    std::set<std::string> out;
    const std::regex heading(R"(^#+ (.*)$)");
    std::smatch m;
    for (const std::string& line : prose(readFile(file.string())))
        if (std::regex_match(line, m, heading)) out.insert(anchor(m[1]));
    return out;
}

struct Link {
    fs::path file;       // where it leads, resolved; the source itself for "#..."
    std::string anchor;  // empty: none
    std::string text;    // as written
};

// The links of a file that stay inside the checkout.
std::vector<Link> localLinks(const fs::path& source) {
    std::vector<Link> out;
    const std::regex link(R"(\]\(([^()\s]+)\))");
    for (const std::string& line : prose(readFile(source.string())))
        for (std::sregex_iterator it(line.begin(), line.end(), link), end; it != end; ++it) {
            const std::string target = (*it)[1];
            if (target.find("://") != std::string::npos || target.rfind("mailto:", 0) == 0) continue;
            const std::size_t hash = target.find('#');
            const std::string path = target.substr(0, hash);
            out.push_back({path.empty() ? source : (source.parent_path() / path).lexically_normal(),
                           hash == std::string::npos ? "" : target.substr(hash + 1), target});
        }
    return out;
}

std::vector<fs::path> documents() {
    std::vector<fs::path> out = {kTop / "README.md"};
    for (const auto& e : fs::recursive_directory_iterator(kTop / "doc"))
        if (e.is_regular_file() && e.path().extension() == ".md") out.push_back(e.path());
    return out;
}

TEST(Documents, EveryLinkInsideTheCheckoutLeadsToAFileAndItsHeading) {
    for (const fs::path& source : documents()) {
        const std::vector<Link> links = localLinks(source);
        for (const Link& l : links) {
            SCOPED_TRACE(source.string() + ": " + l.text);
            EXPECT_TRUE(fs::exists(l.file));
            if (!fs::exists(l.file) || l.anchor.empty()) continue;
            EXPECT_EQ(l.file.extension(), ".md");
            EXPECT_EQ(anchors(l.file).count(l.anchor), 1u);
        }
    }
}

TEST(Documents, ReadmeLinksEveryGuide) {
    std::set<fs::path> linked;
    for (const Link& l : localLinks(kTop / "README.md")) linked.insert(l.file);
    for (const fs::path& doc : documents()) {
        if (doc == kTop / "README.md") continue;
        EXPECT_EQ(linked.count(doc.lexically_normal()), 1u) << doc;
    }
}

}  // namespace
