// The challenges: each has a solution that passes and a near miss that fails,
// judged from the replayed run's record; the solution file's strict reader;
// zolt-sim --challenges and --verify as their user runs them.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "scratch_files.h"
#include "machines/sim/replay.h"
#include "support/run_sim.h"
#include "teaching/challenges.h"

namespace {

// Plays solutions to teaching challenges and compares the verdicts, reasons and error messages
// with expected text. The table kCases feeds the first two tests: a row becomes a
// teaching::Solution, challengeOf finds its challenge, and sim::replay turns the pair into a
// Verdict whose reason exists in Russian and in English. The tests after them call the budget
// texts and parseSolution directly, then run the zolt-sim binary on files written to scratch
// folders and check its status and both output streams. The list of challenges is shared by the
// whole process, and challengeOf adds one entry to it before its first lookup, so rows naming that
// entry must go through challengeOf.
const std::string kSample = ZOLT_SAMPLES_DIR "/threads.txt";

// One solution with the verdict it must get. Rows are filled by position, so a member inserted in
// the middle shifts the values of every row in the table.
struct Case {
    // Names the row in a failure's trace; it takes no part in the verdict.
    const char* what;
    const char* challenge;
    // Matters only where the challenge fixes a seed. fill-buffer-1 is solved here with seed 1 and
    // judged the same way with 5, while producer-waits is bound to seed 1 and turns down a
    // solution that has 2.
    std::uint64_t seed;
    // Presses as "seconds:key", fractions allowed, several at one time allowed. Each press counts
    // against the key budget, so thirty copies of "0:1" use up all 30 keys of empty-turn.
    std::vector<std::string> keys;
    // The worker taken at each draw, in order: 0 and 2 are producers 1 and 2, 1 and 3 are
    // consumers 1 and 2. Thirteen zeros start turns at 0, 10 and so on up to 120 s; an item moves
    // as its turn begins, so buffer 1 reaches 13 at 120 s and not at 130 s.
    std::vector<std::uint8_t> draws;
    bool passes;
    // Looked for inside the reason, so a row may give just the part that tells one cause from
    // another. With twelve zeros the range reads 1 to 12, since the first item has already moved
    // at 0 s, and the time is 120.0 s, the end of the twelfth turn.
    const char* why;    // part of the verdict's line in English
    // Checked separately from the English, because word order, noun forms and the names of workers
    // differ; the goal's condition itself is quoted the same way in both.
    const char* whyRu;  // and in Russian
};

// Every turn takes 10 s and moves one item; a waiting worker learns of items
// only when it is drawn again.
const Case kCases[] = {
    {"thirteen turns of producer 1", "fill-buffer-1", 1, {}, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, true,
     "eventually buffer1 == 13: first held at 120.0 s",
     "eventually buffer1 == 13: впервые выполнено в момент 120.0 с"},
    {"twelve turns are one short", "fill-buffer-1", 5, {}, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, false,
     "never held up to 120.0 s (buffer1 was from 1 to 12)",
     "не выполнено ни разу до момента 120.0 с (buffer1: от 1 до 12)"},
    {"a consumer's turn takes one back", "fill-buffer-1", 1, {}, {0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0}, false,
     "never held up to 130.0 s (buffer1 was from 1 to 11)", "(buffer1: от 1 до 11)"},
    {"one choice over the budget", "fill-buffer-1", 1, {}, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, false,
     "14 choices, over the budget of 13", "14 выборов, а бюджет — 13 выборов"},
    {"a key where none is allowed", "fill-buffer-1", 1, {"1:P"}, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, false,
     "1 key, over the budget of 0", "1 клавиша, а бюджет — 0 клавиш"},
    {"both producers thirteen times", "both-full", 1, {},
     {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2}, true,
     "eventually (buffer1 == 13 and buffer2 == 13): first held at 250.0 s", "впервые выполнено в момент 250.0 с"},
    {"consumer 2 drawn once in between", "both-full", 1, {},
     {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 3, 2}, false,
     "never held up to 260.0 s (buffer1 was from 1 to 13; buffer2 was from 0 to 11)",
     "не выполнено ни разу до момента 260.0 с (buffer1: от 1 до 13; buffer2: от 0 до 11)"},
    {"producer 2 finds its buffer full, then waits", "producer-waits", 1, {},
     {2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 0, 0}, true, "eventually (waiting(producer1) for 20 s or waiting(producer2) for 20 s): first held at 150.0 s",
     "впервые выполнено в момент 150.0 с"},
    {"one turn of the others too few", "producer-waits", 1, {}, {2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 0},
     false, "the longest stretch of waiting(producer2) was 10.0 s, from 130.0 s",
     "самый долгий отрезок waiting(producer2) — 10.0 с, с момента 130.0 с"},
    {"another seed than the challenge's", "producer-waits", 2, {}, {2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 0, 0},
     false, "played with seed 1, the solution has 2", "задача решается с зерном 1, а у решения зерно 2"},
    {"an item for consumer 2, then six turns of producer 1", "starve-consumer-2", 1, {}, {2, 0, 0, 0, 0, 0}, true,
     "eventually (buffer2 > 0 and not in_turn(consumer2)) for 60 s: first held at 60.0 s",
     "впервые выполнено в момент 60.0 с"},
    {"five turns are 50 s", "starve-consumer-2", 1, {}, {2, 0, 0, 0, 0}, false,
     "the longest stretch of buffer2 > 0 and not in_turn(consumer2) was 50.0 s, from 0.0 s",
     "самый долгий отрезок buffer2 > 0 and not in_turn(consumer2) — 50.0 с, с момента 0.0 с"},
    {"consumer 2 drawn in the middle", "starve-consumer-2", 1, {}, {2, 2, 0, 0, 3, 0}, false,
     "the longest stretch of buffer2 > 0 and not in_turn(consumer2) was 40.0 s", "— 40.0 с"},
    // Esc in producer 1's second turn; the drain's first turn is consumer 1's,
    // stopped in the next with one item left in buffer 1.
    {"consumer 1 stopped once the drain began", "drain-held", 1, {"20:Esc", "30:J"}, {0, 0, 1}, true,
     "first held at 30.0 s", "впервые выполнено в момент 30.0 с"},
    // The drain restarts both consumers: a stop before it counts for nothing.
    {"consumer 1 stopped before Esc", "drain-held", 1, {"20:J", "20:Esc"}, {0, 0, 1}, false,
     "never held up to 30.0 s (buffer1 was from 1 to 2; buffer2 was 0)",
     "не выполнено ни разу до момента 30.0 с (buffer1: от 1 до 2; buffer2: 0)"},
    // Without the drain's choice the verdict ends at its draw, whatever the
    // generator draws after it.
    {"one choice short", "drain-held", 1, {"20:Esc", "30:J"}, {0, 0}, false, "never held up to 20.0 s",
     "не выполнено ни разу до момента 20.0 с"},
    {"a producer drawn in the drain", "drain-held", 1, {"20:Esc", "30:J"}, {0, 0, 2}, false,
     "choice 3 (2, producer 2) cannot be taken in the drain",
     "выбор 3 (2, поток «Производитель 2») невозможен при завершении"},
    {"no drain", "drain-held", 1, {}, {0, 0, 2}, false, "never held up to 30.0 s",
     "не выполнено ни разу до момента 30.0 с"},
    {"a third key over the budget", "drain-held", 1, {"20:Esc", "30:J", "31:J"}, {0, 0, 1}, false,
     "3 keys, over the budget of 2", "3 клавиши, а бюджет — 2 клавиши"},
    // Passed at 21 s: an entry after that which the drain cannot take is not
    // judged; before the pass it fails the solution. A pass that soon takes
    // three choices, so the entry is the fourth: a copy with room for it.
    {"a choice the drain cannot take after the pass", "drain-held-wide", 1, {"15:Esc", "21:L"}, {0, 2, 1, 0}, true,
     "first held at 21.0 s", "впервые выполнено в момент 21.0 с"},
    {"a choice the drain cannot take before the pass", "drain-held-wide", 1, {"15:Esc", "21:L"}, {0, 2, 3, 0}, false,
     "choice 4 (0, producer 1) cannot be taken in the drain", "выбор 4 (0, поток «Производитель 1») невозможен"},
    // The drain stops both producers; restarted in consumer 1's turn they
    // wait, though their buffers have room, until they are drawn again.
    {"both producers restarted in the drain", "both-waiting", 1, {"20:Esc", "30:P", "30:K"}, {0, 0, 1}, true,
     "first held at 30.0 s", "впервые выполнено в момент 30.0 с"},
    {"one producer restarted", "both-waiting", 1, {"20:Esc", "30:P"}, {0, 0, 1}, false, "never held up to 30.0 s",
     "не выполнено ни разу до момента 30.0 с"},
    // Consumer 1's quantum lowered to 0 from the drain's 20: its turns
    // pause and move nothing, and the drain goes on.
    {"consumer 1's quantum lowered to 0 in the drain", "long-drain", 1, {"20:Esc", "30:3", "30:3", "30:3", "30:3", "30:3", "30:3", "30:3", "30:3", "30:3", "30:3", "30:3", "30:3", "30:3", "30:3", "30:3", "30:3", "30:3", "30:3", "30:3", "30:3"}, {0, 0, 1, 1, 1, 1, 1}, true,
     "first held at 80.0 s", "впервые выполнено в момент 80.0 с"},
    {"its quantum left at 1", "long-drain", 1, {"20:Esc", "30:3", "30:3", "30:3", "30:3", "30:3", "30:3", "30:3", "30:3", "30:3", "30:3", "30:3", "30:3", "30:3", "30:3", "30:3", "30:3", "30:3", "30:3", "30:3"}, {0, 0, 1, 1, 1, 1, 1}, false,
     "the longest stretch of draining was 20.0 s", "самый долгий отрезок draining — 20.0 с"},
    // Thirty presses of 1 before the first draw bring producer 1's quantum
    // from 30 to 0; its turn then ends at its first tick test.
    {"producer 1's quantum lowered to 0", "empty-turn", 1, std::vector<std::string>(30, "0:1"), {0}, true,
     "first held at 10.0 s", "впервые выполнено в момент 10.0 с"},
    {"a quantum of 1 still moves the item", "empty-turn", 1, std::vector<std::string>(29, "0:1"), {0}, false,
     "never held up to 10.0 s", "не выполнено ни разу до момента 10.0 с"},
    // The item moves as the turn begins.
    {"the keys come in its turn", "empty-turn", 1, {"1:1", "1.3:1", "1.6:1", "1.9:1", "2.2:1", "2.5:1", "2.8:1", "3.1:1", "3.4:1", "3.7:1", "4:1", "4.3:1", "4.6:1", "4.9:1", "5.2:1", "5.5:1", "5.8:1", "6.1:1", "6.4:1", "6.7:1", "7:1", "7.3:1", "7.6:1", "7.9:1", "8.2:1", "8.5:1", "8.8:1", "9.1:1", "9.4:1", "9.7:1"}, {0}, false,
     "never held up to 20.0 s", "не выполнено ни разу до момента 20.0 с"},
    // Its turn ends with nothing moved, but waiting, not out of time.
    {"consumer 1 at its empty buffer", "empty-turn", 1, {}, {1}, false,
     "never held up to 0.0 s", "не выполнено ни разу до момента 0.0 с"},
};

// A challenge of the table by its id; "drain-held-wide" is drain-held with
// room for more choices, for rows that must go past its budget, added as a
// teacher's challenge so that the real file's budget stays as it is.
const teaching::Challenge* challengeOf(const std::string& id) {
    // A static initialised by a lambda runs once per process, on the first call whatever id is
    // asked for. The extra challenge is therefore in place before the first lookup, and later
    // calls do not add it a second time.
    static const std::string fault = [] {
        const teaching::Challenge& real = *teaching::findChallenge("drain-held");
        // Built from the real challenge's own goal, condition and limits, so an edit to drain-held
        // carries over to the copy. Only the choices are set by hand: the rows that use it hold
        // four, while drain-held allows three and would fail them on the budget before the drain
        // was judged.
        const nlohmann::json wide = {
            {"id", "drain-held-wide"},
            {"goal", {{"ru", real.goal[teaching::kRu]}, {"en", real.goal[teaching::kEn]}}},
            {"seed", "any"},
            {"limits", {{"choices", 6}, {"keys", real.limits.maxKeys}, {"seconds", static_cast<int>(real.limits.seconds)}}},
            {"when", real.when}};
        // Returns the reason for a refusal, or an empty string when the challenge was taken.
        return teaching::addChallenge(wide.dump());
    }();
    // Stands outside the initialiser so that a refused challenge is reported on each call, not
    // only on the first one.
    EXPECT_EQ(fault, "");
    // Null for an unknown id, which the first test over the table turns into a failure before the
    // pointer is used.
    return teaching::findChallenge(id);
}

// Two checks in one. Each row must get its verdict and its reason in both languages; after that,
// the ids collected on the way must cover the whole list of challenges, so a new challenge without
// a passing row and a failing row breaks this test.
TEST(Challenges, EachHasASolutionAndNearMissesFail) {
    // Ids with at least one passing row, and ids with at least one failing row. They are filled
    // from what the table expects, not from what the replay returned.
    std::set<std::string> solved, missed;
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        const teaching::Challenge* challenge = challengeOf(c.challenge);
        // ASSERT rather than EXPECT: the next steps dereference the pointer, so a misspelt id ends
        // the test here.
        ASSERT_NE(challenge, nullptr);
        teaching::Solution s{c.challenge, c.seed, c.keys, c.draws};
        // The last argument is the replayed program's own command line: the header's position and
        // the text file.
        const teaching::Verdict v = sim::replay(*challenge, s, {"a", kSample});
        EXPECT_EQ(v.passed, c.passes) << v.why[teaching::kEn];
        // A right result for the wrong cause must not count. A near miss meant to fall one turn
        // short could otherwise fail on its budget and still look correct.
        EXPECT_NE(v.why[teaching::kEn].find(c.why), std::string::npos) << v.why[teaching::kEn];
        EXPECT_NE(v.why[teaching::kRu].find(c.whyRu), std::string::npos) << v.why[teaching::kRu];
        (c.passes ? solved : missed).insert(c.challenge);
    }
    // Walks the real list instead of the table, since the table cannot show which challenge it
    // lacks.
    for (const teaching::Challenge& c : teaching::challenges()) {
        EXPECT_TRUE(solved.count(c.id)) << c.id << " has no passing solution in the table";
        EXPECT_TRUE(missed.count(c.id)) << c.id << " has no near miss in the table";
    }
}

