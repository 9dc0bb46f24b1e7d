// zolt-sim --grade as a teacher runs it: a class folder of passes, fails,
// answer files and broken files graded to the exact CSV, the same rows as
// JSON and as Gradescope's results.json; one file's fault is its row, never
// the class's end; a run that cannot start, or a wrong command line, is
// status 2 with nothing written.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "scratch_files.h"
#include "support/run_sim.h"
#include "teaching/student_seed.h"
#include "teaching/worksheet.h"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// The text file that runs below pass after "--", as the second argument of the simulated program;
// the missing.txt case uses another name on purpose.
const std::string kSample = std::string(ZOLT_SAMPLES_DIR) + "/threads.txt";

// Runs the simulator with the given folder as its working folder, so arguments such as "class" or
// "sheet.json" are relative to the scratch folder. The expected rows and error lines therefore
// hold short relative paths that are the same on each machine.
simtest::SimRun sim(const std::vector<std::string>& args, const fs::path& dir) {
    return simtest::runSim(ZOLT_SIM_BINARY, args, {.dir = dir.string()});
}

// The stream is a temporary, so it is flushed and closed at the end of the statement and the file
// is complete before the simulator is started. Binary mode keeps the bytes as given, which the
// exact size of the oversized file depends on.
void write(const fs::path& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

// Seed 7's worksheet, whose answers the answer files below give.
const char* const kSeven = R"({"seed": 7, "student": "Cy", "questions": "questions", "answers": [
  {"t": 11, "answer": 0}, {"t": 28, "answer": "Ожидание"}, {"t": 41, "answer": 1}, {"t": 50, "answer": 3},
  {"t": 70, "answer": 3}, {"t": 90, "answer": "Активен"}, {"t": 104, "answer": 3}, {"t": 110, "answer": 6}],
  "version": 1})";

// The class: what a teacher collects, good and bad.
fs::path classFolder() {
    // The folder above "class" is what is returned: runs start there, so the rows read
    // "class/...", and the output files land beside the graded folder and not in it.
    const fs::path top = scratch::freshDir("grade-class"), dir = top / "class";
    fs::create_directory(dir);
    // Thirteen draws here against twelve in the next file is what separates the pass from the
    // fail: with one draw fewer, buffer1 is expected to reach 12 and not 13.
    write(dir / "01-pass.json", R"({"challenge": "fill-buffer-1", "seed": 1, "keys": [], "student": "Ann",
        "draws": [0,0,0,0,0,0,0,0,0,0,0,0,0], "version": 1})");
    // The student's name holds a comma and quotes, so the CSV has to quote the field and double
    // the quotes inside it: Bob, "B" becomes "Bob, ""B""".
    write(dir / "02-fail.json", R"({"challenge": "fill-buffer-1", "seed": 1, "keys": [], "student": "Bob, \"B\"",
        "draws": [0,0,0,0,0,0,0,0,0,0,0,0], "version": 1})");
    write(dir / "03-right.json", kSeven);
    // Two right, two wrong, four not answered.
    write(dir / "04-part.json", R"({"seed": 7, "student": "Dee", "questions": "questions", "answers": [
        {"t": 11, "answer": 0}, {"t": 28, "answer": "Активен"}, {"t": 41, "answer": 2}, {"t": 110, "answer": 6}],
        "version": 1})");
    write(dir / "05-not-json.json", "{\"challenge\": ");
    write(dir / "06-neither.json", R"({"name": "Eve"})");
    // One byte over a megabyte, 1048577 in all. Spaces alone are not JSON either, so a row that
    // gives the size as its reason shows that the size is checked before the text is parsed.
    write(dir / "07-big.json", std::string((1 << 20) + 1, ' '));
    fs::create_directory(dir / "08-folder.json");
    // Opening a FIFO to read waits for a writer, and there is none, so the grader must look at the
    // kind of file before it opens it or the whole run would hang. EXPECT is used because ASSERT
    // cannot return from a function that has a value to give back.
    EXPECT_EQ(::mkfifo((dir / "09-fifo.json").c_str(), 0600), 0);
    // The challenge is known but the key is not, so the row is invalid and still names its task,
    // unlike the files whose task cannot be told.
    write(dir / "10-bad-key.json", R"({"challenge": "fill-buffer-1", "seed": 1, "keys": ["5:F13"], "draws": [], "version": 1})");
    // A well-formed answer file to a set that the run is not given. It is invalid and not failed,
    // and its reason tells the teacher which option to add.
    write(dir / "11-set.json", R"({"seed": 7, "questions": "week3", "answers": [], "version": 1})");
    write(dir / "notes.txt", "not graded: not *.json");
    return top;
}

