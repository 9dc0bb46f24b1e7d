// zolt-sim --versus: a second run with other options of the run, both
// figure tables side by side, the first moment the two runs differ; its
// OPTIONS split as words and refused when they are not options of the run.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "machines/sim/cli.h"
#include "support/run_sim.h"

namespace {

const std::string kSample = ZOLT_SAMPLES_DIR "/threads.txt";

simtest::SimRun zoltSim(std::vector<std::string> args) {
    args.push_back("--");
    args.push_back("a");
    args.push_back(kSample);
    return simtest::runSim(ZOLT_SIM_BINARY, args);
}

std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
}

// The table's two columns, split at the first row's separator.
struct Columns {
    std::vector<std::string> a, b;
    std::vector<bool> differ;
    std::string last;  // the line after the table
};

Columns columns(const std::string& out) {
    Columns c;
    std::vector<std::string> all = lines(out);
    EXPECT_FALSE(all.empty());
    if (all.empty()) return c;
    c.last = all.back();
    all.pop_back();
    for (const std::string& line : all) {
        std::size_t at = line.find(" | ");
        const std::size_t ne = line.find(" ≠ ");
        const bool differs = ne != std::string::npos && (at == std::string::npos || ne < at);
        if (differs) at = ne;
        EXPECT_NE(at, std::string::npos) << line;
        if (at == std::string::npos) continue;
        std::string a = line.substr(0, at);
        while (!a.empty() && a.back() == ' ') a.pop_back();
        c.a.push_back(a);
        c.b.push_back(line.substr(at + (differs ? 5 : 3)));
        c.differ.push_back(differs);
    }
    return c;
}

// Both columns are the figures as --stats prints them for each run alone,
// a variant's (a line more) beside the program's too.
TEST(Versus, BothTablesAreTheRunsOwnFigures) {
    struct Case {
        std::vector<std::string> a;
        std::string b;
        std::vector<std::string> bAlone;
        const char* first;
    };
    const Case cases[] = {
        {{"--until", "900"}, "--until 900 --seed 7", {"--until", "900", "--seed", "7"},
         "first difference: t=0.0000"},  // another seed's first draw
        {{"--until", "300"}, "--until 300 --pause 200", {"--until", "300", "--pause", "200"},
         "first difference: t=0.2000"},  // the first item's pause ends sooner
        {{"--until", "300", "--policy", "round-robin"}, "--until 300", {"--until", "300"}, nullptr},
    };
    for (const Case& k : cases) {
        std::vector<std::string> args = k.a;
        args.insert(args.end(), {"--versus", k.b});
        const simtest::SimRun both = zoltSim(args);
        ASSERT_EQ(both.status, 0) << both.err;
        std::vector<std::string> aAlone = k.a, bAlone = k.bAlone;
        aAlone.push_back("--stats");
        bAlone.push_back("--stats");
        const simtest::SimRun a = zoltSim(aAlone), b = zoltSim(bAlone);
        const Columns c = columns(both.out);
        ASSERT_GE(c.a.size(), 2u);
        EXPECT_EQ(c.a[0], "A");
        EXPECT_EQ(c.b[0], "B: " + k.b);
        // The columns' own lines, without the blank that meets a variant's line.
        const auto joined = [](const std::vector<std::string>& v) {
            std::string s;
            for (std::size_t i = 1; i < v.size(); ++i)
                if (!v[i].empty()) s += v[i] + "\n";
            return s;
        };
        const auto trimmed = [](const std::string& out) {
            std::string s;
            for (std::string line : lines(out)) {
                while (!line.empty() && line.back() == ' ') line.pop_back();
                s += line + "\n";
            }
            return s;
        };
        EXPECT_EQ(joined(c.a), trimmed(a.out)) << k.b;
        EXPECT_EQ(joined(c.b), trimmed(b.out)) << k.b;
        // The marks between the columns say which lines differ; the tables meet line by line.
        for (std::size_t i = 1; i < c.a.size(); ++i) {
            EXPECT_EQ(c.differ[i], c.a[i] != c.b[i]) << c.a[i];
            if (c.a[i].rfind("Прогон ", 0) == 0) {
                EXPECT_EQ(c.b[i].rfind("Прогон ", 0), 0u) << k.b;
            }
        }
        if (k.first) {
            EXPECT_EQ(c.last, k.first) << k.b;
        } else {
            EXPECT_NE(c.last, "first difference: none") << k.b;
        }
    }
}

// The moment of the `place`th chosen draw, from the trace of a run.
double drawMoment(const std::vector<std::string>& options, int place) {
    const std::string path = testing::TempDir() + "versus_trace.json";
    std::vector<std::string> args = options;
    args.insert(args.end(), {"--trace", path});
    EXPECT_EQ(zoltSim(args).status, 3);
    std::ifstream in(path);
    const std::string mark = "\"место\":" + std::to_string(place) + "}";
    for (std::string line; std::getline(in, line);) {
        if (line.find("\"name\":\"Выбор\"") == std::string::npos || line.find(mark) == std::string::npos) continue;
        const std::size_t ts = line.find("\"ts\":") + 5;
        return std::stod(line.substr(ts)) / 1e6;  // microseconds
    }
    ADD_FAILURE() << "no draw " << place;
    return -1;
}

