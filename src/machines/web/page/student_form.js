// @ts-check
// Asking the student's name, once: a small form that comes up when a name is
// needed (a solution to save, a challenge whose seed is each student's own)
// and, once a name it takes is given, keeps it and does what waited for it.

import { el, input } from './dom.js';
import { LONGEST_STUDENT, isStudentName, keepStudent, student } from './student.js';
import { onLangChange, words } from './texts.js';

/** @type {((name: string) => void) | null} what waits for the name */
let waiting = null;

/** The form's words. */
function show() {
  const w = words().student;
  el('student-label').textContent = w.label;
  el('student-ok').textContent = w.ok;
}

/**
 * The name, then `then`: at once when the page has it, else once the
 * student has given it.
 * @param {(name: string) => void} then
 */
export function withStudent(then) {
  const name = student();
  if (name !== null) { then(name); return; }
  waiting = then;
  const form = el('student-form'), field = input('student');
  form.hidden = false;
  el('student-note').textContent = words().student.why;
  field.focus({ preventScroll: true });
  form.scrollIntoView({ block: 'nearest' });
}

/** The form, wired once. */
export function wireStudentForm() {
  const form = el('student-form'), field = input('student');
  field.value = student() ?? '';
  form.addEventListener('submit', (e) => {
    e.preventDefault();
    const name = field.value.trim();
    if (!isStudentName(name)) { el('student-note').textContent = words().student.refused(LONGEST_STUDENT); return; }
    keepStudent(name);
    form.hidden = true;
    const then = waiting;
    waiting = null;
    if (then) then(name);
  });
  onLangChange(show);
  show();
}
