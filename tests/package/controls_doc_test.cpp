// The keys as a user reads of them: README's and zolt(1)'s key tables, the
// bounds they give and zolt-sim(1)'s draws, all held to the controls' table
// (state/controls.h) that the keyboard handler and the page follow.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "platform/key_names.h"
#include "read_file.h"
#include "state/controls.h"

namespace {

namespace controls = zolt::controls;
using controls::Action;
using testsupport::readFile;

// A row of a key table: the keys it names and what it says they do.
struct Row {
    std::vector<std::string> keys;
    std::string effect;
};

// How the documents name each thread, by ThreadId.
const std::map<zolt::ThreadId, std::string> kThreadWords = {
    {zolt::kHeaderThread, "header"},     {zolt::kMusicThread, "music"},        {zolt::kTextProducer, "producer 1"},
    {zolt::kTextConsumer, "consumer 1"}, {zolt::kSquareProducer, "producer 2"}, {zolt::kSquareConsumer, "consumer 2"},
};

std::string lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

// The threads an effect names, in the order it names them.
std::vector<zolt::ThreadId> threadsNamed(const std::string& effect) {
    const std::string text = lower(effect);
    std::vector<std::pair<std::size_t, zolt::ThreadId>> found;
    for (const auto& [id, word] : kThreadWords)
        for (std::size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + 1))
            found.emplace_back(at, id);
    std::sort(found.begin(), found.end());
    std::vector<zolt::ThreadId> out;
    for (const auto& f : found) out.push_back(f.second);
    return out;
}

std::vector<std::string> split(const std::string& text, const std::string& by) {
    std::vector<std::string> out;
    std::size_t start = 0;
    for (std::size_t at; (at = text.find(by, start)) != std::string::npos; start = at + by.size())
        out.push_back(text.substr(start, at - start));
    out.push_back(text.substr(start));
    return out;
}

const controls::Control* control(const std::string& key) {
    return controls::forMakeCode(platform::keys::named(key));
}

// Every key of the table named once, each as the table has it: Esc ends,
// a pair lowers and raises one thread's value, the others stop and restart
// the threads the effect names, in their order.
void expectTheTable(const std::vector<Row>& rows) {
    std::multiset<int> named;
    for (const Row& row : rows) {
        SCOPED_TRACE("the row of " + row.keys.front() + ": " + row.effect);
        std::vector<const controls::Control*> cs;
        for (const std::string& k : row.keys) {
            cs.push_back(control(k));
            ASSERT_NE(cs.back(), nullptr) << k << " is no key of the controls";
            named.insert(cs.back()->makeCode);
        }
        const std::vector<zolt::ThreadId> threads = threadsNamed(row.effect);
        if (cs.size() == 2 && cs[0]->action != Action::toggle) {
            EXPECT_EQ(cs[0]->action, Action::lower);
            EXPECT_EQ(cs[1]->action, Action::raise);
            EXPECT_EQ(cs[0]->thread, cs[1]->thread);
            EXPECT_EQ(threads, std::vector<zolt::ThreadId>{cs[0]->thread});
        } else if (cs[0]->action == Action::quit) {
            EXPECT_EQ(cs.size(), 1u);
            EXPECT_EQ(lower(row.effect).rfind("end", 0), 0u);
        } else {
            EXPECT_NE(lower(row.effect).find("stop / restart"), std::string::npos);
            std::vector<zolt::ThreadId> toggled;
            for (const controls::Control* c : cs) {
                EXPECT_EQ(c->action, Action::toggle);
                toggled.push_back(c->thread);
            }
            EXPECT_EQ(threads, toggled);
        }
    }
    std::multiset<int> all;
    for (const controls::Control& c : controls::kControls) all.insert(c.makeCode);
    EXPECT_EQ(named, all);
}

