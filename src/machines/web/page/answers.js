// @ts-check
// Question mode's answers as a file, zolt-questions-STUDENT.json, which
// zolt-sim --grade grades on the same run: its seed, the keys pressed (and
// how many of them the questions were picked with) and, where the student
// drew by hand, the draws, up to the last question; a variant's constants.

import { download } from './dom.js';
import { keyNames, runQuestionsId } from './machine_teaching.js';
import { variantJson } from './machine_variant.js';
import { solutionFileName } from './student.js';
import { withStudent } from './student_form.js';

/** @typedef {import('./questions.js').Quest} Quest */

/**
 * The answer file as src/teaching/answers.cpp reads it.
 * @param {Quest} q @param {string | null} name the student's
 * @returns {string | null} null before the run has questions
 */
export function answersFile(q, name) {
  const { machine, clock } = q;
  if (!clock.run || !q.qs.length) return null;
  const answers = q.qs.flatMap((question, i) => {
    const g = q.given[i];
    return g === null ? [] : [{ t: question.t, answer: question.kind === 'state' ? g : Number(g) }];
  });
  const last = Math.round(q.qs[q.qs.length - 1].t * machine.hz);
  const presses = clock.keys.filter(([at, b]) => b < 0x80 && at <= last);
  const steered = clock.chose || clock.draws.length > 0;
  const variant = variantJson(machine);
  return '{"seed": ' + clock.run.seed + (name === null ? '' : ', "student": ' + JSON.stringify(name)) +
    ', "questions": ' + JSON.stringify(runQuestionsId(machine)) + ', "answers": ' + JSON.stringify(answers) +
    (presses.length ? ', "keys": ' + JSON.stringify(keyNames(machine, presses)) : '') +
    // Keys typed during the run come after those it started with, which the questions were picked on.
    (q.picked < presses.length ? ', "picked": ' + q.picked : '') +
    (steered ? ', "draws": ' + JSON.stringify(machine.madeDraws(last)) : '') +
    (variant === '{}' ? '' : ', "variant": ' + variant) + ', "version": 1}\n';
}

/** @param {Quest} q saves the answers once the page has the student's name */
export function saveAnswers(q) {
  withStudent((name) => {
    const text = answersFile(q, name);
    if (text) download(solutionFileName('questions', name), new Blob([text], { type: 'application/json' }));
  });
}
