// @ts-check
// The student's name: kept in the browser once given (or from a link's
// student=), written into every solution saved and into its file's name, and
// what a per-student seed is made of (the module's zolt_student_seed).

import { plainName } from './files.js';
import { quoted } from './values.js';

// The most characters a name has: teaching::kLongestStudent, the rule of
// teaching::isStudentName (a test holds the two together).
export const LONGEST_STUDENT = 100;
const KEPT = 'zolt-student';

/** @param {string} name @returns {boolean} 1 to LONGEST_STUDENT characters, none a control, as zolt-sim reads "student" */
export function isStudentName(name) {
  let n = 0;
  for (const ch of name) {
    const c = /** @type {number} */ (ch.codePointAt(0));
    // A lone surrogate is no UTF-8 at all.
    if (c < 0x20 || c === 0x7F || (c >= 0xD800 && c <= 0xDFFF)) return false;
    n++;
  }
  return n >= 1 && n <= LONGEST_STUDENT;
}

/** @param {string} name @returns {string} what is wrong with it as a link's student=, '' when nothing */
export function studentError(name) {
  return isStudentName(name) ? ''
    : 'student: ' + quoted(name) + ' is not a name of 1 to ' + LONGEST_STUDENT + ' characters without control characters';
}

/** @type {string | null} the name from a link, over the one kept */
let fromLink = null;

/** @param {string | null} name a link's student=, already checked */
export function setLinkStudent(name) { fromLink = name; }

/** @returns {string | null} the student's name, null until given */
export function student() {
  if (fromLink !== null) return fromLink;
  try {
    const kept = localStorage.getItem(KEPT);
    return kept !== null && isStudentName(kept) ? kept : null;
  } catch (e) {
    return null;  // storage refused (a private window): asked again next time
  }
}

/** @param {string} name a name that isStudentName takes, kept from now on */
export function keepStudent(name) {
  fromLink = null;
  try { localStorage.setItem(KEPT, name); } catch (e) { fromLink = name; }
}

/**
 * The file a solution is saved as: zolt-CHALLENGE-STUDENT.json, the name
 * made one plain file name (no separators of any system) and cut to fit.
 * @param {string} id @param {string | null} name
 * @returns {string}
 */
export function solutionFileName(id, name) {
  // eslint-disable-next-line no-control-regex
  const stem = 'zolt-' + id + (name === null ? '' : '-' + name.replace(/[\\/:*?"<>|\u0000-\u001f\u007f]/g, '_'));
  return plainName(stem, '.json');
}