// One graded file as the two JSON outputs are checked against it. Empty text stands for a student
// or task that is not known.
struct Expected {
    const char* file;
    const char* student;
    const char* task;
    const char* result;
    // An invalid file has neither number: null in the rows of --grade-json, an empty field in the
    // CSV, and 0 in the Gradescope results, which get plain numbers.
    int score, max;  // -1: none
    const char* reason;
};

// The order is that of the file names, which the number prefixes fix, and rows are compared by
// index, so a new file in the class needs its entry at the same place here and in the CSV below.
// Partial credit in 04: t=11 and t=110 are right, 28 and 41 wrong, and 50, 70, 90 and 104 missing,
// so 2 of 8 and a fail.
const Expected kRows[] = {
    {"class/01-pass.json", "Ann", "fill-buffer-1", "pass", 1, 1, "eventually buffer1 == 13: first held at 120.0 s"},
    {"class/02-fail.json", "Bob, \"B\"", "fill-buffer-1", "fail", 0, 1,
     "eventually buffer1 == 13: never held up to 120.0 s (buffer1 was from 1 to 12)"},
    {"class/03-right.json", "Cy", "questions", "pass", 8, 8, "8 of 8 right"},
    {"class/04-part.json", "Dee", "questions", "fail", 2, 8,
     "2 of 8 right; wrong: 28 s ('Активен', not 'Ожидание'), 41 s (2, not 1); not answered: 50 s, 70 s, 90 s, 104 s"},
    {"class/05-not-json.json", "", "", "invalid", -1, -1, "not JSON: neither a solution nor an answer file"},
    {"class/06-neither.json", "", "", "invalid", -1, -1,
     "neither a solution (no \"challenge\") nor an answer file (no \"answers\")"},
    {"class/07-big.json", "", "", "invalid", -1, -1, "'class/07-big.json' is larger than a megabyte"},
    {"class/08-folder.json", "", "", "invalid", -1, -1, "'class/08-folder.json' is a folder"},
    {"class/09-fifo.json", "", "", "invalid", -1, -1, "'class/09-fifo.json' is not a regular file"},
    {"class/10-bad-key.json", "", "fill-buffer-1", "invalid", -1, -1,
     "not a solution: a key of the solution: unknown key name 'F13'"},
    {"class/11-set.json", "", "week3", "invalid", -1, -1,
     "answers to the question set 'week3': grade them with --questions and that set"},
};

// Spelled out and not built from the table above, so quoting and line ends are checked byte for
// byte. Lines end in CR LF; a field with a comma or a double quote is quoted, while single quotes
// and Cyrillic text leave it bare.
const char* const kCsv =
    "file,student,task,result,score,max,reason\r\n"
    "class/01-pass.json,Ann,fill-buffer-1,pass,1,1,eventually buffer1 == 13: first held at 120.0 s\r\n"
    "class/02-fail.json,\"Bob, \"\"B\"\"\",fill-buffer-1,fail,0,1,eventually buffer1 == 13: never held up to 120.0 s "
    "(buffer1 was from 1 to 12)\r\n"
    "class/03-right.json,Cy,questions,pass,8,8,8 of 8 right\r\n"
    "class/04-part.json,Dee,questions,fail,2,8,\"2 of 8 right; wrong: 28 s ('Активен', not 'Ожидание'), 41 s (2, "
    "not 1); not answered: 50 s, 70 s, 90 s, 104 s\"\r\n"
    "class/05-not-json.json,,,invalid,,,not JSON: neither a solution nor an answer file\r\n"
    "class/06-neither.json,,,invalid,,,\"neither a solution (no \"\"challenge\"\") nor an answer file (no "
    "\"\"answers\"\")\"\r\n"
    "class/07-big.json,,,invalid,,,'class/07-big.json' is larger than a megabyte\r\n"
    "class/08-folder.json,,,invalid,,,'class/08-folder.json' is a folder\r\n"
    "class/09-fifo.json,,,invalid,,,'class/09-fifo.json' is not a regular file\r\n"
    "class/10-bad-key.json,,fill-buffer-1,invalid,,,not a solution: a key of the solution: unknown key name 'F13'\r\n"
    "class/11-set.json,,week3,invalid,,,answers to the question set 'week3': grade them with --questions and that "
    "set\r\n";

