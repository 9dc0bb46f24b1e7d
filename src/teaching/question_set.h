// A teacher's question set: the worksheet's JSON without its answers, with
// moments and kinds of the teacher's choosing. Read here alike for zolt-sim
// and the browser module, so that a set is asked and graded on the run as
// the generated questions are.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "teaching/worksheet.h"

namespace teaching {

// The latest second a set may ask about, its most questions and the longest
// text of one.
inline constexpr int kSetLatestSecond = 3600;
inline constexpr std::size_t kSetMostQuestions = 100;
inline constexpr std::size_t kSetTextMaxBytes = 500;

struct QuestionSet {
    std::string id;  // empty: none
    // The run's seed: the set's own, the run's (any), or one per student
    // from the set's id.
    enum class Seed { any, fixed, perStudent } seedRule = Seed::any;
    std::uint64_t seed = 0;
    std::vector<Question> questions;
};

// The set in `text`, its questions in time order without answers; a
// question without "asked" is asked as the generated ones are. False with
// what is wrong and where in `fault`, one line.
bool readQuestionSet(std::string_view text, QuestionSet& set, std::string& fault);

// The set as the worksheet has it without answers, its seed as the set says.
std::string json(const QuestionSet& set);

// The latest second the questions ask about.
int latestSecond(const std::vector<Question>& questions);

}  // namespace teaching
