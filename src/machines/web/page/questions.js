// @ts-check
// Question mode: the run stands at each question's asking moment (the
// worksheet's "asked") and asks what will be true at a later moment; a seek
// does not pass a question unanswered. Then it goes on, and the module's
// answer at that moment (the worksheet's own, from the screen or the record)
// grades the prediction. The page only compares; it models nothing. The panel
// that asks is question_panel.js's.

import { buildQuestionPanel, showQuestion } from './question_panel.js';
import { onLangChange, words } from './texts.js';

/** @typedef {import('./machine.js').Machine} Machine */
/** @typedef {import('./clock.js').Clock} Clock */
/** @typedef {import('./machine.js').Question} Question */
/** @typedef {import('./question_panel.js').QuestionPanel} QuestionPanel */
/**
 * A question whose moment the run has been through.
 * @typedef {object} Grade
 * @property {number} t
 * @property {Question['kind']} kind
 * @property {string | null} given null: the moment came with the question unanswered
 * @property {string} answer as the worksheet has it, a number's digits or a state's label
 * @property {boolean} right
 */
/** @typedef {'coming' | 'asked' | 'given' | 'done'} Status */
/**
 * Question mode's state.
 * @typedef {object} Quest
 * @property {Machine} machine
 * @property {Clock} clock
 * @property {QuestionPanel} ui
 * @property {Question[]} qs the run's questions, once it has them
 * @property {Status[]} status each question's
 * @property {Array<string | null>} given each question's answer, null for none
 * @property {Grade[]} grades in the order their moments came
 * @property {boolean} on question mode is on
 * @property {boolean} following follow() is under way (it pauses the clock, which follows again)
 * @property {number} ownUntil the clock's stop that question mode set
 * @property {string} refused what was wrong with the last answer typed, if anything
 * @property {number | null} stopped a seek stopped at the asking moment of the question that waits (seconds)
 * @property {string} answering the code of a key that went down in the answer, '' once it is up
 */

/** @param {string} given @param {Question['kind']} kind @returns {boolean} whether it can be an answer */
const answerable = (given, kind) => (kind === 'state' ? given !== '' : /^[0-9]{1,9}$/.test(given));

/** @param {Quest} q @returns {number} the question asked, -1 for none */
const asked = (q) => q.status.indexOf('asked');
/** @param {Quest} q @param {number} seconds */
const clockOf = (q, seconds) => Math.round(seconds * q.machine.hz);
/** @param {Quest} q @param {number} i @returns {number} the clock at which question i is asked, the module's */
const askClock = (q, i) => clockOf(q, q.qs[i].asked);

/** @param {Quest} q every question of the run afresh: a new run, not a seek in one */
function restart(q) {
  q.qs = [];
  q.status = [];
  q.given = [];
  q.grades = [];
  q.refused = '';
  q.stopped = null;
}

/**
 * Where a seek goes in question mode: not past a question still to answer,
 * which it stops at and asks; a question waiting beyond the moment sought is
 * asked again when the run comes to it.
 * @param {Quest} q @param {number | string} t the moment asked for
 * @returns {number | string} the moment to seek to
 */
function seekTo(q, t) {
  const s = Number(t);
  q.stopped = null;
  if (!q.on || !q.qs.length || typeof t === 'string' && t.trim() === '' || !Number.isFinite(s)) return t;
  const c = clockOf(q, s);
  q.status.forEach((st, i) => { if (st === 'asked' && askClock(q, i) > c) q.status[i] = 'coming'; });
  const i = q.status.findIndex((st, k) => (st === 'coming' || st === 'asked') && askClock(q, k) < c);
  if (i < 0) return t;
  q.stopped = q.qs[i].asked;
  return q.qs[i].asked;
}

/** @param {Quest} q @param {number} i @param {Question} question @param {number} now */
function gradeIfShown(q, i, question, now) {
  const passed = clockOf(q, question.t) <= now;
  // Never shown (the mode came on later, or a seek went past it): not counted.
  if (passed && q.status[i] === 'coming') q.status[i] = 'done';
  // Shown and not answered by its moment: counted without an answer.
  if (passed && q.status[i] === 'asked') q.status[i] = 'given';
  if (q.status[i] !== 'given') return;
  const answer = q.machine.questionAnswer(i);
  if (!answer) return;
  const a = question.kind === 'state' ? String(JSON.parse(answer)) : answer, g = q.given[i];
  q.status[i] = 'done';
  q.grades.push({ t: question.t, kind: question.kind, given: g, answer: a,
    right: g !== null && (question.kind === 'state' ? g === a : Number(g) === Number(a)) });
}