// The bounds a text gives: "MIN to MAX" for the quanta and for the
// paces must be there, any other range must be one of the table's (or the
// quanta above 0), and "N ticks are about S s" must be the longest quantum.
void expectTheBounds(const std::string& text) {
    using controls::kPace;
    using controls::kQuantum;
    const auto range = [](int from, int to) { return std::to_string(from) + " to " + std::to_string(to); };
    EXPECT_NE(text.find(range(kQuantum.min, kQuantum.max)), std::string::npos) << "the quanta's range";
    EXPECT_NE(text.find(range(kPace.min, kPace.max)), std::string::npos) << "the paces' range";
    const std::set<std::string> allowed = {range(kQuantum.min, kQuantum.max), range(kQuantum.min + 1, kQuantum.max),
                                           range(kPace.min, kPace.max)};
    const std::regex ranges(R"(\b\d+ to \d+\b)");
    for (std::sregex_iterator it(text.begin(), text.end(), ranges), end; it != end; ++it)
        EXPECT_TRUE(allowed.count(it->str())) << it->str();
    const std::regex about(R"((\d+) ticks are about ([0-9.]+) s)");
    for (std::sregex_iterator it(text.begin(), text.end(), about), end; it != end; ++it) {
        EXPECT_EQ(std::stoi((*it)[1]), kQuantum.max);
        char seconds[16];
        std::snprintf(seconds, sizeof seconds, "%.1f", kQuantum.max * 65536.0 / 1193182.0);
        EXPECT_EQ((*it)[2].str(), seconds);
    }
}

// README's section "Keys", up to the next heading of its level or above.
std::string readmeKeys() {
    const std::string readme = readFile(ZOLT_README);
    const std::size_t from = readme.find("\n### Keys\n");
    if (from == std::string::npos) return "";
    const std::size_t to = readme.find("\n## ", from + 1);
    return readme.substr(from, to == std::string::npos ? std::string::npos : to - from);
}

TEST(KeysInTheReadme, AreTheControlsTable) {
    const std::string section = readmeKeys();
    ASSERT_FALSE(section.empty());
    std::vector<Row> rows;
    const std::regex row(R"(\n\| ([^|]+) \| ([^|]+) \|)");
    for (std::sregex_iterator it(section.begin(), section.end(), row), end; it != end; ++it) {
        const std::string keys = (*it)[1];
        if (keys == "Key" || keys.find("---") != std::string::npos) continue;
        rows.push_back({split(keys, keys.find(" / ") != std::string::npos ? " / " : ", "), (*it)[2]});
    }
    ASSERT_FALSE(rows.empty());
    expectTheTable(rows);
    expectTheBounds(section);
}

// A request's arguments, quotes taken off, run together as the page shows
// them: .BR P ", " J is "P, J".
std::string shown(const std::string& arguments) {
    std::string out, word;
    bool quoted = false;
    for (const char c : arguments + ' ') {
        if (c == '"') quoted = !quoted;
        else if (c == ' ' && !quoted) {
            out += word;
            word.clear();
        } else word += c;
    }
    return out;
}

std::string manSection(const std::string& page, const std::string& name) {
    const std::size_t from = page.find("\n.SH " + name + "\n");
    if (from == std::string::npos) return "";
    const std::size_t to = page.find("\n.SH ", from + 1);
    return page.substr(from, to == std::string::npos ? std::string::npos : to - from);
}

TEST(KeysInTheManualPage, AreTheControlsTable) {
    const std::string page = readFile(ZOLT_DOC_DIR "/zolt.1.in");
    const std::string section = manSection(page, "KEYS");
    ASSERT_FALSE(section.empty());
    // Each item: ".TP", the keys in bold, the effect up to the next item or paragraph.
    std::vector<Row> rows;
    const std::regex item(R"(\.TP\n\.BR? ([^\n]+)\n((?:[^.\n][^\n]*\n)+))");
    for (std::sregex_iterator it(section.begin(), section.end(), item), end; it != end; ++it) {
        const std::string keys = shown((*it)[1]);
        std::string effect = (*it)[2];
        std::replace(effect.begin(), effect.end(), '\n', ' ');
        rows.push_back({split(keys, keys.find(" / ") != std::string::npos ? " / " : ", "), effect});
    }
    ASSERT_FALSE(rows.empty());
    expectTheTable(rows);
    expectTheBounds(section);
    // The buffers, as the description of the screen gives them.
    EXPECT_NE(page.find("(at most " + std::to_string(zolt::kBufferCapacity) + " items)"), std::string::npos);
}