TEST(Challenges, TheRecordOfTheRunAloneDecidesNotTheFile) {
    // The text file's content moves no item: the same verdicts on another.
    const std::filesystem::path dir = scratch::freshDir("challenges-text");
    const std::string other = (dir / "other.txt").string();
    // The stream is a temporary, closed at the end of this statement, so the text is on disk
    // before the first replay opens it.
    std::ofstream(other) << "Short.\n";
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        teaching::Solution s{c.challenge, c.seed, c.keys, c.draws};
        // The header's position changes too, from a to b. Only the pass flag is compared here; the
        // reasons were already checked by the test above.
        EXPECT_EQ(sim::replay(*challengeOf(c.challenge), s, {"b", other}).passed, c.passes);
    }
}

// Gets the verdict on the counts alone, with seed 1 and no run. The result is dereferenced, so at
// least one of the two counts must exceed the challenge's limit; with both inside it there would
// be no verdict to return.
teaching::Verdict over(const char* challenge, std::size_t choices, std::size_t keys) {
    return *teaching::overBudget(*teaching::findChallenge(challenge), 1, choices, keys);
}

// Every count of a budget's reason stands with its noun in the form its number needs.
TEST(Challenges, TheBudgetsReasonsCountTheirNounsInBothLanguages) {
    // The counts are picked for the Russian forms: 1, 21 and 31 take the singular, 2 and 22 the
    // second form, 5 and also 11 the third, although 11 ends in 1. English has the singular for 1
    // alone, hence "21 keys". The budget's own number inflects by the same rule: 1 выбор, 3
    // выбора, 13 выборов.
    const struct {
        teaching::Verdict verdict;
        const char* ru;
        const char* en;
    } cases[] = {
        {over("fill-buffer-1", 0, 1), "1 клавиша, а бюджет — 0 клавиш", "1 key, over the budget of 0"},
        {over("fill-buffer-1", 0, 2), "2 клавиши, а бюджет — 0 клавиш", "2 keys, over the budget of 0"},
        {over("fill-buffer-1", 0, 5), "5 клавиш, а бюджет — 0 клавиш", "5 keys, over the budget of 0"},
        {over("fill-buffer-1", 0, 11), "11 клавиш, а бюджет — 0 клавиш", "11 keys, over the budget of 0"},
        {over("fill-buffer-1", 0, 21), "21 клавиша, а бюджет — 0 клавиш", "21 keys, over the budget of 0"},
        {over("drain-held", 0, 5), "5 клавиш, а бюджет — 2 клавиши", "5 keys, over the budget of 2"},
        {over("empty-turn", 0, 31), "31 клавиша, а бюджет — 30 клавиш", "31 keys, over the budget of 30"},
        {over("empty-turn", 5, 0), "5 выборов, а бюджет — 1 выбор", "5 choices, over the budget of 1"},
        {over("empty-turn", 11, 0), "11 выборов, а бюджет — 1 выбор", "11 choices, over the budget of 1"},
        {over("fill-buffer-1", 21, 0), "21 выбор, а бюджет — 13 выборов", "21 choices, over the budget of 13"},
        {over("drain-held", 22, 0), "22 выбора, а бюджет — 3 выбора", "22 choices, over the budget of 3"},
    };
    for (const auto& c : cases) {
        // Whole strings are compared, so a stray word or a second reason would show, which the
        // substring search over kCases lets through.
        EXPECT_EQ(c.verdict.why[teaching::kRu], c.ru);
        EXPECT_EQ(c.verdict.why[teaching::kEn], c.en);
    }
    // The workers by their names: the index of a draw, then the name.
    const teaching::Verdict refused = teaching::refusedChoice(5, 0);
    EXPECT_EQ(refused.why[teaching::kRu],
              "выбор 5 (0, поток «Производитель 1») невозможен при завершении: оно выбирает между потребителями, 1 или 3");
    EXPECT_EQ(refused.why[teaching::kEn], "choice 5 (0, producer 1) cannot be taken in the drain, which takes 1 or 3");
}

