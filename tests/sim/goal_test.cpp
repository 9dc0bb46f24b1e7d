// The goal language: formulas judged on real runs and on records made up
// for a point of their meaning, a challenge file's every kind of fault at its
// line and column, and zolt-sim --challenge as a teacher runs it.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "scratch_files.h"
#include "machines/sim/replay.h"
#include "support/run_sim.h"
#include "teaching/challenges.h"
#include "teaching/goal.h"

namespace {

using record::Activity;
using record::kSecond;

const std::string kSample = ZOLT_SAMPLES_DIR "/threads.txt";

// A challenge file around a formula, with room for any solution below.
std::string file(const std::string& when, const std::string& id = "t", const std::string& extra = "") {
    // The whole file is one line, which a test below relies on for a column number. The formula
    // goes in as it stands, so quotes in it must already be escaped, and extra must end with its
    // own comma.
    return R"({"id": ")" + id + R"(", "goal": {"ru": "Цель", "en": "Goal"}, "seed": "any",)" + extra +
           R"( "limits": {"choices": 40, "keys": 40, "seconds": 600}, "when": ")" + when + "\"}";
}

// Draws choose the worker of each turn: 0 is producer 1, 1 consumer 1, 2 producer 2 and 3 consumer
// 2. times(13, 0) is thirteen turns of producer 1 in a row.
std::vector<std::uint8_t> times(int n, std::uint8_t w) { return std::vector<std::uint8_t>(static_cast<std::size_t>(n), w); }
// Taking the first operand by value gives a copy to append to. Argument-dependent lookup would
// search only std for vectors, so the operator has to be visible in the scope of the tests that
// use it.
std::vector<std::uint8_t> operator+(std::vector<std::uint8_t> a, const std::vector<std::uint8_t>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Every turn takes 10 s and moves its item at its start; seed 1 unless said.
TEST(Goal, FormulasOnRealRuns) {
    // The presses run from 1.0 to 9.7 s, all inside the first turn. They bring the quantum of
    // producer 1 from 30 to 0 before a second turn begins at 10 s, so with draws 2, 0 that turn
    // times out at 20 s.
    const std::vector<std::string> thirtyOnes = [] {
        std::vector<std::string> k;
        for (int i = 0; i < 30; ++i) k.push_back(std::to_string(1 + 0.3 * i) + ":1");
        return k;
    }();
    // Turn n starts at 10 * (n - 1) s, which gives the times below. Thirteen turns of producer 1
    // fill buffer 1 at 120 s, and thirteen more of producer 2 fill buffer 2 at 250 s. With
    // fourteen turns of producer 2 the last finds its buffer full at 130 s, so "waiting for 20 s"
    // holds at 150 s. The end of the window is the end of the last drawn turn: three draws end it
    // at 30 s.
    const struct {
        // Two rows differ in how time is looked at. "t >= 29.5" is first seen at 30.0 s, when the
        // third turn ends, while "for 29.5 s" comes true at 29.5 s, between events, because the
        // length of a stretch is worked out.
        const char* when;
        std::vector<std::string> keys;
        // There must be enough draws to carry the run past the moment the row expects, and no more
        // than the 40 choices that file() allows.
        std::vector<std::uint8_t> draws;
        bool passes;
        const char* why;  // the whole English verdict
    } cases[] = {
        // The four of the language's examples.
        {"eventually buffer1 == 13", {}, times(13, 0), true, "eventually buffer1 == 13: first held at 120.0 s"},
        {"eventually (buffer1 == 13 and buffer2 == 13)", {}, times(13, 0) + times(13, 2), true,
         "eventually (buffer1 == 13 and buffer2 == 13): first held at 250.0 s"},
        {"eventually (waiting(producer1) for 20 s or waiting(producer2) for 20 s)", {}, times(14, 2) + times(2, 0),
         true, "eventually (waiting(producer1) for 20 s or waiting(producer2) for 20 s): first held at 150.0 s"},
        {"eventually ((buffer2 > 0 and not in_turn(consumer2)) for 60 s)", {}, {2, 0, 0, 0, 0, 0}, true,
         "eventually (buffer2 > 0 and not in_turn(consumer2)) for 60 s: first held at 60.0 s"},
        // Values: turns begun, items moved, the quantum, the time.
        {"eventually (turns(producer1) == 3 and items(producer1) == 3 and turns(consumer1) == 0)", {}, {0, 0, 0}, true,
         "first held at 20.0 s"},
        {"eventually items(consumer1) == 2", {}, {0, 0, 1, 1, 1}, true, "first held at 30.0 s"},
        // A waiting consumer's turn moves nothing: three turns begun, two items.
        {"eventually (turns(consumer1) == 3 and items(consumer1) == 2)", {}, {0, 0, 1, 1, 1}, true,
         "first held at 40.0 s"},
        {"always quantum(producer1) == 30", {}, {0, 0}, true, "always quantum(producer1) == 30: held at every moment up to 20.0 s"},
        {"always quantum(producer1) >= 1", thirtyOnes, {2, 0}, false, "always quantum(producer1) >= 1: failed at 9.7 s"},
        {"eventually t >= 29.5", {}, {0, 0, 0}, true, "first held at 30.0 s"},
        // A decimal number of seconds; a stretch still going at the window's end.
        {"eventually (active(producer2) for 29.5 s)", {}, {0, 0, 0}, true, "first held at 29.5 s"},
        {"active(producer2) for 30 s", {}, {0, 0, 0}, true, "active(producer2) for 30 s: held at the end, at 30.0 s"},
        {"active(producer2) for 30.5 s", {}, {0, 0, 0}, false,
         "did not hold at the end, at 30.0 s (the longest stretch of active(producer2) was 30.0 s, from 0.0 s)"},
        // The state the program holds, in and out of the turn.
        {"eventually (stopped(consumer2) and in_turn(consumer2))", {"12:L"}, {2, 3, 0}, true, "first held at 12.0 s"},
        {"eventually (draining and stopped(producer1) and active(consumer1))", {"5:Esc"}, {0}, true,
         "first held at 10.0 s"},
        {"eventually ended", {"5:Esc"}, {0, 1, 1}, true, "eventually ended: first held at 20.0 s"},
        {"not eventually draining", {}, {0, 0}, true, "not eventually draining: held at the end, at 20.0 s"},
        {"eventually timed_out(producer1)", thirtyOnes, {2, 0}, true, "first held at 20.0 s"},
        {"eventually timed_out(producer2)", thirtyOnes, {2, 0}, false,
         "eventually timed_out(producer2): never held up to 20.0 s"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.when);
        // The result is dereferenced without a check, so the formula of a new row has to be one
        // that parses.
        const teaching::Challenge challenge = *teaching::readChallenge(file(c.when)).challenge;
        // The solution holds the challenge's id, the seed, the keys and the draws; the last
        // argument is the command line of the simulated program.
        const teaching::Verdict v = sim::replay(challenge, {"t", 1, c.keys, c.draws}, {"a", kSample});
        EXPECT_EQ(v.passed, c.passes) << v.why[teaching::kEn];
        // The text is searched for, not compared whole, so a row may give just the part after the
        // formula. The verdict prints the formula in its own form: the outer brackets around a
        // "for" after eventually are dropped.
        EXPECT_NE(v.why[teaching::kEn].find(c.why), std::string::npos) << v.why[teaching::kEn];
    }
}

// A made-up record: the events given, then the window's end at 100 s.
teaching::Verdict on(const char* when, const std::function<void(teaching::Judge&)>& record, bool finish = true) {
    // The judge is fed directly, with no simulator, so events can be put at exact nanoseconds and
    // in orders that a real run would hardly give.
    const auto judge = teaching::goal::judge(teaching::goal::parse(when).formula, nullptr);
    record(*judge);
    // Without finish the verdict is asked for in the middle of the window, so a pass can come only
    // from a formula that no later event can undo.
    if (finish) judge->finish(100 * kSecond);
    return judge->verdict();
}

// Leaves one stretch of waiting from the first time to the second. The times are in record units,
// so callers multiply seconds by kSecond.
void waits(teaching::Judge& j, record::Time from, record::Time to) {
    j.label(zolt::kTextProducer, record::Label::waiting, from);
    j.label(zolt::kTextProducer, record::Label::active, to);
}

// Buffer 1's counts at their seconds.
std::function<void(teaching::Judge&)> buffer1(std::vector<std::pair<int, int>> counts) {
    // The list is copied into the lambda because the returned function is called after this
    // parameter is gone.
    return [counts](teaching::Judge& j) {
        // The pair is the count first and the second after it: {3, 7} means three items from 7 s
        // on.
        for (const auto& [n, at] : counts) j.buffer(1, static_cast<std::uint16_t>(n), at * kSecond);
    };
}

TEST(Goal, TheMeaningAtTheEdges) {
    // Stretches are closed at both ends: waiting from 10 to 30 s is just enough for 20 s and holds
    // at 30 s, when the label has already changed. One nanosecond less fails, though the message
    // still rounds it to 20.0 s.
    const struct {
        const char* what;
        const char* when;
        std::function<void(teaching::Judge&)> record;
        // The first flag says whether the window is closed, the second what the verdict must be.
        // The rows left open show when a pass may be given early: "eventually" may once it has
        // held, "always" and a plain comparison may not, as a later event could break them.
        bool finish, passes;
        const char* why;
    } cases[] = {
        {"a stretch of exactly N seconds holds, at its last moment", "eventually (waiting(producer1) for 20 s)",
         [](teaching::Judge& j) { waits(j, 10 * kSecond, 30 * kSecond); }, true, true, "first held at 30.0 s"},
        {"a nanosecond short does not", "eventually (waiting(producer1) for 20 s)",
         [](teaching::Judge& j) { waits(j, 10 * kSecond, 30 * kSecond - 1); }, true, false,
         "the longest stretch of waiting(producer1) was 20.0 s, from 10.0 s"},
        {"a break within one moment is no break", "eventually (waiting(producer1) for 20 s)",
         [](teaching::Judge& j) {
             // The label turns active and back to waiting at 20 s, within one moment. Only the
             // last state of a moment counts, so the stretch runs on from 10 s and reaches 20 s at
             // 30.0 s; a restart would give 40.0 s.
             waits(j, 10 * kSecond, 20 * kSecond);
             j.label(zolt::kTextProducer, record::Label::waiting, 20 * kSecond);
             j.label(zolt::kTextProducer, record::Label::active, 40 * kSecond);
         },
         true, true, "first held at 30.0 s"},
        {"a stretch comes true between events", "eventually (waiting(producer1) for 5 s)",
         [](teaching::Judge& j) { waits(j, 10 * kSecond, 40 * kSecond); }, true, true, "first held at 15.0 s"},
        {"a state between two events of one moment is not a moment", "eventually buffer1 == 2",
         buffer1({{2, 5}, {1, 5}}),
         true, false, "buffer1 was from 0 to 1"},
        {"always fails at the first moment that breaks it", "always buffer1 < 3",
         buffer1({{3, 7}, {0, 8}}),
         true, false, "always buffer1 < 3: failed at 7.0 s (buffer1 was from 0 to 3)"},
        {"a pass that nothing can undo is given before the end", "eventually buffer1 == 1",
         buffer1({{1, 7}, {0, 8}}),
         false, true, "first held at 7.0 s"},
        {"always is no pass before the end", "always buffer1 < 3", buffer1({{1, 7}}),
         false, false, ""},
        {"nor is a formula read at the end", "buffer1 == 1",
         buffer1({{1, 7}, {2, 8}}),
         false, false, ""},
        {"an event is true at its moment only", "eventually (timed_out(consumer2) and buffer2 == 1)",
         [](teaching::Judge& j) {
             // The timeout belongs to the turn's end at 5 s and is true at that moment alone. The
             // buffer becomes 1 at 6 s, so the two are never true together.
             j.turn({zolt::kSquareConsumer, 0, 5 * kSecond, true, record::Outcome::timeOut, 0});
             j.buffer(2, 1, 6 * kSecond);
         },
         true, false, "never held up to 100.0 s"},
        {"or of a settled pass and anything", "eventually buffer1 == 1 or always buffer2 == 9",
         buffer1({{1, 7}, {0, 8}}),
         false, true, "held at the end, at 7.0 s"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A new judge is made for each row, so no stretch or count carries over from the row
        // before.
        const teaching::Verdict v = on(c.when, c.record, c.finish);
        EXPECT_EQ(v.passed, c.passes) << v.why[teaching::kEn];
        EXPECT_NE(v.why[teaching::kEn].find(c.why), std::string::npos) << v.why[teaching::kEn];
    }
}

TEST(Goal, AKeyTheChallengeDoesNotAllowFailsIt) {
    // The list of allowed keys is an extra member and brings its trailing comma, as file() needs.
    const teaching::Challenge c = *teaching::readChallenge(file("eventually ended", "k", R"( "keys": ["L", "Esc"],)")).challenge;
    // Esc would make the formula hold, so the failure can come only from P at 3 s.
    const teaching::Verdict refused = sim::replay(c, {"k", 1, {"3:P", "5:Esc"}, {0, 1, 1}}, {"a", kSample});
    EXPECT_FALSE(refused.passed);
    EXPECT_EQ(refused.why[teaching::kEn], "key P at 3.0 s: the challenge allows only L, Esc");
    EXPECT_EQ(refused.why[teaching::kRu], "клавиша P в момент 3.0 с: задача разрешает только L, Esc");
    // The same run with L in place of P passes: L is on the list, and a key that is allowed does
    // no harm by being pressed.
    EXPECT_TRUE(sim::replay(c, {"k", 1, {"3:L", "5:Esc"}, {0, 1, 1}}, {"a", kSample}).passed);
}

// A challenge that fixes a variant is judged on it: with a short pause and a
// long quantum producer 1 fills buffer 1 in its first turn; the program as
// written moves one item a turn.
TEST(Goal, AChallengesVariantIsThePlayedRun) {
    // At the rate the explanations give, 30 ticks to about 1.6 s, a quantum of 70 ticks lasts well
    // over 3 s. Thirteen items with pauses of 100 ms need about 1.3 s, so one turn has room to
    // fill the buffer.
    const std::string variant = R"( "variant": {"pause": 100, "quanta": [70, 1, 1, 1], "policy": "round-robin"},)";
    const teaching::Challenge fixed = *teaching::readChallenge(file("eventually buffer1 == 13", "v", variant)).challenge;
    EXPECT_EQ(fixed.constants.pauseMs, 100);
    // The extra parentheses keep the commas inside the braces from being taken as separators of
    // the macro's arguments.
    EXPECT_EQ(fixed.constants.quanta, (std::array<std::uint8_t, 4>{70, 1, 1, 1}));
    EXPECT_EQ(fixed.constants.policy, zolt::Policy::roundRobin);
    // A single draw gives a single turn, so reaching 13 shows that the constants of the challenge
    // were used in the replay.
    const teaching::Verdict v = sim::replay(fixed, {"v", 1, {}, {0}}, {"a", kSample});
    EXPECT_TRUE(v.passed) << v.why[teaching::kEn];
    // Without a variant member the constants are the program's own. The same solution then fails,
    // as its one turn moves one item.
    const teaching::Challenge plain = *teaching::readChallenge(file("eventually buffer1 == 13", "v")).challenge;
    EXPECT_EQ(plain.constants, zolt::kAsWritten);
    EXPECT_FALSE(sim::replay(plain, {"v", 1, {}, {0}}, {"a", kSample}).passed);
}

TEST(Goal, APerStudentChallengeTakesEachStudentsOwnSeed) {
    const std::uint64_t ann = 15061929875405077383u;  // FNV-1a 64 of "mine\nAnn"
    EXPECT_EQ(teaching::studentSeed("mine", "Ann"), ann);
    EXPECT_NE(teaching::studentSeed("mine", "Bob"), ann);
    // The seed is made from the id, a newline and the name, so moving a character from one to the
    // other changes it: the texts here are mine2, newline, Ann against mine, newline, 2, newline,
    // Ann.
    EXPECT_NE(teaching::studentSeed("mine2", "Ann"), teaching::studentSeed("mine", "2\nAnn"));
    std::string text = file("eventually buffer1 == 2", "mine");
    // Five characters are replaced because the quotes around any belong to the match. The search
    // must succeed, as replace throws on npos.
    text.replace(text.find("\"any\""), 5, "\"per-student\"");
    const teaching::Challenge c = *teaching::readChallenge(text).challenge;
    EXPECT_TRUE(c.perStudent);
    // All rows carry Ann's seed and the same draws and differ only in the name. The name must
    // therefore decide the verdict, even for a run that would meet the goal.
    const struct {
        const char* student;
        std::uint64_t seed;
        bool passes;
        const char* why;
    } cases[] = {
        {"Ann", ann, true, "first held at 10.0 s"},
        // A file copied from Ann's with another name on it.
        {"Bob", ann, false,
         "the challenge is played with each student's own seed: Bob's is 15832367568703601807, the solution has "
         "15061929875405077383"},
        {"", ann, false, "the challenge is played with each student's own seed, and the solution names no student"},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.student);
        // Two turns of producer 1 put the second item in at 10 s, which is when the passing row
        // expects the goal to hold.
        teaching::Solution s{"mine", k.seed, {}, {0, 0}};
        s.student = k.student;
        const teaching::Verdict v = sim::replay(c, s, {"a", kSample});
        EXPECT_EQ(v.passed, k.passes) << v.why[teaching::kEn];
        EXPECT_NE(v.why[teaching::kEn].find(k.why), std::string::npos) << v.why[teaching::kEn];
    }
    // Ties the number written out in the expected message to the function, so a change in how
    // seeds are made shows up here too.
    EXPECT_EQ(teaching::studentSeed("mine", "Bob"), 15832367568703601807u);

    // The name in a solution file: a string of 1 to 100 characters, no control characters.
    const std::string rest = R"("challenge":"fill-buffer-1","seed":1,"keys":[],"draws":[],"version":1)";
    // The solution names a built-in challenge because parseSolution refuses an id it does not
    // know.
    EXPECT_EQ(teaching::parseSolution("{" + rest + R"(,"student":"Анна Ш."})").student, "Анна Ш.");
    EXPECT_EQ(teaching::parseSolution("{" + rest + "}").student, "");
    // The values are JSON text put in as they stand. In the raw string the backslash and t stay an
    // escape, so the name holds a tab only after JSON has read it. The last value is one character
    // over the limit of 100.
    for (const std::string& bad : std::vector<std::string>{R"("")", "1", R"("a\tb")", "\"" + std::string(101, 'x') + "\""}) {
        SCOPED_TRACE(bad);
        try {
            teaching::parseSolution("{" + rest + ",\"student\":" + bad + "}");
            // Reached only when the bad name was accepted. An exception of another type is not
            // caught here and fails the test by itself.
            ADD_FAILURE() << "taken";
        } catch (const teaching::NotASolution& e) {
            EXPECT_NE(e.message.find("\"student\" must be"), std::string::npos) << e.message;
        }
    }
    // The longest name still accepted, a partner to the refused one of 101.
    EXPECT_EQ(teaching::parseSolution("{" + rest + ",\"student\":\"" + std::string(100, 'x') + "\"}").student.size(), 100u);
}

// One file per kind of fault, each told at its line and column.
TEST(Goal, EveryFaultOfAFileIsOneLineAtItsPlace) {
    const std::string head = "{\n  \"id\": \"t\",\n  \"goal\": {\"ru\": \"Цель\", \"en\": \"Goal\"},\n  \"seed\": \"any\",\n"
                             "  \"limits\": {\"choices\": 4, \"keys\": 0, \"seconds\": 60},\n";
    // The formula starts in column 12, after two blanks, the member's name, a colon, a blank and a
    // quote. A fault at offset n of the formula is therefore at column 12 + n: in "eventually
    // bufer1 == 13" the bad name is at offset 11, column 23.
    const auto when = [&](const std::string& formula) { return head + "  \"when\": \"" + formula + "\"\n}\n"; };
    // Columns count characters of the file, not bytes and not the decoded formula. Each Cyrillic
    // letter is one column, while the escape for the first letter of ended takes six, so in the
    // last row the stray quote is at column 26; counted in the decoded text it would be at 21.
    const struct {
        const char* what;
        std::string text;
        const char* message;
    } cases[] = {
        {"not JSON", "{\n  \"id\": \"t\"\n  \"goal\": 1}",
         "line 3, column 8: bad JSON: syntax error while parsing object - unexpected string literal; expected '}'"},
        {"not UTF-8", "{\"id\": \"t\xff\"}", "line 1, column 10: bad JSON: syntax error while parsing value - invalid string: ill-formed UTF-8 byte"},
        {"not an object", "[1]", "line 1, column 1: expected one JSON object"},
        {"a member twice", "{\"id\": \"a\",\n \"id\": \"b\"}", "line 2, column 2: member 'id' appears twice"},
        {"an unknown member", head + "  \"wen\": \"ended\"\n}", "line 6, column 3: unknown member 'wen'; expected \"id\", \"goal\""},
        {"a member missing", head + "  \"keys\": []\n}", "line 1, column 1: member \"when\" is missing"},
        {"a bad id", std::string(when("ended")).replace(head.find("\"t\""), 3, "\"Big One\""),
         "line 2, column 9: expected the id as a string of 1 to 40 small Latin letters, digits and '-'"},
        {"a taken id", std::string(when("ended")).replace(head.find("\"t\""), 3, "\"fill-buffer-1\""),
         "line 2, column 9: the id 'fill-buffer-1' is another challenge's"},
        {"a goal without English", std::string(when("ended")).replace(head.find(", \"en\": \"Goal\""), 14, ""),
         "line 3, column 11: member \"en\" is missing"},
        {"a goal's text with a tab", std::string(when("ended")).replace(head.find("Goal"), 4, "Go\\tal"),
         "line 3, column 32: expected the goal's text as a string of 1 to 1000 bytes without control characters"},
        {"a bad seed", std::string(when("ended")).replace(head.find("\"any\""), 5, "-1"),
         "line 4, column 11: expected the seed as a whole number from 0 to 18446744073709551615, \"any\" or "
         "\"per-student\""},
        {"a limit out of range", std::string(when("ended")).replace(head.find("60}"), 2, "86401"),
         "line 5, column 50: expected \"seconds\" as a whole number from 1 to 86400"},
        {"a limit not whole", std::string(when("ended")).replace(head.find("4,"), 1, "4.5"),
         "line 5, column 25: expected \"choices\" as a whole number from 0 to 100000"},
        {"an unknown key name", head + "  \"keys\": [\"Esc\", \"Nope\"],\n  \"when\": \"ended\"\n}",
         "line 6, column 19: unknown key name 'Nope'; expected a key name as zolt-sim --key takes it"},
        // A variant's constants, as zolt-sim's options take them, in JSON's forms.
        {"a variant that is not an object", head + "  \"variant\": [200],\n  \"when\": \"ended\"\n}",
         "line 6, column 14: expected the variant as {\"pause\": 200,"},
        {"an unknown constant", head + "  \"variant\": {\"speed\": 2},\n  \"when\": \"ended\"\n}",
         "line 6, column 15: unknown member 'speed'; expected \"pause\", \"quanta\", \"paces\", \"policy\""},
        {"no pause", head + "  \"variant\": {\"pause\": 0},\n  \"when\": \"ended\"\n}",
         "line 6, column 24: expected \"pause\" as a whole number of ms from 1 to 60000"},
        {"a pause as a string", head + "  \"variant\": {\"pause\": \"200\"},\n  \"when\": \"ended\"\n}",
         "line 6, column 24: expected \"pause\" as a whole number of ms"},
        {"three quanta", head + "  \"variant\": {\"quanta\": [1, 2, 3]},\n  \"when\": \"ended\"\n}",
         "line 6, column 25: expected \"quanta\" as four quanta from 0 to 70 ticks"},
        {"quanta as options write them", head + "  \"variant\": {\"quanta\": \"1,2,3,4\"},\n  \"when\": \"ended\"\n}",
         "line 6, column 25: expected \"quanta\" as four quanta from 0 to 70 ticks, the workers' in order, as "
         "30,30,30,30, in an array"},
        {"a pace out of the keys' range", head + "  \"variant\": {\"paces\": [6, 26]},\n  \"when\": \"ended\"\n}",
         "line 6, column 24: expected \"paces\" as two paces from 1 to 25 ticks"},
        {"an unknown rule", head + "  \"variant\": {\"policy\": \"fair\"},\n  \"when\": \"ended\"\n}",
         "line 6, column 25: expected \"policy\" as random or round-robin"},
        {"a formula that is not a string", head + "  \"when\": 1\n}", "line 6, column 11: expected the goal's formula as a string"},
        // The formula's faults, at their place in the file.
        {"an unknown name", when("eventually bufer1 == 13"),
         "line 6, column 23: unknown name 'bufer1'; expected a condition: a state such as waiting(producer1), a "
         "comparison such as buffer1 == 13, not, eventually, always or '('"},
        {"an unknown worker", when("waiting(producer3)"),
         "line 6, column 20: unknown worker 'producer3'; expected a worker: producer1, consumer1, producer2 or consumer2"},
        {"a state for a value", when("buffer1 < waiting(producer1)"),
         "line 6, column 22: 'waiting' is a state, not a value; expected a value: a number, buffer1, buffer2, t, "
         "turns(W), items(W) or quantum(W)"},
        {"a value alone", when("eventually buffer1"),
         "line 6, column 30: expected ==, !=, <, <=, > or >= after buffer1, not the end of the formula"},
        {"a missing parenthesis", when("eventually (buffer1 == 13"),
         "line 6, column 37: expected and, or, for or ')', not the end of the formula"},
        {"something after the end", when("ended ended"),
         "line 6, column 18: expected and, or, for or the end of the formula, not 'ended'"},
        {"a single =", when("buffer1 = 13"), "line 6, column 20: expected ==; a comparison is ==, !=, <, <=, > or >="},
        {"for without s", when("ended for 20"), "line 6, column 24: expected 's' after the seconds of 'for', not the end of the formula"},
        {"for out of range", when("ended for 0 s"), "line 6, column 22: the seconds of 'for' must be more than 0 and at most 86400, not 0"},
        {"a bad character", when("ended & draining"), "line 6, column 18: unexpected character '&'"},
        {"an empty formula", when(""), "line 6, column 12: the formula is empty"},
        // The place counts the file's characters, escapes as written.
        {"after an escape", when("\\u0065nded or \\\"x"), "line 6, column 26: unexpected character '\"'"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string fault = teaching::challengeFault(c.text);
        // rfind from position 0 matches only a beginning, so a message may stop before the long
        // list of what was expected.
        EXPECT_EQ(fault.rfind(c.message, 0), 0u) << fault;
        EXPECT_EQ(fault.find('\n'), std::string::npos) << fault;
        // Adding a bad challenge must report the very same text as checking it, so a teacher sees
        // one wording either way.
        EXPECT_EQ(teaching::addChallenge(c.text), fault);
    }
    EXPECT_EQ(teaching::challengeFault(when("eventually ended")), "");
}

TEST(Goal, TheNestingIsBounded) {
    std::string deep;
    // 200 levels are well over the limit of 64, and the brackets are balanced, so depth is the one
    // fault to be found.
    for (int i = 0; i < 200; ++i) deep += "not (";
    deep += "ended";
    for (int i = 0; i < 200; ++i) deep += ")";
    const teaching::goal::Parsed nested = teaching::goal::parse(deep);
    EXPECT_FALSE(nested.formula);
    EXPECT_NE(nested.fault.message.find("nested deeper than 64 levels"), std::string::npos) << nested.fault.message;
    // One character over the limit. The fault is put at the first character beyond it, whose
    // offset counted from 0 equals the limit, and not at the start, though the text is blank.
    const teaching::goal::Parsed longest = teaching::goal::parse(std::string(teaching::goal::kLongestFormula + 1, ' '));
    EXPECT_FALSE(longest.formula);
    EXPECT_EQ(longest.fault.at, teaching::goal::kLongestFormula);
}

// The built-in challenges are files too: each reads back as the table has it.
TEST(Goal, TheBuiltInChallengesAreFilesInTheLanguage) {
    const char* const ids[] = {"fill-buffer-1", "both-full", "producer-waits", "starve-consumer-2", "drain-held", "empty-turn"};
    // An assertion that stops the test, because the loop indexes the table by the position in ids.
    // More challenges may follow these six, but these must come first and in this order.
    ASSERT_GE(teaching::challenges().size(), std::size(ids));
    for (std::size_t i = 0; i < std::size(ids); ++i) {
        const teaching::Challenge& c = teaching::challenges()[i];
        EXPECT_EQ(c.id, ids[i]);
        // As the verdicts print it, it reads back the same.
        const std::string printed = teaching::goal::text(*c.formula);
        // The printed form has to be stable: parsed and printed again it gives the same text. A
        // difference would mean that a verdict shows a formula with another meaning, for instance
        // through a lost bracket.
        EXPECT_EQ(teaching::goal::text(*teaching::goal::parse(printed).formula), printed);
    }
}

// The function shares its name with the namespace sim. A name before :: is looked up among
// namespaces and types only, so sim::replay above still means the namespace, and a plain call
// means this function.
simtest::SimRun sim(const std::vector<std::string>& args) { return simtest::runSim(ZOLT_SIM_BINARY, args); }

TEST(Goal, ZoltSimTakesATeachersChallenges) {
    const std::filesystem::path dir = scratch::freshDir("goal-challenge");
    const auto write = [&](const std::string& name, const std::string& text) {
        const std::string path = (dir / name).string();
        // The stream is a temporary, so it is flushed and closed at the end of the statement,
        // before any run of the simulator reads the file.
        std::ofstream(path) << text;
        return path;
    };
    const std::string mine = write("mine.json", file("eventually (buffer1 == 2 and buffer2 == 2)", "mine"));
    const std::string other = write("other.json", file("eventually ended", "other"));
    // A different goal under the id of mine.json, so loading both must clash on the id.
    const std::string again = write("again.json", file("eventually ended", "mine"));
    const std::string bad = write("bad.json", file("eventually buffer3 == 1", "bad"));
    // The turns start at 0, 10, 20 and 30 s. Buffer 1 has two items from 10 s, and buffer 2 gets
    // its second at 30 s, the time the verdict names.
    const std::string pass = write("pass.json", R"({"challenge":"mine","seed":4,"keys":[],"draws":[0,0,2,2],"version":1})");
    // Only the last draw differs: consumer 2 takes the one item out at 30 s. Buffer 2 thus never
    // goes above 1, and the run ends at 40 s without a pass.
    const std::string miss = write("miss.json", R"({"challenge":"mine","seed":4,"keys":[],"draws":[0,0,2,3],"version":1})");
    std::string own = file("eventually buffer1 == 2", "own");
    own.replace(own.find("\"any\""), 5, "\"per-student\"");
    const std::string perStudent = write("own.json", own);
    // Written out as digits because it goes into the JSON below as a number, where it needs all 64
    // bits.
    const std::string ann = std::to_string(teaching::studentSeed("own", "Ann"));
    const std::string anns = write("ann.json", R"({"challenge":"own","seed":)" + ann +
                                                   R"(,"student":"Ann","keys":[],"draws":[0,0],"version":1})");
    // Ann's file with another name on it: the seed and draws are hers, so the run itself would
    // pass.
    const std::string copied = write("bob.json", R"({"challenge":"own","seed":)" + ann +
                                                     R"(,"student":"Bob","keys":[],"draws":[0,0],"version":1})");

    const simtest::SimRun listed = sim({"--challenge", mine, "--challenge", other, "--challenges"});
    // Challenges from files are listed after the built-in ones, in the order of the options. They
    // are loaded in the simulator's process, so listing() in this one still gives only the
    // built-in part.
    EXPECT_EQ(listed.status, 0) << listed.err;
    EXPECT_NE(listed.out.find(teaching::listing() + "mine\tЦель\tGoal\nother\tЦель\tGoal\n"), std::string::npos)
        << listed.out;

    // Status 0 is a pass, 1 a fail and 2 a command line or file that was refused. The second row
    // puts --verify before --challenge, so files must be loaded before the solution's id is looked
    // up. The bad formula's column, 143, depends on the exact text that file() builds: its formula
    // starts at 132 and the name is 11 further on. Changing that text moves the number.
    const struct {
        std::vector<std::string> line;
        int status;
        std::string said;  // all of standard output for 0 and 1, all of standard error for 2
    } cases[] = {
        {{"--challenge", mine, "--verify", pass, "a", kSample}, 0,
         "pass: mine\neventually (buffer1 == 2 and buffer2 == 2): first held at 30.0 s\n"},
        {{"--verify", miss, "--challenge", mine, "--lang", "ru", "--", "a", kSample}, 1,
         "fail: mine\neventually (buffer1 == 2 and buffer2 == 2): не выполнено ни разу до момента 40.0 с (buffer1: от "
         "1 до 2; buffer2: от 0 до 1)\n"},
        {{"--challenge", perStudent, "--verify", anns, "a", kSample}, 0,
         "pass: own\neventually buffer1 == 2: first held at 10.0 s\n"},
        {{"--challenge", perStudent, "--verify", copied, "a", kSample}, 1,
         "fail: own\nthe challenge is played with each student's own seed: Bob's is " +
             std::to_string(teaching::studentSeed("own", "Bob")) + ", the solution has " + ann + "\n"},
        {{"--verify", pass, "a", kSample}, 2,
         "zolt-sim: " + pass + ": not a solution: unknown challenge 'mine' (see zolt-sim --challenges)\n"},
        {{"--challenge", mine, "--challenge", again, "--challenges"}, 2,
         "zolt-sim: " + again + ": not a challenge: line 1, column 8: the id 'mine' is another challenge's\n"},
        {{"--challenge", bad, "--challenges"}, 2,
         "zolt-sim: " + bad + ": not a challenge: line 1, column 143: unknown name 'buffer3'; expected a condition: a "
                              "state such as waiting(producer1), a comparison such as buffer1 == 13, not, eventually, "
                              "always or '('\n"},
        {{"--challenge", (dir / "none.json").string(), "--challenges"}, 2,
         "zolt-sim: " + (dir / "none.json").string() + ": not a challenge: cannot read it: No such file or directory\n"},
        {{"--challenge", dir.string(), "--challenges"}, 2, "zolt-sim: " + dir.string() + ": not a challenge: '" +
                                                               dir.string() + "' is a folder\n"},
        {{"--challenge", mine, "--seed", "3", "--challenges"}, 2,
         "zolt-sim: --challenges takes no other option but --challenge (see zolt-sim --help)\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.line));
        const simtest::SimRun r = sim(c.line);
        EXPECT_EQ(r.status, c.status) << r.out << r.err;
        // Compared whole, unlike the verdicts above, so an added or missing line is a failure too.
        EXPECT_EQ(c.status == 2 ? r.err : r.out, c.said);
        EXPECT_EQ(c.status == 2 ? r.out : r.err, "");
    }
}

}  // namespace