// zolt-sim(1)'s --draws: the workers a draw of the run can take, each with
// its name, and those the drain's can.
TEST(DrawsInTheManualPage, AreTheControlsTable) {
    const std::string page = readFile(ZOLT_DOC_DIR "/zolt-sim.1.in");
    const std::size_t from = page.find(".BI \\-\\-draws ");
    ASSERT_NE(from, std::string::npos);
    const std::string item = page.substr(from, page.find("\n.TP\n", from) - from);
    const std::size_t drain = item.find("The drain");
    ASSERT_NE(drain, std::string::npos);
    const std::string run = item.substr(0, drain), rest = item.substr(drain, item.find("When the list") - drain);

    std::vector<int> runWorkers, drainWorkers;
    const std::regex named(R"(\.B (\d+)\n([a-z]+ \d)[,.])");
    for (std::sregex_iterator it(run.begin(), run.end(), named), end; it != end; ++it) {
        runWorkers.push_back(std::stoi((*it)[1]));
        EXPECT_EQ((*it)[2].str(), kThreadWords.at(zolt::workerThread(runWorkers.back())));
    }
    const std::regex bold(R"(\.BR? (\d+))");
    for (std::sregex_iterator it(rest.begin(), rest.end(), bold), end; it != end; ++it)
        drainWorkers.push_back(std::stoi((*it)[1]));
    EXPECT_EQ(runWorkers, std::vector<int>(std::begin(controls::kRunDraw), std::end(controls::kRunDraw)));
    EXPECT_EQ(drainWorkers, std::vector<int>(std::begin(controls::kDrainDraw), std::end(controls::kDrainDraw)));
}

// The guides (README and doc/) say the buffers' capacity and the draws'
// workers wherever they give them: the trace's counts, the chart's letters,
// the explanations' "N of N", the drain's "takes 1 or 3".
TEST(FiguresInTheGuides, AreTheProgramsOwn) {
    std::vector<std::string> guides = {ZOLT_README};
    for (const auto& e : std::filesystem::recursive_directory_iterator(ZOLT_GUIDES_DIR))
        if (e.path().extension() == ".md") guides.push_back(e.path().string());
    const std::string capacity = std::to_string(zolt::kBufferCapacity);
    const std::string letter(1, static_cast<char>('A' + zolt::kBufferCapacity - 10));
    const auto worker = [](int w) { return std::to_string(w); };
    const struct {
        std::regex mention;
        std::vector<std::string> says;  // what each group must read
    } kinds[] = {
        {std::regex(R"(number of items, 0 to (\d+))"), {capacity}},
        {std::regex(R"(A-([A-Z]) for 10 to (\d+))"), {letter, capacity}},
        {std::regex(R"(A-([A-Z]) = 10-(\d+))"), {letter, capacity}},
        {std::regex(R"(is full \((\d+) of (\d+)\))"), {capacity, capacity}},
        {std::regex(R"(takes (\d+) or (\d+))"), {worker(controls::kDrainDraw[0]), worker(controls::kDrainDraw[1])}},
        {std::regex(R"(which takes (\d+) to (\d+))"),
         {worker(controls::kRunDraw[0]), worker(std::end(controls::kRunDraw)[-1])}},
    };
    for (const std::string& path : guides) {
        const std::string text = readFile(path);
        for (const auto& kind : kinds)
            for (std::sregex_iterator it(text.begin(), text.end(), kind.mention), end; it != end; ++it)
                for (std::size_t g = 0; g < kind.says.size(); ++g)
                    EXPECT_EQ((*it)[g + 1].str(), kind.says[g]) << path << ": " << it->str();
    }
}

}  // namespace
