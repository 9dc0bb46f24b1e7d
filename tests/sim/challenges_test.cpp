// The challenges: each has a solution that passes and a near miss that fails,
// judged from the replayed run's record; the solution file's strict reader;
// zolt-sim --challenges and --verify as their user runs them.
#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "scratch_files.h"
#include "support/run_sim.h"
#include "teaching/challenges.h"

namespace {

// Checks the judging of played solutions at two levels. A table of solutions is first replayed in
// process through verify, whose flag and reason are compared with the row, then replayed over a
// different text file, where the flag must stay the same. The solution reader is fed one oddly
// ordered but valid file and a list of refused ones. Last, the zolt-sim binary is run on solution
// files, so that its exit status and both output streams can be checked. The sample text named
// here is what the first and last of these steps give the program to show.
const std::string kSample = ZOLT_SAMPLES_DIR "/threads.txt";

// A row is a solution plus the verdict expected of it. Draws are worker indexes: 0 and 2 are the
// producers, 1 and 3 the consumers. With 10 s turns the times in the reasons can be worked out:
// the thirteenth turn starts after twelve full ones, at 120 s, and the twenty-sixth at 250 s. A
// consumer drawn after six producer turns, with six more to follow, leaves 6 - 1 + 6 = 11 items.
struct Case {
    const char* what;
    const char* challenge;
    // The seed the solution claims to be played with. The producer-waits row with seed 2 fails on
    // the mismatch alone, while fill-buffer-1 with seed 5 is still judged by its items.
    std::uint64_t seed;
    // Time in seconds, a colon and the key's name. In the drain-held rows 35:Esc falls into the
    // fourth turn, which ends at 40 s, so 41:L comes after the drain has restarted the consumers.
    std::vector<std::string> keys;
    std::vector<std::uint8_t> draws;
    bool passes;
    const char* why;  // part of the verdict's line
};

// Every turn takes 10 s and moves one item; a waiting worker learns of items
// only when it is drawn again.
const Case kCases[] = {
    {"thirteen turns of producer 1", "fill-buffer-1", 1, {}, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, true,
     "buffer 1 held 13 items at 120.0 s"},
    {"twelve turns are one short", "fill-buffer-1", 5, {}, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, false,
     "at most 12 items"},
    {"a consumer's turn takes one back", "fill-buffer-1", 1, {}, {0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0}, false,
     "at most 11 items"},
    {"one choice over the budget", "fill-buffer-1", 1, {},
     {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, false, "21 choices, over the budget of 20"},
    {"a key where none is allowed", "fill-buffer-1", 1, {"1:P"}, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, false,
     "1 keys, over the budget of 0"},
    {"both producers thirteen times", "both-full", 1, {},
     {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2}, true,
     "both buffers held 13 items at 250.0 s"},
    {"consumer 2 drawn once in between", "both-full", 1, {},
     {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 3, 2}, false,
     "at best the buffers held 13 and 11 items at once"},
    {"producer 2 finds its buffer full, then waits", "producer-waits", 1, {},
     {2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 0, 0}, true, "producer 2 waited 20.0 s from 130.0 s"},
    {"one turn of the others too few", "producer-waits", 1, {}, {2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 0},
     false, "producer 2 waited 10.0 s"},
    {"another seed than the challenge's", "producer-waits", 2, {}, {2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 0, 0},
     false, "played with seed 1, the solution has 2"},
    {"an item for consumer 2, then six turns of producer 1", "starve-consumer-2", 1, {}, {2, 0, 0, 0, 0, 0}, true,
     "buffer 2 held items for 60.0 s on end"},
    {"five turns are 50 s", "starve-consumer-2", 1, {}, {2, 0, 0, 0, 0}, false,
     "buffer 2 held items for 50.0 s on end"},
    {"consumer 2 drawn in the middle", "starve-consumer-2", 1, {}, {2, 2, 0, 0, 3, 0}, false,
     "held items for 40.0 s on end"},
    {"consumer 2 stopped once the drain began", "drain-held", 1, {"35:Esc", "41:L"}, {0, 0, 2, 2, 1, 1}, true,
     "stopped consumer 2 left items in buffer 2"},
    // The drain restarts both consumers: a stop before it counts for nothing.
    {"consumer 2 stopped before Esc", "drain-held", 1, {"35:L", "35:Esc"}, {0, 0, 2, 2, 1, 1}, false,
     "without being held up"},
    // Buffer 1 empties in the sixth turn: without that choice the verdict
    // ends at the fifth, whatever the generator draws after it.
    {"one choice short", "drain-held", 1, {"35:Esc", "41:L"}, {0, 0, 2, 2, 1}, false, "without being held up"},
    {"a producer drawn in the drain", "drain-held", 1, {"35:Esc", "41:L"}, {0, 0, 2, 2, 2, 1}, false,
     "choice 5 (2) cannot be taken in the drain"},
    {"no drain", "drain-held", 1, {}, {0, 0, 2}, false, "the drain never began"},
    {"a third key over the tightened budget", "drain-held", 1, {"35:Esc", "41:L", "42:L"}, {0, 0, 2, 2, 1, 1}, false,
     "3 keys, over the budget of 2"},
    // Thirty presses of 1 during producer 2's turn bring producer 1's quantum
    // from 30 to 0; its turn then ends at its first tick test.
    {"producer 1's quantum lowered to 0", "empty-turn", 1, {"1:1", "1.3:1", "1.6:1", "1.9:1", "2.2:1", "2.5:1", "2.8:1", "3.1:1", "3.4:1", "3.7:1", "4:1", "4.3:1", "4.6:1", "4.9:1", "5.2:1", "5.5:1", "5.8:1", "6.1:1", "6.4:1", "6.7:1", "7:1", "7.3:1", "7.6:1", "7.9:1", "8.2:1", "8.5:1", "8.8:1", "9.1:1", "9.4:1", "9.7:1"}, {2, 0}, true,
     "worker 0's time ran out with nothing moved"},
    {"a quantum of 1 still moves the item", "empty-turn", 1, {"1:1", "1.3:1", "1.6:1", "1.9:1", "2.2:1", "2.5:1", "2.8:1", "3.1:1", "3.4:1", "3.7:1", "4:1", "4.3:1", "4.6:1", "4.9:1", "5.2:1", "5.5:1", "5.8:1", "6.1:1", "6.4:1", "6.7:1", "7:1", "7.3:1", "7.6:1", "7.9:1", "8.2:1", "8.5:1", "8.8:1", "9.1:1", "9.4:1"}, {2, 0}, false,
     "every turn moved its item or was blocked (29 keys seen)"},
    {"the keys come after the turn", "empty-turn", 1, {"11:1", "11.3:1", "11.6:1", "11.9:1", "12.2:1", "12.5:1", "12.8:1", "13.1:1", "13.4:1", "13.7:1", "14:1", "14.3:1", "14.6:1", "14.9:1", "15.2:1", "15.5:1", "15.8:1", "16.1:1", "16.4:1", "16.7:1", "17:1", "17.3:1", "17.6:1", "17.9:1", "18.2:1", "18.5:1", "18.8:1", "19.1:1", "19.4:1", "19.7:1"}, {0, 2}, false, "every turn moved its item"},
};

// Runs the table and notes which challenges were passed and which were missed, so that the loop at
// the end can demand both kinds of row for each registered challenge.
TEST(Challenges, EachHasASolutionAndNearMissesFail) {
    std::set<std::string> solved, missed;
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        // An id that is not registered gives a null pointer. The fatal check below ends the test
        // before verify would dereference it.
        const teaching::Challenge* challenge = teaching::findChallenge(c.challenge);
        ASSERT_NE(challenge, nullptr);
        // Filled by position, so the order must stay challenge, seed, keys, draws as Solution
        // declares them.
        teaching::Solution s{c.challenge, c.seed, c.keys, c.draws};
        // The challenge goes in beside the solution that names it, because its own seed and
        // budgets are what the solution is held to. The last argument is the command line of the
        // replayed program.
        const teaching::Verdict v = teaching::verify(*challenge, s, {"a", kSample});
        // The flag alone could be right by accident: a near miss might fail over a refused key
        // instead of a missing item. The reason is therefore checked too.
        EXPECT_EQ(v.passed, c.passes) << v.why;
        // Only a part of the reason has to match, so a row can quote just the figure it is about,
        // such as "at most 12 items".
        EXPECT_NE(v.why.find(c.why), std::string::npos) << v.why;
        (c.passes ? solved : missed).insert(c.challenge);
    }
    // Walks the registry and not the table: a challenge added without rows here fails the test
    // twice, once for each kind that is missing.
    for (const teaching::Challenge& c : teaching::challenges()) {
        // count gives 0 or 1 for a set, which serves directly as the truth value.
        EXPECT_TRUE(solved.count(c.id)) << c.id << " has no passing solution in the table";
        EXPECT_TRUE(missed.count(c.id)) << c.id << " has no near miss in the table";
    }
}

// Replays the same rows with another text and with b in place of a as the program's first
// argument. Only the flag is compared, since the reasons were already checked above.
TEST(Challenges, TheRecordOfTheRunAloneDecidesNotTheFile) {
    // The text file's content moves no item: the same verdicts on another.
    const std::filesystem::path dir = scratch::freshDir("challenges-text");
    const std::string other = (dir / "other.txt").string();
    // The stream is a temporary, destroyed at the end of this statement. The text is thus flushed
    // and the file closed before verify replays a run that reads it.
    std::ofstream(other) << "Short.\n";
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        teaching::Solution s{c.challenge, c.seed, c.keys, c.draws};
        EXPECT_EQ(teaching::verify(*teaching::findChallenge(c.challenge), s, {"b", other}).passed, c.passes);
    }
}