// First proves that the fixed answers still belong to the seed's worksheet, then grades the folder
// once and checks the three outputs of that one run against the same expectations.
TEST(Grade, AClassFolderGivesItsRowsAsCsvJsonAndGradescopeResults) {
    // The answers above are seed 7's worksheet: a change of the questions
    // shows here, not as a grading fault.
    const fs::path top = classFolder();
    // The Esc key comes at 121 s, after the last question at 110 s, so the worksheet holds all
    // eight questions.
    const auto sheet = sim({"--seed", "7", "--key", "121:Esc", "--worksheet", "sheet.json", "--", "a", kSample}, top);
    ASSERT_EQ(sheet.status, 0) << sheet.err;
    const json questions = json::parse(scratch::readFile(top / "sheet.json"))["questions"];
    const json given = json::parse(kSeven)["answers"];
    // A fatal check, because the loop indexes both arrays by the same number and reading past the
    // end of a const json array is undefined.
    ASSERT_EQ(questions.size(), given.size());
    for (std::size_t i = 0; i < given.size(); ++i) {
        EXPECT_EQ(questions[i]["t"], given[i]["t"]);
        EXPECT_EQ(questions[i]["answer"], given[i]["answer"]);
    }

    const auto r = sim({"--grade", "class", "--grade-json", "grades.json", "--gradescope", "results.json", "--", "a",
                        kSample},
                       top);
    // Status 0 although the class has failed and invalid files: the status tells whether grading
    // ran, and the grades are in the rows.
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out, kCsv);

    const json rows = json::parse(scratch::readFile(top / "grades.json"));
    ASSERT_EQ(rows.size(), std::size(kRows));
    const json results = json::parse(scratch::readFile(top / "results.json"));
    ASSERT_EQ(results["tests"].size(), std::size(kRows));
    int total = 0;
    for (std::size_t i = 0; i < std::size(kRows); ++i) {
        const Expected& e = kRows[i];
        const json& row = rows[i];
        // Exactly the seven columns of the CSV, so an added or dropped member shows even when the
        // values checked below are right.
        EXPECT_EQ(row.size(), 7u);
        EXPECT_EQ(row["file"], e.file);
        EXPECT_EQ(row["student"], e.student);
        EXPECT_EQ(row["task"], e.task);
        EXPECT_EQ(row["result"], e.result);
        // Null and not 0, so that a file that could not be graded differs from one that was graded
        // and scored nothing.
        EXPECT_EQ(row["score"], e.score < 0 ? json(nullptr) : json(e.score)) << e.file;
        EXPECT_EQ(row["max"], e.max < 0 ? json(nullptr) : json(e.max)) << e.file;
        EXPECT_EQ(row["reason"], e.reason);
        const json& test = results["tests"][i];
        // The test of *e.task is for its first character, which is zero when the task is empty. So
        // 01 is named "fill-buffer-1: class/01-pass.json", and 05 just "class/05-not-json.json".
        EXPECT_EQ(test["name"], *e.task ? std::string(e.task) + ": " + e.file : std::string(e.file));
        EXPECT_EQ(test["score"], std::max(e.score, 0));
        EXPECT_EQ(test["max_score"], std::max(e.max, 0));
        // Gradescope's status has two values here, so an invalid file counts as failed, and only
        // its output text tells the two apart.
        EXPECT_EQ(test["status"], std::string(e.result) == "pass" ? "passed" : "failed");
        EXPECT_EQ(test["output"], e.reason);
        total += std::max(e.score, 0);
    }
    // With the table above this is 1 + 0 + 8 + 2 = 11; the invalid files add 0.
    EXPECT_EQ(results["score"], total);
}

