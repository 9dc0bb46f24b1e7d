// A challenge's solution replayed on the virtual-time machine: the program
// run with the solution's seed, keys and draws, its record handed to the
// challenge's judge.
#pragma once

#include <string>
#include <vector>

#include "machines/sim/sim.h"
#include "teaching/answers.h"
#include "teaching/challenges.h"
#include "teaching/question_set.h"

namespace sim {

// A replay that judges nothing: the program did not start (a missing or
// unreadable text file, a bad position, another number of arguments) or its
// run broke off with a run-time error.
struct NotJudged {
    std::string message;  // one line, the program's own words included
};

// Throws NotJudged when the run of the program with `args` did not start or
// broke off: nothing of it is to judge or to compare.
void throwIfNotJudged(const Outcome& outcome, const std::vector<std::string>& args);

// Replays the solution on the program with `args` (its POSITION and TEXTFILE);
// throws teaching::NotASolution for a key that zolt-sim --key would refuse,
// NotJudged for a run that did not start (before any verdict, the budget's
// included).
teaching::Verdict replay(const teaching::Challenge& challenge, const teaching::Solution& solution,
                         const std::vector<std::string>& args);

// Throws NotJudged when the program does not start with `args`: what every
// grade of a class depends on, checked once before any file.
void checkStarts(const std::vector<std::string>& args);

// The questions of an answer file's run, answered as --worksheet answers
// them: the teacher's `set`, else the seed's own, picked on its preview.
// Questions whose moment the run ended before are left out, as the page
// grades none of them. False with the fault for a key or a draw the run
// cannot take; throws NotJudged for a run that did not start.
bool answerRun(const teaching::AnswerFile& file, const teaching::QuestionSet* set,
               const std::vector<std::string>& args, std::vector<teaching::Question>& answered, std::string& fault);

}  // namespace sim
