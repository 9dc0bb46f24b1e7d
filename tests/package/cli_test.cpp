// zolt-sim's command line: the parser, --help, the manual page and the bash
// completion all know the same options as the parser's table.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <optional>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "command.h"
#include "machines/sim/cli.h"
#include "state/constants.h"
#include "read_file.h"

namespace {

using pkgtest::lines;
using testsupport::readFile;
using pkgtest::run;

// Option name -> the name of its value ("" for a flag), by the table.
std::map<std::string, std::string> tableOptions() {
    // The map is keyed by name, so the help and manual page tests can compare it whole with what
    // they read. A null value becomes "", which is also what a regex group that took no part in a
    // match gives, so flags compare equal on both sides.
    std::map<std::string, std::string> out;
    for (const sim::cli::Option& o : sim::cli::options()) out[o.name] = o.value ? o.value : "";
    return out;
}

// For the checks that see bare names only: the options the completion offers and those mentioned
// in the manual page's running text.
std::set<std::string> names(const std::map<std::string, std::string>& options) {
    std::set<std::string> out;
    for (const auto& [name, value] : options) out.insert(name);
    return out;
}

// One command line and its one expected outcome. programArgs is compared only when error is null;
// in a row that expects an error it is ignored.
struct ParseCase {
    const char* name;
    std::vector<std::string> args;
    const char* error;  // a part of the message, or nullptr when it parses
    std::vector<std::string> programArgs = {};
};

// Each name becomes part of a gtest test name, so it must be unique here and hold only letters,
// digits or underscores. The error is matched as a substring, so a row may give just the part that
// matters to it.
const ParseCase kParseCases[] = {
    {"UnknownOption", {"--bogus", "a", "f"}, "unknown option '--bogus'"},
    {"ShortHelpIsNoOption", {"-h"}, "unknown option '-h'"},
    {"MissingValue", {"--seed"}, "--seed needs a value"},
    {"BadSeed", {"--seed", "12x"}, "bad seed '12x'"},
    {"BadTime", {"--at", "-1"}, "bad time for --at: '-1'"},
    {"KeyWithoutTime", {"--key", "Esc"}, "--key takes T:VALUE"},
    {"UnknownKey", {"--key", "1:F1"}, "unknown key name 'F1'"},
    {"BadScanByte", {"--scan", "1:0x100"}, "bad byte for --scan: '0x100'"},
    // What the user gave is shown with its controls made visible.
    {"ControlsInAnOption", {"--x\x1b[2J"}, "unknown option '--x^[[2J'"},
    {"ControlsInAKeyName", {"--key", "1:\xc2\x9b" "2J"}, "unknown key name '\\xC2\\x9B2J'"},
    {"ControlsInASeed", {"--seed", "1\x07"}, "bad seed '1^G'"},
    {"ControlsInATime", {"--at", "\x9b" "1"}, "bad time for --at: '\\x9B1'"},
    {"ControlsInAByte", {"--scan", "1:0x\x1b"}, "bad byte for --scan: '0x^['"},
    // The program's constants: checked against the keys' ranges, lists of
    // exactly their length, no clamping.
    {"PauseAboveItsRange", {"--pause", "60001"}, "bad value for --pause: '60001': --pause takes a whole number of ms from 1 to 60000"},
    {"NoPause", {"--pause", "0"}, "bad value for --pause: '0'"},
    {"PauseWithASign", {"--pause", "+5"}, "bad value for --pause: '+5'"},
    {"QuantumAboveTheKeys", {"--quanta", "30,30,30,71"}, "--quanta takes four quanta from 0 to 70 ticks"},
    {"ThreeQuanta", {"--quanta", "1,2,3"}, "bad value for --quanta: '1,2,3'"},
    {"FiveQuanta", {"--quanta", "1,2,3,4,5"}, "bad value for --quanta: '1,2,3,4,5'"},
    {"EmptyQuantum", {"--quanta", "1,,3,4"}, "bad value for --quanta: '1,,3,4'"},
    {"PaceBelowTheKeys", {"--paces", "0,5"}, "--paces takes two paces from 1 to 25 ticks"},
    {"OnePace", {"--paces", "6"}, "bad value for --paces: '6'"},
    {"UnknownPolicy", {"--policy", "fifo"}, "bad value for --policy: 'fifo': --policy takes random or round-robin"},
    {"ConstantsThenArguments", {"--pause", "1", "--quanta", "0,1,69,70", "--paces", "1,25", "--policy", "random", "a", "f"},
     nullptr, {"a", "f"}},
    {"AfterDoubleDash", {"--attrs", "--", "-x", "--sound"}, nullptr, {"-x", "--sound"}},
    {"ProgramArgsEndTheOptions", {"--seed", "3", "a", "--sound"}, nullptr, {"a", "--sound"}},
    {"LoneDashIsAnArgument", {"-", "f"}, nullptr, {"-", "f"}},
    {"NoArguments", {}, nullptr, {}},
    // --grade's files run up to "--", options among them.
    {"GradeFilesUpToTheDoubleDash", {"--grade", "x.json", "--lang", "ru", "class", "--", "a", "f"}, nullptr, {"a", "f"}},
    {"GradeWithAnotherOption", {"--grade", "x.json", "--attrs", "--", "a", "f"}, "--grade takes no other option"},
    {"HelpStopsReading", {"--help", "--bogus"}, nullptr, {}},
};

// gtest finds this overload by argument lookup and shows the row's name in its messages, instead
// of a dump of the struct's bytes.
void PrintTo(const ParseCase& c, std::ostream* os) { *os << c.name; }

class Parse : public testing::TestWithParam<ParseCase> {};

// parse() reports a bad command line by throwing, so the outcome is first turned into an optional
// message and then judged against the row. Only UsageError is caught: an exception of another type
// escapes and gtest fails the test.
TEST_P(Parse, GivesTheProgramItsArgumentsOrOneError) {
    const ParseCase& c = GetParam();
    sim::cli::CommandLine settings;
    std::optional<std::string> error;
    try {
        sim::cli::parse(c.args, settings);
    } catch (const sim::cli::UsageError& e) {
        error = e.message;
    }
    if (c.error) {
        // This has to be an ASSERT, since the lines below dereference the optional.
        ASSERT_TRUE(error.has_value());
        EXPECT_NE(error->find(c.error), std::string::npos) << *error;
        // A message must stay on one line, even when it quotes what the user typed.
        EXPECT_EQ(error->find('\n'), std::string::npos) << *error;
    } else {
        ASSERT_FALSE(error.has_value()) << *error;
        EXPECT_EQ(settings.options.args, c.programArgs);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, Parse, testing::ValuesIn(kParseCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Parse, TakesEveryOptionOfTheTable) {
    for (const sim::cli::Option& o : sim::cli::options()) {
        // A value every option with one accepts: the first of a few words (ru|en).
        const std::string named = o.value ? o.value : "";
        // The program's constants take lists and a rule's name.
        const std::map<std::string, std::string> own = {
            {"--quanta", "1,1,1,1"}, {"--paces", "1,1"}, {"--policy", "round-robin"}, {"--versus", "--seed 2"}};
        // The tests run in order and the first that holds decides. An option in own takes its
        // entry there; a value named "ru|en" gives "ru"; a name with a colon, such as T:VALUE,
        // gives "1:0x01"; all others get "1". A new option that accepts none of these needs an
        // entry in own.
        const std::string value = own.contains(o.name)                  ? own.at(o.name)
                                  : named.find('|') != std::string::npos ? named.substr(0, named.find('|'))
                                  : named.find(':') != std::string::npos ? "1:0x01"
                                                                         : "1";
        // The option stays at args[0], which the checks below rely on; companions are appended
        // after it and its value.
        std::vector<std::string> args = {o.name};
        if (o.value) args.push_back(value);
        // The language of --verify's reason goes with it.
        if (args[0] == "--lang") args.insert(args.end(), {"--verify", "f"});
        // Where the grades go goes with --grade.
        if (args[0] == "--grade-json" || args[0] == "--gradescope") args.insert(args.end(), {"--grade", "f"});
        // Fresh settings for each option, so that one parsed earlier in the loop can't affect the
        // next.
        sim::cli::CommandLine settings;
        EXPECT_NO_THROW(sim::cli::parse(args, settings)) << o.name;
    }
}

TEST(Help, HasOneLineOfAtMost80ColumnsForEachOption) {
    const std::vector<std::string> help = lines(sim::cli::helpText());
    ASSERT_GE(help.size(), 1u);
    EXPECT_EQ(help[0].rfind("usage: zolt-sim ", 0), 0u);
    std::map<std::string, std::string> listed;
    // One space separates an option from its value, and at least two come before the description.
    // So "  --seed N  text" gives the value N, while in "  --sound  text" the value group can't
    // match a space and stays empty.
    const std::regex row(R"(  (--[a-z0-9-]+)(?: (\S+))?  +\S.*)");
    for (const std::string& line : help) {
        // size() counts bytes, so a character of several bytes uses up more than one of the 80.
        EXPECT_LE(line.size(), 80u) << line;
        std::smatch m;
        // Lines that don't fit the pattern, such as the usage line, are passed over. An option's
        // row with a broken layout is passed over too, and then shows up as missing in the
        // comparison below.
        if (std::regex_match(line, m, row)) listed[m[1]] = m[2];
    }
    EXPECT_EQ(listed, tableOptions());
}

TEST(Help, TheProgramPrintsItAndItsVersion) {
    const auto help = run(std::string(ZOLT_SIM) + " --help");
    EXPECT_EQ(help.status, 0);
    // The installed text is compared byte for byte with the one linked into this test, so both
    // must be built from the same sources.
    EXPECT_EQ(help.out, sim::cli::helpText());
    EXPECT_EQ(help.err, "");
    const auto version = run(std::string(ZOLT_SIM) + " --version");
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out, "zolt-sim (zolt) " ZOLT_VERSION "\n");
}

TEST(Help, AnUnknownOptionIsOneLineThatPointsToHelp) {
    const auto r = run(std::string(ZOLT_SIM) + " --colour a f");
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "zolt-sim: unknown option '--colour' (see zolt-sim --help)\n");
}

// The options of the manual page: each ".TP" item that names one, with the
// name of its value.
TEST(ManualPage, DescribesExactlyTheOptionsOfTheTable) {
    const std::string page = readFile(ZOLT_DOC_DIR "/zolt-sim.1.in");
    ASSERT_FALSE(page.empty());
    std::map<std::string, std::string> items;
    // roff writes "--" as \-\-, and a value follows in quotes with a leading space: .BI \-\-seed "
    // N" gives "seed" and "N". The raw string needs its own delimiter because the pattern itself
    // contains )", which would end a plain one.
    const std::regex item(R"re(\.TP\n\.BI? \\-\\-([a-z0-9-]+)(?: " ([^"]+)")?\n)re");
    for (std::sregex_iterator it(page.begin(), page.end(), item), end; it != end; ++it)
        items["--" + (*it)[1].str()] = (*it)[2];
    EXPECT_EQ(items, tableOptions());
    // Every option named anywhere on the page is one the program knows.
    const std::regex mention(R"(\\-\\-([a-z][a-z0-9-]*))");
    // The pattern above wants a letter after the dashes, so a bare "--" in the text doesn't count
    // as an option.
    const std::set<std::string> known = names(tableOptions());
    for (std::sregex_iterator it(page.begin(), page.end(), mention), end; it != end; ++it)
        EXPECT_TRUE(known.count("--" + (*it)[1].str())) << "--" << (*it)[1];
}

// The manual page's ranges and defaults of the program's constants are the
// program's: the bounds of the keys and of the pause, the start values.
TEST(ManualPage, GivesTheConstantsRangesAndTheProgramsValues) {
    const std::string page = readFile(ZOLT_DOC_DIR "/zolt-sim.1.in");
    const auto item = [&](const std::string& option) {
        // The space after the name keeps "pause" from matching a longer option that starts the
        // same way.
        const std::size_t at = page.find(".BI \\-\\-" + option + " ");
        // For the last item there is no further ".TP"; the count is then huge and substr stops at
        // the end of the page.
        return at == std::string::npos ? std::string() : page.substr(at, page.find(".TP", at) - at);
    };
    const auto range = [](zolt::controls::Bounds b) { return std::to_string(b.min) + " to " + std::to_string(b.max); };
    const zolt::Constants& w = zolt::kAsWritten;
    const struct {
        const char* option;
        std::vector<std::string> says;
    } cases[] = {
        {"pause", {range(zolt::kPauseMs), "program's " + std::to_string(w.pauseMs)}},
        {"quanta", {range(zolt::controls::kQuantum), "program's " + std::to_string(w.quanta[0]) + " each"}},
        {"paces", {range(zolt::controls::kPace),
                   "program's " + std::to_string(w.headerPace) + " and " + std::to_string(w.musicPace)}},
    };
    for (const auto& c : cases) {
        // The page's source may break a phrase across lines; with newlines as spaces, "1 to\n25"
        // is still found as "1 to 25".
        const std::string text = std::regex_replace(item(c.option), std::regex("\n"), " ");
        ASSERT_FALSE(text.empty()) << c.option;
        for (const std::string& said : c.says) EXPECT_NE(text.find(said), std::string::npos) << c.option << ": " << said;
    }
    // The page gives one number for the quanta, followed by "each", which holds only while all
    // four start values are equal.
    EXPECT_EQ(w.quanta, (std::array<std::uint8_t, 4>{w.quanta[0], w.quanta[0], w.quanta[0], w.quanta[0]}));
}

// The completion as bash runs it, for the words typed so far.
std::vector<std::string> complete(const std::vector<std::string>& words) {
    // Word 0 is the program, as in a real bash completion. The quotes keep an empty word as an
    // element of its own and stop bash from expanding the others; a word must not contain a single
    // quote itself.
    std::string script = "source " ZOLT_COMPLETION "\nCOMP_WORDS=(" ZOLT_SIM;
    for (const std::string& w : words) script += " '" + w + "'";
    // The cursor is on the last word given: for {"--seed", ""} the array has three elements and
    // COMP_CWORD is 2.
    script += ")\nCOMP_CWORD=" + std::to_string(words.size()) + "\n_zolt_sim\nprintf '%s\\n' \"${COMPREPLY[@]}\"\n";
    const std::string path = pkgtest::tempDir("completion") + "/complete.sh";
    // The stream is a temporary, closed at the end of this statement, so the whole script is on
    // disk before bash reads it.
    std::ofstream(path) << script;
    const auto r = run("bash " + path);
    EXPECT_EQ(r.status, 0) << r.err;
    std::vector<std::string> out;
    // With no candidates, printf still writes one blank line; dropping it makes "nothing offered"
    // an empty vector.
    for (const std::string& line : lines(r.out))
        if (!line.empty()) out.push_back(line);
    return out;
}

TEST(Completion, OffersEveryOptionOfTheTable) {
    const std::vector<std::string> offered = complete({"--"});
    // Compared as sets, so neither the order of the offers nor a repeated one matters here.
    EXPECT_EQ(std::set<std::string>(offered.begin(), offered.end()), names(tableOptions()));
}

TEST(Completion, KnowsWhichOptionsTakeAValueAndWhereTheArgumentsBegin) {
    // A value that is free text gets no suggestions, and in particular not the arguments a and b.
    EXPECT_EQ(complete({"--seed", ""}), std::vector<std::string>{});
    // 5 and 6 must be taken as the values of --at; otherwise the first of them would count as the
    // program's first argument and a and b would no longer be offered.
    EXPECT_EQ(complete({"--at", "5", "--at", "6", ""}), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(complete({"--attrs", "--", ""}), (std::vector<std::string>{"a", "b"}));
    // Vectors are compared from here on, so the order of the candidates counts as well.
    EXPECT_EQ(complete({"--seed", "4", "--so"}), (std::vector<std::string>{"--sound", "--solve"}));
    EXPECT_EQ(complete({"--lang", ""}), (std::vector<std::string>{"ru", "en"}));
    EXPECT_EQ(complete({"--lang", "e"}), std::vector<std::string>{"en"});
    EXPECT_EQ(complete({"--solve", "fill"}), std::vector<std::string>{"fill-buffer-1"});
    // --grade's files, up to "--", then the program's arguments.
    EXPECT_EQ(complete({"--grade", ZOLT_COMPLETION, ZOLT_COMPLETION}), std::vector<std::string>{ZOLT_COMPLETION});
    EXPECT_EQ(complete({"--grade", ZOLT_COMPLETION, "--", ""}), (std::vector<std::string>{"a", "b"}));
    // The file comes after the position.
    EXPECT_EQ(complete({"a", ZOLT_COMPLETION}), std::vector<std::string>{ZOLT_COMPLETION});
}

}  // namespace