// A class large enough to be shared among processes gives each file the row
// it has alone, in the order of the files.
TEST(Grade, AClassSharedAmongProcessesGivesEachFileItsOwnRowInOrder) {
    const fs::path top = classFolder();
    // Passes, a fail, a part score and two invalid files, in five copies each: 30 files on one
    // command line, with neighbours whose rows differ, so a row in the wrong place changes the
    // output.
    const std::vector<std::string> names = {"01-pass.json", "02-fail.json", "03-right.json", "04-part.json",
                                            "06-neither.json", "10-bad-key.json"};
    std::vector<std::string> args = {"--grade"};
    std::string alone = "file,student,task,result,score,max,reason\r\n";
    for (int copy = 0; copy < 5; ++copy) {
        for (const std::string& name : names) {
            // The copies get names such as "class/0-01-pass.json". The same path goes to the run
            // alone and to the shared run because the path is itself a field of the row.
            const std::string path = "class/" + std::to_string(copy) + "-" + name;
            fs::copy_file(top / "class" / name, top / path);
            args.push_back(path);
            const auto one = sim({"--grade", path, "--", "a", kSample}, top);
            ASSERT_EQ(one.status, 0) << one.err;
            // Drops the header line of each single run, since the header was put in once before
            // the loop; what is left is that file's row with its line end.
            alone += one.out.substr(one.out.find("\r\n") + 2);
        }
    }
    args.insert(args.end(), {"--", "a", kSample});
    const auto all = sim(args, top);
    EXPECT_EQ(all.status, 0) << all.err;
    // One comparison covers both the rows and their order, which must be that of the arguments
    // whichever process finishes first.
    EXPECT_EQ(all.out, alone);
}

// A teacher's set with a seed per student: the student's own answers pass,
// the same file under another name fails.
TEST(Grade, AnswersToATeachersSetAreGradedOnTheStudentsSeed) {
    const fs::path top = scratch::freshDir("grade-set");
    write(top / "week3.json", R"({"id": "week3", "seed": "per-student", "questions": [
        {"t": 30, "kind": "buffer", "buffer": 1}, {"t": 60, "kind": "state", "worker": 3}]})");
    // The run stops at 61 s, just past the last question at 60 s. It is expected to end with
    // status 3 and to have written the worksheet all the same, unlike the runs ended by Esc, which
    // give 0.
    const auto sheet = sim({"--questions", "week3.json", "--student", "Anna", "--until", "61", "--worksheet",
                            "sheet.json", "--", "a", kSample},
                           top);
    ASSERT_EQ(sheet.status, 3) << sheet.err;
    // The right answers are taken from the worksheet, so the test holds no values of its own for
    // this seed. dump() below writes them back as JSON, with a number bare and a label in its
    // quotes.
    const json qs = json::parse(scratch::readFile(top / "sheet.json"))["questions"];
    // The seed follows from the set's id and the student's name, so both must match the id in
    // week3.json and the --student of the run above.
    const std::string seed = std::to_string(teaching::studentSeed("week3", "Anna"));
    const std::string answers = R"(, "questions": "week3", "answers": [{"t": 30, "answer": )" + qs[0]["answer"].dump() +
                                R"(}, {"t": 60, "answer": )" + qs[1]["answer"].dump() + R"(}], "version": 1})";
    // The two files differ only in the student. The second is thus refused for its seed alone, as
    // a fail of 0 out of 2 and not as invalid, although each answer in it is right.
    write(top / "anna.json", R"({"seed": )" + seed + R"(, "student": "Anna")" + answers);
    write(top / "boris.json", R"({"seed": )" + seed + R"(, "student": "Boris")" + answers);
    const auto r = sim({"--questions", "week3.json", "--grade", "anna.json", "boris.json", "--", "a", kSample}, top);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "file,student,task,result,score,max,reason\r\n"
                     "anna.json,Anna,week3,pass,2,2,2 of 2 right\r\n"
                     "boris.json,Boris,week3,fail,0,2,the seed " + seed + " is not the student's own\r\n");
}