// The reader is tried first on a file it must take, then on texts it must refuse, each with a
// message that names the trouble.
TEST(Challenges, TheFileReaderTakesExactlyOneShape) {
    // The members stand in another order than in Solution, with a space before the object and a
    // newline after it, and all of that must be accepted.
    const teaching::Solution s = teaching::parseSolution(
        " {\"version\": 1, \"draws\": [0, 3], \"keys\": [\"5:Esc\"], \"seed\": 18446744073709551615,"
        " \"challenge\": \"fill-buffer-1\"}\n");
    EXPECT_EQ(s.challenge, "fill-buffer-1");
    // This is 2^64 - 1, the largest seed that fits. Reading it through a signed or floating-point
    // type would change it; one digit more is the row refused as too large.
    EXPECT_EQ(s.seed, 18446744073709551615u);
    EXPECT_EQ(s.keys, std::vector<std::string>{"5:Esc"});
    // 0 and 3 are the two ends of the range a draw may have; the refused rows hold 4, the first
    // value past it.
    EXPECT_EQ(s.draws, (std::vector<std::uint8_t>{0, 3}));

    // The members without braces and without the version, so that rows can add their own ending.
    // Closing it as it stands gives the "version" is missing case.
    const std::string good = R"("challenge":"fill-buffer-1","seed":1,"keys":[],"draws":[0])";
    const struct {
        // An owning string, because several rows are joined together from pieces at run time.
        std::string text;
        // A fragment to look for in the error. The row ending in [0,] expects "whole number"
        // because a number has to follow the comma.
        const char* message;
    } refused[] = {
        {"", "one JSON object"},
        {"[]", "one JSON object"},
        {"{" + good + "}x", "something follows"},
        {"{" + good + "}", "\"version\" is missing"},
        {"{" + good + ",\"version\":2}", "\"version\" must be 1"},
        {"{" + good + ",\"version\":1,\"version\":1}", "appears twice"},
        {"{" + good + ",\"version\":1,\"extra\":0}", "unknown member 'extra'"},
        {R"({"challenge":"nope","seed":1,"keys":[],"draws":[],"version":1})", "unknown challenge 'nope'"},
        {R"({"challenge":1,"seed":1,"keys":[],"draws":[],"version":1})", "\"challenge\" must be a string"},
        {R"({"challenge":"fill-buffer-1","seed":-1,"keys":[],"draws":[],"version":1})", "whole number"},
        {R"({"challenge":"fill-buffer-1","seed":1.5,"keys":[],"draws":[],"version":1})", "whole number"},
        {R"({"challenge":"fill-buffer-1","seed":"1","keys":[],"draws":[],"version":1})", "whole number"},
        {R"({"challenge":"fill-buffer-1","seed":99999999999999999999,"keys":[],"draws":[],"version":1})", "too large"},
        {R"({"challenge":"fill-buffer-1","seed":1,"keys":"1:P","draws":[],"version":1})", "must be an array"},
        {R"({"challenge":"fill-buffer-1","seed":1,"keys":[1],"draws":[],"version":1})", "must hold strings"},
        {R"({"challenge":"fill-buffer-1","seed":1,"keys":[],"draws":[4],"version":1})", "from 0 to 3"},
        {R"({"challenge":"fill-buffer-1","seed":1,"keys":[],"draws":[0,],"version":1})", "whole number"},
        {R"({"challenge":"fill-buffer-1)", "does not end"},
    };
    // The text itself labels a failure, as these rows carry no separate name.
    for (const auto& r : refused) {
        SCOPED_TRACE(r.text);
        try {
            // Returning normally is the failure here. ADD_FAILURE is not fatal, so the remaining
            // rows are still tried; an exception of another type is not caught and fails the test.
            teaching::parseSolution(r.text);
            ADD_FAILURE() << "taken";
        } catch (const teaching::NotASolution& e) {
            EXPECT_NE(e.message.find(r.message), std::string::npos) << e.message;
        }
    }
}