// First a text that must be taken, then texts that must be refused, each wrong in one respect that
// its expected message names.
TEST(Challenges, TheFileReaderTakesExactlyOneShape) {
    // Members in an unusual order, with a space before the object and a newline after it: neither
    // the order nor outer whitespace matters.
    const teaching::Solution s = teaching::parseSolution(
        " {\"version\": 1, \"draws\": [0, 3], \"keys\": [\"5:Esc\"], \"seed\": 18446744073709551615,"
        " \"challenge\": \"fill-buffer-1\"}\n");
    EXPECT_EQ(s.challenge, "fill-buffer-1");
    // The largest 64-bit unsigned value, 2^64 - 1. A reader that went through a signed integer or
    // a double would not return it exactly.
    EXPECT_EQ(s.seed, 18446744073709551615u);
    EXPECT_EQ(s.keys, std::vector<std::string>{"5:Esc"});
    // Both ends of the range a draw may have; 4 is among the refused texts below.
    EXPECT_EQ(s.draws, (std::vector<std::uint8_t>{0, 3}));

    // Complete but for "version", so the rows built on it can add their own ending. The row that
    // closes the object and appends x still expects "something follows", so text after the object
    // is reported ahead of the missing member.
    const std::string good = R"("challenge":"fill-buffer-1","seed":1,"keys":[],"draws":[0])";
    const struct {
        std::string text;
        // Part of the message. It shows that the text was refused for its own defect, not for
        // another one met earlier.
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
    for (const auto& r : refused) {
        SCOPED_TRACE(r.text);
        try {
            teaching::parseSolution(r.text);
            // Reached only if parseSolution returned, that is, took a text it must refuse. An
            // exception of another type is not caught here and fails the test as well.
            ADD_FAILURE() << "taken";
        } catch (const teaching::NotASolution& e) {
            EXPECT_NE(e.message.find(r.message), std::string::npos) << e.message;
        }
    }
}

// zolt-sim as its user runs it.
simtest::SimRun sim(const std::vector<std::string>& args) { return simtest::runSim(ZOLT_SIM_BINARY, args); }

// The three exit statuses: 0 for a pass, 1 for a solution that was judged and failed, 2 when
// nothing could be judged. The second part checks that command lines which mix in other settings
// also end with 2.
TEST(Challenges, VerifysStatusesPassFailAndNotASolution) {
    const std::filesystem::path dir = scratch::freshDir("challenges-verify");
    // Writes a file and returns its path, so a table row can create its own input. The temporary
    // stream closes before the return, and zolt-sim later finds the full text.
    const auto write = [&](const std::string& name, const std::string& text) {
        const std::string path = (dir / name).string();
        std::ofstream(path) << text;
        return path;
    };
    // Enough turns of producer 1 to fill buffer 1. The row that changes the last draw to producer
    // 2 still lasts 130 s, but buffer 1 stops at 12.
    const std::string thirteen = "[0,0,0,0,0,0,0,0,0,0,0,0,0]";
    const struct {
        const char* what;
        std::string file;
        int status;
        // Compared whole for statuses 0 and 1 but as a part for 2, where the message may also hold
        // the scratch path. In the row that is not UTF-8 the bad byte follows 27 good ones, from
        // the brace to the end of fill-buffer-1, so the message counts bytes from 1.
        const char* out;  // on standard output for 0 and 1, on standard error for 2
    } cases[] = {
        {"passes", write("pass.json", R"({"challenge":"fill-buffer-1","seed":3,"keys":[],"draws":)" + thirteen +
                                           R"(,"version":1})"),
         0, "pass: fill-buffer-1\neventually buffer1 == 13: first held at 120.0 s\n"},
        {"one draw changed", write("miss.json", R"({"challenge":"fill-buffer-1","seed":3,"keys":[],"draws":)"
                                                R"([0,0,0,0,0,0,0,0,0,0,0,0,2],"version":1})"),
         1, "fail: fill-buffer-1\neventually buffer1 == 13: never held up to 130.0 s (buffer1 was from 1 to 12)\n"},
        {"over the budget", write("keys.json", R"({"challenge":"fill-buffer-1","seed":3,"keys":["1:P"],"draws":)" +
                                                   thirteen + R"(,"version":1})"),
         1, "fail: fill-buffer-1\n1 key, over the budget of 0\n"},
        {"bad JSON", write("bad.json", "{"), 2, "not a solution: bad JSON"},
        {"not an object", write("text.json", "nope"), 2, "text.json: not a solution: the file must hold one JSON object\n"},
        {"not UTF-8", write("latin1.json", "{\"challenge\":\"fill-buffer-1\xff\",\"seed\":3}"), 2,
         "a string that is not UTF-8, at byte 28"},
        {"unknown challenge", write("unknown.json", R"({"challenge":"x","seed":1,"keys":[],"draws":[],"version":1})"),
         2, "unknown challenge 'x'"},
        {"a key zolt-sim refuses", write("key.json", R"({"challenge":"drain-held","seed":1,"keys":["1:Nope"],)"
                                                     R"("draws":[],"version":1})"),
         2, "a key of the solution: unknown key name 'Nope'"},
        {"no such file", (dir / "missing.json").string(), 2, "cannot read"},
        // Nothing writes to the FIFO: refused at once, not waited on.
        {"a FIFO", (dir / "fifo").string(), 2, "fifo' is not a regular file\n"},
        {"a folder", dir.string(), 2, "' is a folder\n"},
    };
    // The table above holds only the path; the FIFO has to exist before the loop reaches its row,
    // or that row would test a missing file.
    ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const simtest::SimRun r = sim({"--verify", c.file, "a", kSample});
        EXPECT_EQ(r.status, c.status) << r.out << r.err;
        // Verdicts go to standard output and errors to standard error, with the other stream left
        // empty, so a script can read either without sorting lines.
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
        // pass.json is the valid file from the table above, so the refusals come from the command
        // line: an option beside --verify, a missing program command line, and arguments after
        // --challenges.
        const simtest::SimRun r = sim(line);
        EXPECT_EQ(r.status, 2) << r.out;
        EXPECT_NE(r.err.find("(see zolt-sim --help)"), std::string::npos) << r.err;
    }
}