/** @param {Quest} q grades what the run has answered, then asks or sets the next stop */
function follow(q) {
  const { clock } = q;
  if (!q.on || q.following || clock.state === 'setup') return;
  q.following = true;
  try {
    if (!q.qs.length) {
      q.qs = q.machine.runQuestions();
      q.status = q.qs.map(() => /** @type {Status} */ ('coming'));
      q.given = q.qs.map(() => null);
    }
    const now = clock.state === 'ended' ? clock.endClock : q.machine.reached();
    q.qs.forEach((question, i) => gradeIfShown(q, i, question, now));
    // The run has ended before these moments: they have no answer.
    if (clock.state === 'ended') q.status = q.status.map(() => /** @type {Status} */ ('done'));
    const next = q.status.indexOf('coming');
    if (asked(q) < 0 && next >= 0 && askClock(q, next) <= now) ask(q, next);
    else if (asked(q) < 0) setUntil(q, next >= 0 ? askClock(q, next) : Infinity);
  } finally {
    q.following = false;
  }
  showQuestion(q);
}

/** @param {Quest} q @param {number} next the question asked now: the run stands until it is answered */
function ask(q, next) {
  q.status[next] = 'asked';
  q.refused = '';
  if (q.clock.state === 'running') q.clock.setPaused(true);
  setUntil(q, Infinity);
  showQuestion(q);
  if (document.activeElement === q.ui.screen || document.activeElement === document.body) {
    (q.qs[next].kind === 'state' ? q.ui.state : q.ui.number).focus({ preventScroll: true });
  }
}

/** @param {Quest} q @param {number} c where the clock pauses next for a question */
function setUntil(q, c) {
  if (q.clock.untilClock === c) return;
  q.clock.untilClock = q.ownUntil = c;
  q.clock.schedule();
}

/**
 * Answers the question that waits; the run goes on to its moment.
 * @param {Quest} q @param {string} text
 * @returns {boolean} whether it was taken
 */
function answer(q, text) {
  const i = asked(q);
  if (i < 0) return false;
  const g = text.trim();
  q.refused = answerable(g, q.qs[i].kind) ? '' : words().quest.notNumber;
  if (q.refused) { showQuestion(q); return false; }
  q.given[i] = g;
  q.status[i] = 'given';
  q.stopped = null;
  q.clock.setPaused(false);
  follow(q);
  if (q.ui.panel.contains(document.activeElement)) q.ui.screen.focus({ preventScroll: true });
  return true;
}

/** @param {Quest} q @param {boolean} to */
function setMode(q, to) {
  q.on = to;
  q.ui.mode.checked = to;
  if (!to) {
    const i = asked(q);
    if (i >= 0) q.status[i] = 'coming';
    if (q.clock.untilClock === q.ownUntil) setUntil(q, Infinity);
  }
  follow(q);
  showQuestion(q);
}

/** @param {Quest} q the panel's form and mode switch */
function wireForm(q) {
  const { form, number, state, mode } = q.ui;
  form.addEventListener('submit', (e) => {
    e.preventDefault();
    const i = asked(q);
    if (i >= 0 && answer(q, q.qs[i].kind === 'state' ? state.value : number.value)) number.value = '';
  });
  // A key that went down in the answer and comes up elsewhere (Enter, once
  // the screen has the keys again) is the answer's, not the program's.
  form.addEventListener('keydown', (e) => { q.answering = e.code; });
  window.addEventListener('keyup', (e) => {
    if (e.code !== q.answering) return;
    q.answering = '';
    if (!(e.target instanceof Node && form.contains(e.target))) e.stopImmediatePropagation();
  }, { capture: true });
  mode.addEventListener('change', () => setMode(q, mode.checked));
}

/**
 * @param {Machine} machine
 * @param {Clock} clock
 * @param {{ panel: HTMLElement, mode: HTMLInputElement, modeLabel: HTMLElement, screen: HTMLElement }} els
 */
export function wireQuestions(machine, clock, els) {
  /** @type {Quest} */
  const q = { machine, clock, ui: buildQuestionPanel(els), qs: [], status: [], given: [], grades: [], on: false,
    following: false, ownUntil: Infinity, refused: '', stopped: null, answering: '' };
  wireForm(q);
  onLangChange(() => showQuestion(q));
  showQuestion(q);

  return {
    follow: () => follow(q),
    restart: () => restart(q),
    /** @param {number | string} t @returns {number | string} where a seek to t goes */
    seekTo: (t) => seekTo(q, t),
    /** @param {boolean} to */
    setMode: (to) => setMode(q, to),
    /** @param {string} text */
    answer: (text) => answer(q, text),
    /** @returns {boolean} a question waits: the run stands until it is answered */
    holds: () => q.on && asked(q) >= 0,
    /** @returns {boolean} */
    on: () => q.on,
    /** @returns {Question[]} the run's questions */
    questions: () => (clock.state === 'setup' ? [] : machine.runQuestions()),
    /** @returns {Question | null} */
    pending: () => (q.on && asked(q) >= 0 ? q.qs[asked(q)] : null),
    /** @returns {Grade[]} */
    grades: () => q.grades.slice(),
    /** @returns {boolean} every question of the run is past: graded, or its moment gone unshown */
    finished: () => q.qs.length > 0 && q.status.every((s) => s === 'done'),
  };
}