// A run under a variant is graded under it: the answer file carries the
// variant, as a teacher's challenge does; left out, the program as written.
TEST(Grade, AVariantRunsAnswersAndSolutionsAreGradedUnderTheirVariant) {
    const fs::path top = scratch::freshDir("grade-variant");
    const auto sheet = sim({"--seed", "7", "--pause", "200", "--key", "121:Esc", "--worksheet", "sheet.json", "--",
                            "a", kSample},
                           top);
    ASSERT_EQ(sheet.status, 0) << sheet.err;
    const json qs = json::parse(scratch::readFile(top / "sheet.json"))["questions"];
    json answers = json::array();
    // Only the time and the answer are copied, the two members that the other answer files here
    // give for each question.
    for (const json& q : qs) answers.push_back({{"t", q["t"]}, {"answer", q["answer"]}});
    // The object is left open: each file below adds its own variant, or just the closing brace.
    const std::string given = R"({"seed": 7, "questions": "questions", "answers": )" + answers.dump() +
                              R"(, "keys": ["121:Esc"], "version": 1)";
    write(top / "1-short.json", given + R"(, "variant": {"pause": 200}})");
    // Without its variant the program as written asks other questions.
    write(top / "2-as-written.json", given + "}");
    // One above the largest pause allowed, 60000 ms, so this pins the upper end of the range.
    write(top / "3-bad.json", given + R"(, "variant": {"pause": 60001}})");
    // A member that is not known makes the file invalid; were it ignored, the answers would be
    // graded under the wrong program.
    write(top / "4-unknown.json", given + R"(, "variant": {"pace": [1, 1]}})");
    // A teacher's challenge with a variant: only a short pause fills buffer 1
    // in producer 1's first turn.
    const std::string challenge = R"({"id": "short", "goal": {"ru": "Цель", "en": "Goal"}, "seed": "any",
        "limits": {"choices": 40, "keys": 40, "seconds": 600}, "when": "eventually buffer1 == 13", "variant": )";
    // The challenge text above stops after "variant": and is completed here. Under this variant a
    // single draw is enough, and the goal is expected at 1.2 s.
    write(top / "short.json", challenge + R"({"pause": 100, "quanta": [70, 1, 1, 1], "policy": "round-robin"}})");
    write(top / "5-solution.json", R"({"challenge": "short", "seed": 1, "keys": [], "draws": [0], "version": 1})");

    // Answer files and a solution are graded in one run: each file is told by its own members, and
    // --challenge only supplies the challenge that the solution names by its id, "short".
    const auto r = sim({"--challenge", "short.json", "--grade", "1-short.json", "2-as-written.json", "3-bad.json",
                        "4-unknown.json", "5-solution.json", "--", "a", kSample},
                       top);
    EXPECT_EQ(r.status, 0) << r.err;
    // Answers at times the run does not ask about make the file invalid, not wrong, and the reason
    // names the first such time, taken from the worksheet. Files 3 and 4 have no task, as their
    // variant is refused while the file is still being read.
    EXPECT_EQ(r.out, "file,student,task,result,score,max,reason\r\n"
                     "1-short.json,,questions,pass,8,8,8 of 8 right\r\n"
                     "2-as-written.json,,questions,invalid,,,an answer at t=" + qs[0]["t"].dump() +
                         " s is to no question of this run: the answers are to other questions\r\n"
                     "3-bad.json,,,invalid,,,\"not an answer file: \"\"variant\"\": \"\"pause\"\" must be a whole "
                     "number of ms from 1 to 60000\"\r\n"
                     "4-unknown.json,,,invalid,,,\"not an answer file: \"\"variant\"\" has an unknown member "
                     "'pace'\"\r\n"
                     "5-solution.json,,short,pass,1,1,eventually buffer1 == 13: first held at 1.2 s\r\n");
    // --verify must give the same verdict and reason as the row from --grade, so the two ways of
    // checking a solution cannot drift apart.
    const auto verified = sim({"--challenge", "short.json", "--verify", "5-solution.json", "--", "a", kSample}, top);
    EXPECT_EQ(verified.status, 0) << verified.err;
    EXPECT_EQ(verified.out, "pass: short\neventually buffer1 == 13: first held at 1.2 s\n");
}

