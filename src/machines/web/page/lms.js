// @ts-check
// The page as a lesson of an LMS (a SCO of the SCORM package that
// scripts/package.sh --scorm makes): the LMS's run-time API, found as SCORM
// 2004 and 1.2 say, gives the learner's name as the student and takes the
// result of the lesson the package launched, a challenge's verdict or
// question mode's score, once: set, committed and the session finished.
// Outside an LMS no API is found and nothing here does anything.

import { isStudentName } from './student.js';

/**
 * One edition's API: the window property it is found by, how many frames up
 * the standard's search looks, its calls and the elements the page uses.
 * @typedef {object} Edition
 * @property {string} name @property {number} levels
 * @property {string} init @property {string} get @property {string} set @property {string} commit
 * @property {string} finish @property {string} learner
 * @property {string} status the element that says whether the lesson is under way
 * @property {(lms: Lms, passed: boolean | null, right: number, of: number) => void} result
 */
/**
 * A session with the LMS.
 * @typedef {object} Lms
 * @property {Edition} edition
 * @property {any} api the LMS's object
 * @property {string | null} lesson the challenge the package launched the page on, or 'questions' for
 *   question mode; null: the page itself, whose results are not the LMS's
 * @property {boolean} done the result is in, or the session is over
 */
/** @typedef {import('./page.js').Parts} Parts */

/** @param {Lms} lms @param {string} element @param {string | number} value */
const put = (lms, element, value) => lms.api[lms.edition.set](element, String(value));
/** @param {Lms} lms @param {string} element @returns {string} */
const got = (lms, element) => String(lms.api[lms.edition.get](element) ?? '');

/** @type {Edition[]} the later edition first, as an LMS that offers both would be spoken to */
const EDITIONS = [
  { name: 'API_1484_11', levels: 500, init: 'Initialize', get: 'GetValue', set: 'SetValue', commit: 'Commit',
    finish: 'Terminate', learner: 'cmi.learner_name', status: 'cmi.completion_status',
    result(lms, passed, right, of) {
      put(lms, 'cmi.score.min', 0);
      put(lms, 'cmi.score.max', of);
      put(lms, 'cmi.score.raw', right);
      put(lms, 'cmi.score.scaled', of > 0 ? Number((right / of).toFixed(7)) : 0);
      put(lms, 'cmi.completion_status', 'completed');
      // Without a verdict, the LMS's passing score (if it has one) decides.
      if (passed !== null) put(lms, 'cmi.success_status', passed ? 'passed' : 'failed');
    } },
  { name: 'API', levels: 7, init: 'LMSInitialize', get: 'LMSGetValue', set: 'LMSSetValue', commit: 'LMSCommit',
    finish: 'LMSFinish', learner: 'cmi.core.student_name', status: 'cmi.core.lesson_status',
    result(lms, passed, right, of) {
      // 1.2 holds a score from 0 to 100: the share right, in per cent.
      put(lms, 'cmi.core.score.min', 0);
      put(lms, 'cmi.core.score.max', 100);
      put(lms, 'cmi.core.score.raw', of > 0 ? Math.round((100 * right) / of) : 0);
      // "completed" and a score: an LMS with a mastery score makes it passed or failed.
      put(lms, 'cmi.core.lesson_status', passed === null ? 'completed' : passed ? 'passed' : 'failed');
    } },
];

/**
 * The standard's search: the window, then its parents up to `levels` frames
 * up. A frame of another origin is passed over, as it cannot be the LMS's.
 * @param {Window | null} from @param {string} name @param {number} levels @returns {any}
 */
function scan(from, name, levels) {
  let win = from;
  for (let n = 0; win && n <= levels; n++) {
    try {
      const api = Reflect.get(win, name);
      if (api) return api;
    } catch (e) { /* another origin's frame */ }
    if (win.parent === win) break;
    win = win.parent;
  }
  return null;
}

/** @returns {Lms | null} the session with the LMS that launched the page, null outside one */
export function connectLms() {
  for (const edition of EDITIONS) {
    const api = scan(window, edition.name, edition.levels) ?? scan(window.opener, edition.name, edition.levels);
    if (!api || typeof api[edition.init] !== 'function') continue;
    try {
      if (String(api[edition.init]('')) !== 'true') return null;
      const q = new URLSearchParams(location.search);
      const lesson = q.get('challenge') || (q.get('mode') === 'questions' ? 'questions' : null);
      const lms = { edition, api, lesson, done: false };
      if (/^(not attempted|unknown|)$/.test(got(lms, edition.status))) put(lms, edition.status, 'incomplete');
      lms.api[edition.commit]('');
      // A lesson left before its result is in ends the session all the same.
      window.addEventListener('pagehide', () => finish(lms));
      return lms;
    } catch (e) {
      return null;  // an API that throws is no LMS the page can report to
    }
  }
  return null;
}

/** @param {Lms} lms @returns {string | null} the learner's name as the LMS gives it, if it can be a student's */
export function lmsStudent(lms) {
  const name = got(lms, lms.edition.learner).trim();
  return isStudentName(name) ? name : null;
}

/**
 * The session's end, once: the result if there is one, committed, finished.
 * @param {Lms} lms @param {{ passed: boolean | null, right: number, of: number }} [result]
 */
function finish(lms, result) {
  if (lms.done) return;
  lms.done = true;
  if (result) lms.edition.result(lms, result.passed, result.right, result.of);
  lms.api[lms.edition.commit]('');
  lms.api[lms.edition.finish]('');
}

/**
 * After the machine has run on: the lesson's result, once it is in: the
 * launched challenge's verdict (1 of 1 or 0 of 1), or, once every question
 * of the run is past, question mode's count right of them all.
 * @param {Lms} lms @param {Parts} parts
 */
export function followLms(lms, { machine, clock, challenge, quest }) {
  if (lms.done || !clock.run || lms.lesson === null) return;
  if (lms.lesson === 'questions') {
    if (!quest.on() || !quest.finished()) return;
    finish(lms, { passed: null, right: quest.grades().filter((g) => g.right).length, of: quest.questions().length });
  } else {
    const v = challenge.current() >= 0 ? machine.challengeVerdict() : null;
    if (!v || challenge.state()?.id !== lms.lesson) return;
    finish(lms, { passed: v.passed, right: v.passed ? 1 : 0, of: 1 });
  }
}