// Creates the file, or replaces one of that name, and hands back its path ready for a command
// line. The folder must exist already.
std::string writeFile(const std::filesystem::path& dir, const std::string& name, const std::string& text) {
    const std::string path = (dir / name).string();
    std::ofstream(path) << text;
    return path;
}

// Thirteen turns of producer 1 with no keys, exactly the budget of fill-buffer-1. The tests below
// that use it can put any refusal down to the command line or the start-up.
const std::string kPassing = R"({"challenge":"fill-buffer-1","seed":3,"keys":[],"draws":[0,0,0,0,0,0,0,0,0,0,0,0,0],)"
                             R"("version":1})";

// A run that cannot start judges nothing: not even a budget the file overruns.
TEST(Challenges, VerifyOnARunThatCannotStartIsOneLineAndStatus2) {
    const std::filesystem::path dir = scratch::freshDir("challenges-not-started");
    const std::string pass = writeFile(dir, "pass.json", kPassing);
    // One key where none is allowed. With a program that starts, this file would give status 1 and
    // a budget reason; the loop below expects the same status 2 as for the good file.
    const std::string over = writeFile(dir, "over.json", R"({"challenge":"fill-buffer-1","seed":3,"keys":["1:P"],)"
                                                         R"("draws":[0],"version":1})");
    // Never created, so opening it must fail.
    const std::string missing = (dir / "missing.txt").string();
    const std::string usage = "Ошибка! Правильный формат командной строки";
    const struct {
        const char* what;
        std::vector<std::string> args;
        // Expected in Russian under both values of --lang: the option translates the verdict's
        // reason, not what the replayed program prints.
        std::string said;  // the program's own start-up message
    } cases[] = {
        {"a missing text file", {"a", missing}, "Ошибка при открытии файла " + missing},
        {"a folder for a text file", {"b", dir.string()}, "Ошибка при открытии файла " + dir.string()},
        {"a bad position", {"c", kSample}, "Неправильное положение заголовка!"},
        {"a position of two letters", {"ab", kSample}, "Неправильное положение заголовка!"},
        {"the text file alone", {kSample}, usage},
        {"an argument too many", {"a", kSample, "x"}, usage},
    };
    // Six command lines, two files and two languages make 24 runs. The outcome must depend on the
    // command line alone.
    for (const auto& c : cases)
        for (const std::string& file : {pass, over})
            for (const char* lang : {"ru", "en"}) {
                SCOPED_TRACE(std::string(c.what) + ", " + file + ", " + lang);
                // The "--" ends zolt-sim's own options; what follows goes to the program
                // unchanged, even when it is wrong.
                std::vector<std::string> line = {"--lang", lang, "--verify", file, "--"};
                line.insert(line.end(), c.args.begin(), c.args.end());
                const simtest::SimRun r = sim(line);
                EXPECT_EQ(r.status, 2) << r.out << r.err;
                EXPECT_EQ(r.out, "");
                // rfind with position 0 can match only at the start, so this tests a prefix
                // without searching the rest.
                EXPECT_EQ(r.err.rfind("zolt-sim: the program did not start with '", 0), 0u) << r.err;
                // The quote and colon close the command line echoed in the message, so the
                // program's words must come right after it and not merely somewhere in the text.
                EXPECT_NE(r.err.find("': " + c.said), std::string::npos) << r.err;
                // The first newline must be the last character: one line, and a finished one. On
                // an empty text both sides would be npos and agree, which the prefix check above
                // rules out.
                EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << r.err;
            }
}