// One refused command line; the name appears in the trace of a failed check, as the cases share
// one loop.
struct Refused {
    const char* name;
    std::vector<std::string> args;
    const char* error;  // the line on standard error
};

// Never a grade: nothing on standard output, no file of grades.
TEST(Grade, AWrongCommandLineOrAProgramThatDoesNotStartIsStatus2WithNothingWritten) {
    // Each case but the last two of the list names an output or a file it must leave alone, so a
    // refusal that comes after writing has begun would show.
    const Refused cases[] = {
        {"NoProgramArguments", {"--grade", "class", "--grade-json", "out.json"},
         "zolt-sim: --grade needs the program's arguments after --: --grade FILE... -- POSITION TEXTFILE (see "
         "zolt-sim --help)\n"},
        {"NoTextFile", {"--grade", "class", "--grade-json", "out.json", "--", "a", "missing.txt"},
         "zolt-sim: the program did not start with 'a' 'missing.txt': Ошибка при открытии файла missing.txt\n"},
        {"OverAFileToGrade", {"--grade", "class", "--grade-json", "class/01-pass.json", "--", "a", kSample},
         "zolt-sim: --grade-json: 'class/01-pass.json' is a file to grade\n"},
        {"TwoOutputsInOne", {"--grade", "class", "--grade-json", "out.json", "--gradescope", "out.json", "--", "a",
                             kSample},
         "zolt-sim: --gradescope: 'out.json' is also the file of --grade-json\n"},
        // A device is never renamed over.
        {"ADevice", {"--grade", "class", "--gradescope", "/dev/null", "--", "a", kSample},
         "zolt-sim: --gradescope: '/dev/null' is not a regular file\n"},
        {"AnotherOption", {"--seed", "3", "--grade", "class", "--", "a", kSample},
         "zolt-sim: --grade takes no other option but --grade-json, --gradescope, --lang, --challenge and --questions "
         "(see zolt-sim --help)\n"},
        {"OutputWithoutGrade", {"--grade-json", "out.json", "--", "a", kSample},
         "zolt-sim: --grade-json goes with --grade (see zolt-sim --help)\n"},
    };
    const fs::path top = classFolder();
    // Read before the first case, because one case names this file as its output; comparing the
    // content afterwards shows that the student's work was not overwritten.
    const std::string pass = scratch::readFile(top / "class/01-pass.json");
    // The cases share one folder, so a file left by one would also make the cases after it fail;
    // look at the first failure first.
    for (const Refused& c : cases) {
        SCOPED_TRACE(c.name);
        const auto r = sim(c.args, top);
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, c.error);
        EXPECT_FALSE(fs::exists(top / "out.json"));
        EXPECT_EQ(scratch::readFile(top / "class/01-pass.json"), pass);
    }
}

// The one rule of a right answer, which the page's question mode grades with
// through the module.
TEST(Grade, AnAnswerIsRightByItsValueOrItsLabel) {
    using teaching::Kind;
    // The given text is as typed, while the answer is JSON text, so a state's label carries its
    // own quotes there and a number does not.
    struct Case {
        Kind kind;
        const char* given;
        const char* answer;
        bool right;
    };
    // Numbers are compared by value but only as digits: "003" is 3, while "1e1" is not 10 and an
    // empty text is not 0. Ten digits are refused even when both texts are equal. Labels must
    // match exactly, so a trailing space is wrong, and an empty label is wrong even against an
    // empty answer.
    const Case cases[] = {
        {Kind::buffer, "3", "3", true},          {Kind::buffer, "003", "3", true},
        {Kind::turns, "0", "0", true},           {Kind::turns, "00", "0", true},
        {Kind::buffer, "4", "3", false},         {Kind::quantum, "", "0", false},
        {Kind::quantum, "1e1", "10", false},     {Kind::buffer, "1234567890", "1234567890", false},
        {Kind::state, "Активен", "\"Активен\"", true}, {Kind::state, "Активен ", "\"Активен\"", false},
        {Kind::state, "Ожидание", "\"Активен\"", false}, {Kind::state, "", "\"\"", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(teaching::answerRight(c.kind, c.given, c.answer), c.right) << c.given << " / " << c.answer;
}

}  // namespace