// zolt-sim as its user runs it.
simtest::SimRun sim(const std::vector<std::string>& args) { return simtest::runSim(ZOLT_SIM_BINARY, args); }

// The binary's contract is status 0 for a pass, 1 for a solution that fails its challenge, and 2
// when there is nothing to judge or the command line is wrong.
TEST(Challenges, VerifysStatusesPassFailAndNotASolution) {
    const std::filesystem::path dir = scratch::freshDir("challenges-verify");
    // Returns the path it wrote, which lets a table row create its file and name it in one
    // expression. The files therefore all exist before the first run starts.
    const auto write = [&](const std::string& name, const std::string& text) {
        const std::string path = (dir / name).string();
        std::ofstream(path) << text;
        return path;
    };
    // Thirteen turns of producer 1 as JSON. The passing row and the over-budget row share it, so
    // the forbidden key is the only thing that can turn 0 into 1.
    const std::string thirteen = "[0,0,0,0,0,0,0,0,0,0,0,0,0]";
    const struct {
        const char* what;
        // The missing.json row gives a path that was never written; the directory is fresh, so no
        // earlier run can have left one.
        std::string file;
        int status;
        const char* out;  // on standard output for 0 and 1, on standard error for 2
    } cases[] = {
        {"passes", write("pass.json", R"({"challenge":"fill-buffer-1","seed":3,"keys":[],"draws":)" + thirteen +
                                           R"(,"version":1})"),
         0, "pass: fill-buffer-1\nbuffer 1 held 13 items at 120.0 s\n"},
        {"one draw changed", write("miss.json", R"({"challenge":"fill-buffer-1","seed":3,"keys":[],"draws":)"
                                                R"([0,0,0,0,0,0,0,0,0,0,0,0,2],"version":1})"),
         1, "fail: fill-buffer-1\nbuffer 1 held at most 12 items\n"},
        {"over the budget", write("keys.json", R"({"challenge":"fill-buffer-1","seed":3,"keys":["1:P"],"draws":)" +
                                                   thirteen + R"(,"version":1})"),
         1, "fail: fill-buffer-1\n1 keys, over the budget of 0\n"},
        {"bad JSON", write("bad.json", "{"), 2, "not a solution: bad JSON"},
        {"not an object", write("text.json", "nope"), 2, "text.json: not a solution: the file must hold one JSON object\n"},
        {"unknown challenge", write("unknown.json", R"({"challenge":"x","seed":1,"keys":[],"draws":[],"version":1})"),
         2, "unknown challenge 'x'"},
        {"a key zolt-sim refuses", write("key.json", R"({"challenge":"drain-held","seed":1,"keys":["1:Nope"],)"
                                                     R"("draws":[],"version":1})"),
         2, "a key of the solution: unknown key name 'Nope'"},
        {"no such file", (dir / "missing.json").string(), 2, "cannot read"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const simtest::SimRun r = sim({"--verify", c.file, "a", kSample});
        EXPECT_EQ(r.status, c.status) << r.out << r.err;
        // A refusal may carry the file's path or the parser's own words, so a fragment is enough,
        // but standard output must stay empty. Verdicts are compared whole.
        if (c.status == 2) {
            EXPECT_NE(r.err.find(c.out), std::string::npos) << r.err;
            EXPECT_EQ(r.out, "");
        } else {
            EXPECT_EQ(r.out, c.out);
            EXPECT_EQ(r.err, "");
        }
    }
    // The file's own seed, keys and draws, nothing from the line.
    for (const std::vector<std::string>& line :
         {std::vector<std::string>{"--verify", dir / "pass.json", "--seed", "2", "a", kSample},
          std::vector<std::string>{"--verify", dir / "pass.json"},
          std::vector<std::string>{"--challenges", "a", kSample}}) {
        // Each line is wrong in its own way: a seed given beside the file, no program arguments to
        // replay with, and program arguments given to the plain list. The first two use the
        // pass.json written above, so the file cannot be the cause.
        const simtest::SimRun r = sim(line);
        EXPECT_EQ(r.status, 2) << r.out;
        EXPECT_NE(r.err.find("(see zolt-sim --help)"), std::string::npos) << r.err;
    }
}

// The expected text is built from the registry in its own order: id, Russian goal and English
// goal, parted by tabs, one challenge to a line.
TEST(Challenges, TheListNamesEveryChallengeWithBothGoals) {
    const simtest::SimRun r = sim({"--challenges"});
    EXPECT_EQ(r.status, 0);
    std::string expected;
    for (const teaching::Challenge& c : teaching::challenges()) {
        expected += std::string(c.id) + "\t" + c.textRu + "\t" + c.textEn + "\n";
        // Expected and printed text come from the same registry, so an empty goal would be equal
        // on both sides. It has to be looked for on its own.
        EXPECT_NE(std::string(c.textRu), "");
        EXPECT_NE(std::string(c.textEn), "");
    }
    EXPECT_EQ(r.out, expected);
    // With an empty registry the loops over it would check nothing and still pass; this floor
    // rules that out.
    EXPECT_GE(teaching::challenges().size(), 5u);
}

}  // namespace