std::string at(double seconds) {
    char text[64];
    std::snprintf(text, sizeof text, "first difference: t=%.4f", seconds);
    return text;
}

TEST(Versus, FirstDifference) {
    const std::vector<std::string> zeros{"--until", "600", "--draws", "0,0,0,0,0,0"};
    // Nothing changed, or only where the runs stop: never a difference.
    for (const char* same : {"--until 600 --draws 0,0,0,0,0,0", "--until 300 --draws 0,0,0,0,0,0"}) {
        std::vector<std::string> args = zeros;
        args.insert(args.end(), {"--versus", same});
        const simtest::SimRun r = zoltSim(args);
        ASSERT_EQ(r.status, 0) << r.err;
        const Columns c = columns(r.out);
        EXPECT_EQ(c.last, "first difference: none") << same;
    }
    // The seed's own draws chosen by hand: the same run.
    const simtest::SimRun seeds = zoltSim({"--until", "600", "--print-draws"});
    const std::size_t from = seeds.out.rfind("draws: ") + 7;
    const std::string own = seeds.out.substr(from, 11);  // the first six
    ASSERT_EQ(own.size(), 11u);
    const simtest::SimRun chosen = zoltSim({"--until", "600", "--versus", "--until 600 --draws " + own});
    EXPECT_EQ(columns(chosen.out).last, "first difference: none") << own;
    // One draw changed: the runs part at that draw's moment.
    for (const int place : {1, 4, 6}) {
        std::string list;
        for (int i = 1; i <= 6; ++i) list += std::string(i > 1 ? "," : "") + (i == place ? "2" : "0");
        std::vector<std::string> args = zeros;
        args.insert(args.end(), {"--versus", "--until 600 --draws " + list});
        const simtest::SimRun r = zoltSim(args);
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(columns(r.out).last, at(drawMoment(zeros, place))) << list;
    }
    // A key that only the second run has: at the key's moment.
    const simtest::SimRun key = zoltSim({"--until", "600", "--versus", "--until 600 --key 123.5:1"});
    EXPECT_EQ(columns(key.out).last, at(123.5));
}

TEST(Versus, RefusesWhatIsNoOptionOfTheRun) {
    struct Case {
        std::vector<std::string> args;
        const char* message;
    };
    const Case cases[] = {
        {{"--versus", "--stats"}, "--versus takes only options of the run: not --stats"},
        {{"--versus", "--png end:x.png"}, "--versus takes only options of the run: not --png"},
        {{"--versus", "--help"}, "--versus takes only options of the run: not --help"},
        {{"--versus", "--print-draws"}, "--versus takes only options of the run: not --print-draws"},
        {{"--versus", "--versus ''"}, "--versus does not go inside --versus"},
        {{"--versus", "", "--versus", ""}, "--versus is given once"},
        {{"--versus", "--seed"}, "--seed needs a value: --seed N"},
        {{"--versus", "--seed x"}, "bad seed 'x'"},
        {{"--versus", "--seed 2 b other.txt"}, "the program's arguments are the first run's, not 'b'"},
        {{"--versus", "--input 'abc"}, "a single quote is not closed"},
        {{"--versus", "--input \"abc"}, "a double quote is not closed"},
        {{"--versus", "", "--stats"}, "--versus goes only with options of the run: not --stats"},
        {{"--stats", "--versus", ""}, "--versus goes only with options of the run: not --stats"},
        {{"--versus", "", "--solve", "x"}, "--versus goes only with options of the run: not --solve"},
    };
    for (const Case& c : cases) {
        const simtest::SimRun r = zoltSim(c.args);
        EXPECT_EQ(r.status, 2) << c.message;
        EXPECT_EQ(r.out, "") << c.message;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        EXPECT_EQ(lines(r.err).size(), 1u) << r.err;
    }
}

// Two runs that never started are nothing to compare.
TEST(Versus, RefusesARunThatDidNotStart) {
    const simtest::SimRun r =
        simtest::runSim(ZOLT_SIM_BINARY, {"--versus", "--seed 2", "--", "a", testing::TempDir() + "no-such-file.txt"});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err.find("zolt-sim: --versus: the program did not start with"), std::string::npos) << r.err;
    EXPECT_EQ(lines(r.err).size(), 1u) << r.err;
}

TEST(Versus, SplitsWordsWithSimpleQuoting) {
    struct Case {
        const char* text;
        std::vector<std::string> words;
    };
    const Case cases[] = {
        {"", {}},
        {"  --seed   2 ", {"--seed", "2"}},
        {"--input 'a b'", {"--input", "a b"}},
        {"--input \"a \\\" b\"", {"--input", "a \" b"}},
        {"--input a\\ b", {"--input", "a b"}},
        {"--input ''", {"--input", ""}},
        {"--input 'it'\"'\"'s'", {"--input", "it's"}},
        {"--input $HOME;*", {"--input", "$HOME;*"}},
    };
    for (const Case& c : cases) EXPECT_EQ(sim::cli::splitWords(c.text), c.words) << c.text;
}

}  // namespace