// Covers the default, the place of --lang on the line, its repetition and its refusals.
TEST(Challenges, VerifyGivesTheReasonInTheLanguageAsked) {
    const std::filesystem::path dir = scratch::freshDir("challenges-lang");
    const std::string pass = writeFile(dir, "pass.json", kPassing);
    // The result word, the challenge's id and the goal's condition are the same in both texts;
    // only the words after the colon are translated. A script that looks for "pass:" works in
    // either language.
    const std::string en = "pass: fill-buffer-1\neventually buffer1 == 13: first held at 120.0 s\n";
    const std::string ru = "pass: fill-buffer-1\neventually buffer1 == 13: впервые выполнено в момент 120.0 с\n";
    // Without --lang the reason is English. The option may stand before or after --verify, and of
    // two the last wins, so en followed by ru gives Russian. Values are matched with their case,
    // so RU is refused, and --lang without --verify is refused even beside --challenges.
    const struct {
        std::vector<std::string> line;
        int status;
        std::string said;  // all of standard output for 0, part of standard error for 2
    } cases[] = {
        {{"--verify", pass, "a", kSample}, 0, en},
        {{"--lang", "en", "--verify", pass, "a", kSample}, 0, en},
        {{"--lang", "ru", "--verify", pass, "a", kSample}, 0, ru},
        {{"--verify", pass, "--lang", "ru", "--", "a", kSample}, 0, ru},
        {{"--lang", "en", "--lang", "ru", "--verify", pass, "a", kSample}, 0, ru},
        {{"--lang", "de", "--verify", pass, "a", kSample}, 2, "bad language for --lang: 'de': --lang takes ru or en"},
        {{"--lang", "RU", "--verify", pass, "a", kSample}, 2, "bad language for --lang: 'RU'"},
        {{"--lang", "ru", "a", kSample}, 2, "--lang goes with --verify"},
        {{"--lang", "ru", "--challenges"}, 2, "--lang goes with --verify"},
        {{"--lang", "ru", "--seed", "3", "--verify", pass, "a", kSample}, 2, "--verify takes no other option but --lang"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.line));
        const simtest::SimRun r = sim(c.line);
        EXPECT_EQ(r.status, c.status) << r.out << r.err;
        if (c.status == 0) {
            EXPECT_EQ(r.out, c.said);
            EXPECT_EQ(r.err, "");
        } else {
            EXPECT_EQ(r.out, "");
            EXPECT_NE(r.err.find(c.said), std::string::npos) << r.err;
            // Keeps a refusal to one line. The check above has already found the expected text, so
            // the string is not empty here.
            EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << r.err;
        }
    }
}

