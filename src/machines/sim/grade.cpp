// Each file is read by the small-file reader, told apart by its members
// ("challenge" or "answers") and read by its own strict reader; one file's
// fault is its row, never the class's end.
#include "machines/sim/grade.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <nlohmann/json.hpp>

#include "machines/sim/outputs.h"
#include "machines/sim/processes.h"
#include "machines/sim/replay.h"
#include "platform/visible_text.h"
#include "teaching/answers.h"
#include "teaching/challenges.h"
#include "teaching/student_seed.h"

namespace sim::grade {
namespace {

using Json = nlohmann::ordered_json;

// Indexed by the number of a Result, so the order must be that of the enum: pass is 0, fail 1,
// invalid 2.
constexpr const char* kResultNames[] = {"pass", "fail", "invalid"};

// Keeps the file name, and the student and task as far as they were read before the fault. The
// zeros matter to gradescope, which adds up every row's score without looking at the result.
Row invalid(Row row, const std::string& why) {
    row.result = Result::invalid;
    row.score = row.max = 0;
    row.reason = why;
    return row;
}

// Whether it passed is told apart from the points, since full points alone do not make a pass: 0
// of 0 is a fail.
Row judged(Row row, bool passed, std::size_t score, std::size_t max, std::string reason) {
    row.result = passed ? Result::pass : Result::fail;
    row.score = score;
    row.max = max;
    row.reason = std::move(reason);
    return row;
}

// Only NotASolution becomes a row here. A NotJudged thrown by the replay passes through, as it
// ends the grading of the whole class and not of one file.
Row solutionRow(Row row, const std::string& text, const Class& c) {
    teaching::Solution solution;
    try {
        solution = teaching::parseSolution(text);
        row.student = solution.student;
        row.task = solution.challenge;
        const teaching::Verdict v = sim::replay(*teaching::findChallenge(solution.challenge), solution, c.args);
        // A challenge is all or nothing: 1 of 1 or 0 of 1.
        return judged(row, v.passed, v.passed ? 1 : 0, 1, v.why[c.lang]);
    } catch (const teaching::NotASolution& e) {
        return invalid(row, "not a solution: " + e.message);
    }
}

// A set's seed rule broken is a fail, as a challenge's is: why, in each
// language; none when it holds.
teaching::Texts seedFault(const teaching::QuestionSet& set, const teaching::AnswerFile& file) {
    using Seed = teaching::QuestionSet::Seed;
    const std::string given = std::to_string(file.seed);
    // A set fixed on seed 7 refuses a file that says 8, whoever the student is.
    if (set.seedRule == Seed::fixed && file.seed != set.seed)
        return {"набор задаётся с зерном " + std::to_string(set.seed) + ", а не " + given,
                "the set is asked on seed " + std::to_string(set.seed) + ", not " + given};
    // Tested before the comparison below, so that a file without a name is told so and not that
    // its seed is wrong.
    if (set.seedRule == Seed::perStudent && file.student.empty())
        return {"набор задаётся с зерном каждого ученика, а в файле не указан ученик",
                "the set is asked on each student's own seed, and the file names no student"};
    // The seed is worked out again from the set's id and the name, just as Outputs::settleSeed
    // does for the worksheet. The two must keep the same inputs, or every honest file would fail
    // here.
    if (set.seedRule == Seed::perStudent && file.seed != teaching::studentSeed(set.id, file.student))
        return {"зерно " + given + " не зерно этого ученика", "the seed " + given + " is not the student's own"};
    // Empty texts stand for a rule that holds; answersRow tests the text of its language for that.
    return {};
}

Row answersRow(Row row, const std::string& text, const Class& c) {
    teaching::AnswerFile file;
    std::string fault;
    if (!teaching::readAnswers(text, file, fault)) return invalid(row, "not an answer file: " + fault);
    row.student = file.student;
    row.task = file.questions;
    // Null means that the file is not for the set of --questions. It may still answer the seed's
    // own questions, which are graded whether or not a set was given.
    const teaching::QuestionSet* set = c.set && c.set->id == file.questions ? c.set : nullptr;
    if (!set && file.questions != teaching::kOwnQuestions)
        return invalid(row, "answers to the question set " + platform::quoted(file.questions) +
                                (c.set ? ", not to the set of --questions" : ": grade them with --questions and that set"));
    // Filled by answerRun with the questions to grade against. This comes before the seed rule is
    // tested because a broken rule needs their number as its max: with 10 questions the row says 0
    // of 10.
    std::vector<teaching::Question> answered;
    if (!answerRun(file, set, c.args, answered, fault)) return invalid(row, fault);
    if (set) {
        const teaching::Texts broken = seedFault(*set, file);
        if (!broken[c.lang].empty()) return judged(row, false, 0, answered.size(), broken[c.lang]);
    }
    teaching::AnswerGrade grade;
    if (!teaching::gradeAnswers(answered, file, grade, fault)) return invalid(row, fault);
    // Without the test for total > 0, a file with no questions would pass, as 0 equals 0.
    return judged(row, grade.total > 0 && grade.right == grade.total, grade.right, grade.total,
                  grade.why[c.lang]);
}

// Sorts a file by its members and hands the text itself on, so that the strict reader sees what
// was written and not what this parse made of it. What goes wrong with one file comes back as an
// invalid row; NotJudged is the exception that gets out.
Row gradeFile(const Entry& entry, const Class& c) {
    Row row;
    // The visible form is for the row only; the file is opened by entry.path as it is.
    row.file = platform::visibleText(entry.path, true);
    if (!entry.fault.empty()) return invalid(row, entry.fault);
    std::string text, why;
    if (!sim::readSmallFile(entry.path, text, why)) return invalid(row, why);
    // With exceptions turned off, a syntax error gives a discarded value, tested next.
    const Json json = Json::parse(text, nullptr, false);
    if (json.is_discarded()) return invalid(row, "not JSON: neither a solution nor an answer file");
    if (!json.is_object()) return invalid(row, "not a solution or an answer file: no JSON object");
    // A file with both members is read as a solution, since this test comes first.
    if (json.contains("challenge")) return solutionRow(row, text, c);
    if (json.contains("answers")) return answersRow(row, text, c);
    return invalid(row, "neither a solution (no \"challenge\") nor an answer file (no \"answers\")");
}

// A row on one line, as a grading process hands it over.
std::string line(std::size_t index, const Row& r) {
    // Without an indent the dump has no line break of its own, and one inside a string is escaped,
    // so the "\n" at the end is the only one and can part the rows. Bytes that are not UTF-8,
    // which a file name may hold, are replaced; by default the dump would throw.
    Json j = {{"i", index},        {"file", r.file},   {"student", r.student}, {"task", r.task},
              {"result", static_cast<int>(r.result)}, {"score", r.score}, {"max", r.max}, {"reason", r.reason}};
    return j.dump(-1, ' ', false, Json::error_handler_t::replace) + "\n";
}

// The reverse of line(): both must change together, as the members are read without a test for
// each. False for text that is no JSON object or has an index out of range, which makes gradeAll
// grade everything again itself.
bool fromLine(const std::string& text, std::size_t count, std::vector<Row>& rows, std::vector<char>& got,
              std::string& notJudged) {
    const Json j = Json::parse(text, nullptr, false);
    if (!j.is_object()) return false;
    if (j.contains("notJudged")) {
        // This line has no row, so nothing is marked in `got`; shared throws on the message once
        // the processes are done.
        notJudged = j["notJudged"].get<std::string>();
        return true;
    }
    const std::size_t i = j["i"].get<std::size_t>();
    if (i >= count) return false;
    // Filled by position, in the order in which Row declares its members.
    rows[i] = {j["file"].get<std::string>(), j["student"].get<std::string>(), j["task"].get<std::string>(),
               static_cast<Result>(j["result"].get<int>()), j["score"].get<std::size_t>(), j["max"].get<std::size_t>(),
               j["reason"].get<std::string>()};
    got[i] = 1;
    return true;
}

// Process k grades files k, k + n, k + 2n... and hands each row over as a
// line; the rows come back in the files' order whoever graded them. False
// when a process could not be made or did not finish: the caller grades
// them all itself.
bool shared(const std::vector<Entry>& files, const Class& c, std::size_t n, std::vector<Row>& rows,
            const std::function<void(std::size_t)>& progress) {
    // What each process has sent of a line not yet ended: bytes come in pieces that need not stop
    // at a line's end.
    std::vector<std::string> pending(n);
    std::vector<char> got(files.size());
    std::size_t done = 0;
    std::string notJudged;
    bool read = true;
    const bool whole = shareAmong(
        n,
        [&](std::size_t k, int fd) {
            for (std::size_t i = k; i < files.size(); i += n) {
                try {
                    if (!writeAll(fd, line(i, gradeFile(files[i], c)))) return false;
                } catch (const NotJudged& e) {
                    // An exception cannot cross from one process to another, so its message
                    // travels as a line. The process stops here and leaves its other files, which
                    // no longer matter.
                    return writeAll(fd, Json({{"notJudged", e.message}}).dump() + "\n");
                }
            }
            return true;
        },
        [&](std::size_t k, std::string_view bytes) {
            pending[k].append(bytes);
            // One piece may end several lines or none: after "ab\ncd" the line "ab" is taken and
            // "cd" waits for more.
            for (std::size_t end; (end = pending[k].find('\n')) != std::string::npos;) {
                // fromLine stands before `&& read` so that it still runs after a bad line; the
                // other way round a later notJudged would be missed.
                read = fromLine(pending[k].substr(0, end), files.size(), rows, got, notJudged) && read;
                pending[k].erase(0, end + 1);
                // Counts lines as they arrive, in whatever order the processes finish their files.
                if (progress) progress(++done);
            }
        });
    // Thrown before the result is looked at: returning false would have gradeAll start the same
    // grading once more.
    if (!notJudged.empty()) throw NotJudged{notJudged};
    return whole && read && std::all_of(got.begin(), got.end(), [](char g) { return g != 0; });
}

// Quotes a field only when it holds a comma, a quote or a line break, and doubles the quotes in
// it: say "hi" becomes "say ""hi""".
std::string csvField(const std::string& text) {
    if (text.find_first_of(",\"\r\n") == std::string::npos) return text;
    std::string out = "\"";
    for (const char ch : text) out += ch == '"' ? std::string("\"\"") : std::string(1, ch);
    return out + "\"";
}

std::string dumped(const Json& j) { return j.dump(2, ' ', false, Json::error_handler_t::replace) + "\n"; }

}  // namespace

// A path that stat refuses is kept as a file, so that gradeFile reports why it cannot be read. A
// folder is listed one level deep, its entries taking the folder's place among the paths given.
std::vector<Entry> listFiles(const std::vector<std::string>& given) {
    std::vector<Entry> out;
    for (const std::string& path : given) {
        struct stat st {};
        if (::stat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
            out.push_back({path, {}});
            continue;
        }
        DIR* dir = ::opendir(path.c_str());
        if (!dir) {
            out.push_back({path, "cannot list the folder: " + std::string(std::strerror(errno))});
            continue;
        }
        std::vector<std::string> names;
        // readdir returns null both at the end and on an error; only errno tells them apart, so it
        // must be zero beforehand.
        errno = 0;
        while (const dirent* e = ::readdir(dir)) {
            const std::string name = e->d_name;
            // More than five characters: a file named just ".json" is left out.
            if (name.size() > 5 && name.compare(name.size() - 5, 5, ".json") == 0) names.push_back(name);
        }
        // Saved before closedir, which may change errno.
        const int listed = errno;
        ::closedir(dir);
        // The names read before the error are dropped: one row with the fault, not part of a
        // folder that looks like all of it.
        if (listed != 0) {
            out.push_back({path, "cannot list the folder: " + std::string(std::strerror(listed))});
            continue;
        }
        std::sort(names.begin(), names.end());
        // The path is not empty here, as stat fails for an empty name, so back() is allowed.
        const std::string folder = path.back() == '/' ? path : path + "/";
        for (const std::string& name : names) out.push_back({folder + name, {}});
    }
    return out;
}

std::vector<Row> gradeAll(const std::vector<Entry>& files, const Class& c,
                          const std::function<void(std::size_t)>& progress) {
    std::vector<Row> rows(files.size());
    // A process pays for itself only with a few files to grade.
    const std::size_t n = std::min<std::size_t>(static_cast<std::size_t>(processes()), files.size() / 8);
    // At least two processes with eight files each: 15 files are graded in this process, 16 by
    // two, 40 by five if processes() allows as many.
    if (n >= 2 && shared(files, c, n, rows, progress)) return rows;
    // Also reached when sharing failed. Rows that had come in are overwritten, and the progress
    // starts again at 1.
    for (std::size_t i = 0; i < files.size(); ++i) {
        rows[i] = gradeFile(files[i], c);
        if (progress) progress(i + 1);
    }
    return rows;
}

std::string csv(const std::vector<Row>& rows) {
    std::string out = "file,student,task,result,score,max,reason\r\n";
    for (const Row& r : rows) {
        // Empty fields keep a file that was not graded apart from one that earned 0.
        const bool graded = r.result != Result::invalid;
        out += csvField(r.file) + "," + csvField(r.student) + "," + csvField(r.task) + "," +
               kResultNames[static_cast<int>(r.result)] + "," + (graded ? std::to_string(r.score) : "") + "," +
               (graded ? std::to_string(r.max) : "") + "," + csvField(r.reason) + "\r\n";
    }
    return out;
}

std::string json(const std::vector<Row>& rows) {
    Json all = Json::array();
    for (const Row& r : rows) {
        const bool graded = r.result != Result::invalid;
        // Both arms of the score and max are wrapped in Json because a number and nullptr have no
        // common type for the conditional.
        all.push_back({{"file", r.file},
                       {"student", r.student},
                       {"task", r.task},
                       {"result", kResultNames[static_cast<int>(r.result)]},
                       {"score", graded ? Json(r.score) : Json(nullptr)},
                       {"max", graded ? Json(r.max) : Json(nullptr)},
                       {"reason", r.reason}});
    }
    return dumped(all);
}

// There are two states here and not three: an invalid file is "failed" with 0 of 0, so it adds
// nothing to the total and its output says why.
std::string gradescope(const std::vector<Row>& rows) {
    Json tests = Json::array();
    std::size_t score = 0;
    for (const Row& r : rows) {
        score += r.score;
        tests.push_back({{"name", r.task.empty() ? r.file : r.task + ": " + r.file},
                         {"score", r.score},
                         {"max_score", r.max},
                         {"status", r.result == Result::pass ? "passed" : "failed"},
                         {"output", r.reason}});
    }
    return dumped(Json{{"score", score}, {"tests", tests}});
}

}  // namespace sim::grade
