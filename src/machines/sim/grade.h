// A class graded in one go (zolt-sim --grade): every solution and answer
// file replayed on the virtual-time machine, one row each, shared among
// processes, and the rows as CSV, JSON or a Gradescope autograder's results.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "teaching/languages.h"
#include "teaching/question_set.h"

namespace sim::grade {

enum class Result { pass, fail, invalid };

struct Row {
    std::string file;     // as given, or the folder's path and the entry's name; controls made visible
    std::string student;  // "" for none
    std::string task;     // the challenge's id, "questions" or the set's id; "" for an invalid file
    Result result = Result::invalid;
    std::size_t score = 0, max = 0;  // nothing for an invalid file
    std::string reason;
};

// The files to grade: each path given in its place, a folder's entries whose
// names end in .json in byte order. A folder that cannot be listed is a row
// of its own (`rows`, by its place); every other entry is a path to grade.
struct Entry {
    std::string path;
    std::string fault;  // a folder that cannot be listed: why
};
std::vector<Entry> listFiles(const std::vector<std::string>& given);

struct Class {
    const teaching::QuestionSet* set = nullptr;  // --questions, for the answers to it
    std::vector<std::string> args;               // the program's, POSITION TEXTFILE
    teaching::Lang lang = teaching::kDefaultLang;  // the language of the reasons
};

// One row a file, in order; `progress` is told how many are done as they
// come. Throws sim::NotJudged when the program's run cannot be judged.
std::vector<Row> gradeAll(const std::vector<Entry>& files, const Class& setting,
                          const std::function<void(std::size_t done)>& progress);

// RFC 4180: the header file,student,task,result,score,max,reason, CR LF
// line ends; an invalid file's score and max empty.
std::string csv(const std::vector<Row>& rows);
// An array of objects with the same members; an invalid file's score and
// max null.
std::string json(const std::vector<Row>& rows);
// A Gradescope results.json: "score" and one test a file.
std::string gradescope(const std::vector<Row>& rows);

}  // namespace sim::grade