// A goal that names its budget names the file's: a budget changed in the
// limits alone would tell the student another one.
TEST(Challenges, AGoalsBudgetIsTheLimits) {
    // Reads a budget out of a goal's prose: the first number standing directly before the noun,
    // else 0 if the phrase for none occurs, else -1, which matches no budget and so fails a goal
    // that says nothing about it. For example, "13 choices" gives 13 and "without keys" gives 0.
    const auto count = [](const std::string& text, const char* noun, const char* none) -> long {
        // Holds positions inside the text, not copies, so the number is converted before the
        // function returns.
        std::smatch m;
        if (std::regex_search(text, m, std::regex(std::string("(\\d+) ") + noun))) return std::stol(m[1]);
        return text.find(none) != std::string::npos ? 0 : -1;
    };
    for (const teaching::Challenge& c : teaching::challenges()) {
        SCOPED_TRACE(c.id);
        // The noun is given as a stem so that one pattern fits its forms: "choice" also finds
        // "choices", and "клавиш" below finds "клавиша" and "клавиши".
        EXPECT_EQ(count(c.goal[teaching::kEn], "choice", "without choices"), static_cast<long>(c.limits.maxChoices));
        EXPECT_EQ(count(c.goal[teaching::kEn], "key", "without keys"), static_cast<long>(c.limits.maxKeys));
        EXPECT_EQ(count(c.goal[teaching::kRu], "выбор", "без выборов"), static_cast<long>(c.limits.maxChoices));
        EXPECT_EQ(count(c.goal[teaching::kRu], "клавиш", "без клавиш"), static_cast<long>(c.limits.maxKeys));
    }
}

// Rebuilds the whole listing from the library's own list and compares it byte for byte, so order,
// tabs and line ends are fixed and a heading or an extra line would fail.
TEST(Challenges, TheListNamesEveryChallengeWithBothGoals) {
    const simtest::SimRun r = sim({"--challenges"});
    EXPECT_EQ(r.status, 0);
    std::string expected;
    for (const teaching::Challenge& c : teaching::challenges()) {
        // One line per challenge: id, Russian goal, English goal, separated by tabs. A tab or a
        // newline inside a goal would break this format for whoever splits it.
        expected += std::string(c.id) + "\t" + c.goal[teaching::kRu] + "\t" + c.goal[teaching::kEn] + "\n";
        // An empty goal would appear on both sides of the comparison below and pass unnoticed, so
        // it is checked by itself.
        EXPECT_NE(std::string(c.goal[teaching::kRu]), "");
        EXPECT_NE(std::string(c.goal[teaching::kEn]), "");
    }
    EXPECT_EQ(r.out, expected);
    // Guards against an empty or shortened list, for which the comparison above would still hold.
    EXPECT_GE(teaching::challenges().size(), 5u);
}

}  // namespace
