// A student's answers to question mode's questions, as the page saves them
// (zolt-questions-STUDENT.json), and their grade on the run they were given
// on. zolt-sim grades the file on that run; the page grades each answer as it
// comes, with the same answerRight.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "state/constants.h"
#include "teaching/languages.h"
#include "teaching/worksheet.h"

namespace teaching {

// The id of the seed's own questions where a teacher's set would name its
// own: the one studentSeed makes the generated questions' seeds from.
inline constexpr std::string_view kOwnQuestions = "questions";

struct AnswerFile {
    std::uint64_t seed = 0;
    std::string student;    // "" for none
    std::string questions;  // kOwnQuestions, or the id of the teacher's set
    struct Given {
        int seconds;        // the question's moment, "t"
        std::string text;   // as typed: a number's digits, or a state's label
    };
    std::vector<Given> answers;
    // The run's keys ("T:NAME", as --key takes them) and the scheduler's
    // draws by hand, when the student gave any.
    std::vector<std::string> keys;
    std::vector<std::uint8_t> draws;
    // The seed's own questions are picked on the run with the keys it was
    // started with: the first `picked` of `keys`; those pressed later
    // change the answers, not the questions.
    std::size_t picked = 0;
    // The run's constants: a variant's, or the program as written.
    zolt::Constants constants = zolt::kAsWritten;
};

// {"seed": N, "student": NAME, "questions": ID, "answers": [{"t": T,
// "answer": A}, ...], "keys": [...], "picked": N, "draws": [...], "variant":
// {"pause": 200, ...}, "version": 1}; "student", "keys", "draws", "picked"
// (the keys the questions were picked with, all by default) and "variant"
// (the program as written when left out) may be left out. False with one line in
// `fault`.
bool readAnswers(std::string_view text, AnswerFile& out, std::string& fault);

// A file's answers against the run's questions, answered.
struct AnswerGrade {
    std::size_t right = 0, total = 0;
    Texts why;  // which were right, wrong or not answered, in each language
};
// False with the fault when an answer is to no question of the run (another
// seed's or set's questions).
bool gradeAnswers(const std::vector<Question>& answered, const AnswerFile& file, AnswerGrade& out, std::string& fault);

}  // namespace teaching
