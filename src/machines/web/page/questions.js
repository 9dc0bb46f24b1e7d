// @ts-check
// Question mode: the run stands at moments and asks what will be true at a
// later moment, from the seed's worksheet; then it goes on, and the module's
// answer at that moment (the worksheet's own, from the screen or the record)
// grades the prediction. The page only compares; it models nothing.

import { STATE_WORDS, fill, onLangChange, pageLang, words } from './texts.js';

/** @typedef {import('./machine.js').Machine} Machine */
/** @typedef {import('./clock.js').Clock} Clock */
/** @typedef {import('./machine.js').Question} Question */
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

// A question is asked this long before its moment (or at the one before it).
export const ASK_AHEAD_SECONDS = 5;
// The labels a state field shows, as the worksheet reads them.
const STATE_LABELS = [STATE_WORDS.notStarted, STATE_WORDS.active, STATE_WORDS.waiting, STATE_WORDS.stopped,
  STATE_WORDS.timeUp];

/** @param {string} given @param {Question['kind']} kind @returns {boolean} whether it can be an answer */
const answerable = (given, kind) => (kind === 'state' ? given !== '' : /^[0-9]{1,9}$/.test(given));

/**
 * @param {Machine} machine
 * @param {Clock} clock
 * @param {{ panel: HTMLElement, mode: HTMLInputElement, modeLabel: HTMLElement, screen: HTMLElement }} els
 */
export function wireQuestions(machine, clock, { panel, mode, modeLabel, screen }) {
  const ask = document.createElement('p'), form = document.createElement('form');
  const label = document.createElement('label'), labelText = document.createElement('span');
  const number = document.createElement('input'), state = document.createElement('select');
  const submit = document.createElement('button'), result = document.createElement('p');
  const score = document.createElement('p');
  number.inputMode = 'numeric';
  number.autocomplete = 'off';
  number.size = 6;
  number.id = 'question-number';
  state.id = 'question-state';
  state.lang = 'ru';  // the screen's words
  state.append(...STATE_LABELS.map((s) => new Option(s, s)));
  submit.type = 'submit';
  result.setAttribute('role', 'status');
  label.append(labelText, ' ', number, state);
  form.append(label, ' ', submit);
  const body = document.createElement('div');
  body.append(ask, form, result, score);
  panel.append(body);

  /** @type {Question[]} */
  let qs = [];
  /** @type {Status[]} */
  let status = [];
  /** @type {Array<string | null>} */
  let given = [];
  /** @type {Grade[]} */
  let grades = [];
  let on = false, following = false, ownUntil = Infinity;
  let refused = '';  // what was wrong with the last answer typed, if anything

  const asked = () => status.indexOf('asked');
  /** @param {number} seconds */
  const clockOf = (seconds) => Math.round(seconds * machine.hz);
  /** @param {number} i @returns {number} the clock at which question i is asked */
  const askClock = (i) => clockOf(Math.max(i ? qs[i - 1].t : 0, qs[i].t - ASK_AHEAD_SECONDS));
  const at = () => (clock.state === 'ended' ? clock.endClock : machine.reached());

  /** Every question of the run afresh: a new run, not a seek in one. */
  function restart() {
    qs = [];
    status = [];
    given = [];
    grades = [];
    refused = '';
  }

  /** @param {number} i @param {Question} q @param {number} now */
  function gradeIfShown(i, q, now) {
    const passed = clockOf(q.t) <= now;
    // Never shown (the mode came on later, or a seek went past it): not counted.
    if (passed && status[i] === 'coming') status[i] = 'done';
    // Shown and not answered by its moment: counted without an answer.
    if (passed && status[i] === 'asked') status[i] = 'given';
    if (status[i] !== 'given') return;
    const answer = machine.questionAnswer(i);
    if (!answer) return;
    const a = q.kind === 'state' ? String(JSON.parse(answer)) : answer, g = given[i];
    status[i] = 'done';
    grades.push({ t: q.t, kind: q.kind, given: g, answer: a,
      right: g !== null && (q.kind === 'state' ? g === a : Number(g) === Number(a)) });
  }

  /** Grades what the run has answered, then asks or sets the next stop. */
  function follow() {
    if (!on || following || clock.state === 'setup') return;
    following = true;
    try {
      if (!qs.length) {
        qs = machine.runQuestions();
        status = qs.map(() => /** @type {Status} */ ('coming'));
        given = qs.map(() => null);
      }
      const now = at();
      qs.forEach((q, i) => gradeIfShown(i, q, now));
      // The run has ended before these moments: they have no answer.
      if (clock.state === 'ended') status = status.map(() => /** @type {Status} */ ('done'));
      const next = status.indexOf('coming');
      if (asked() < 0 && next >= 0 && askClock(next) <= now) {
        status[next] = 'asked';
        refused = '';
        if (clock.state === 'running') clock.setPaused(true);
        setUntil(Infinity);
        show();
        if (document.activeElement === screen || document.activeElement === document.body) {
          (qs[next].kind === 'state' ? state : number).focus({ preventScroll: true });
        }
      } else if (asked() < 0) {
        setUntil(next >= 0 ? askClock(next) : Infinity);
      }
    } finally {
      following = false;
    }
    show();
  }

  /** @param {number} c where the clock pauses next for a question */
  function setUntil(c) {
    if (clock.untilClock === c) return;
    clock.untilClock = ownUntil = c;
    clock.schedule();
  }

  /**
   * Answers the question that waits; the run goes on to its moment.
   * @param {string} text
   * @returns {boolean} whether it was taken
   */
  function answer(text) {
    const i = asked();
    if (i < 0) return false;
    const g = text.trim();
    refused = answerable(g, qs[i].kind) ? '' : words().quest.notNumber;
    if (refused) { show(); return false; }
    given[i] = g;
    status[i] = 'given';
    clock.setPaused(false);
    follow();
    if (panel.contains(document.activeElement)) screen.focus({ preventScroll: true });
    return true;
  }

  /** @param {boolean} to */
  function setMode(to) {
    on = to;
    mode.checked = to;
    if (!to) {
      const i = asked();
      if (i >= 0) status[i] = 'coming';
      if (clock.untilClock === ownUntil) setUntil(Infinity);
    }
    follow();
    show();
  }

  function show() {
    const w = words().quest, i = asked();
    modeLabel.textContent = w.mode;
    panel.setAttribute('aria-label', w.group);
    body.hidden = !on;
    form.hidden = i < 0;
    if (i >= 0) {
      const q = qs[i];
      ask.textContent = pageLang() === 'ru' ? q.text_ru : q.text_en;
      number.hidden = q.kind === 'state';
      state.hidden = q.kind !== 'state';
      labelText.textContent = w.yourAnswer;
      submit.textContent = w.answer;
    } else {
      ask.textContent = given.some((g, k) => g !== null && status[k] === 'given') ? w.goesOn : '';
    }
    const last = grades[grades.length - 1];
    if (refused) result.textContent = refused;
    else if (!last) result.textContent = '';
    else {
      // A state's label is the screen's, in Russian.
      /** @param {string} x @returns {Array<string | [import('./words.js').Lang, string]>} */
      const piece = (x) => (last.kind === 'state' ? [['ru', x]] : [x]);
      const a = piece(last.answer);
      fill(result, last.right ? w.right(last.t, a) : w.wrong(last.t, a, last.given === null ? null : piece(last.given)));
    }
    score.textContent = grades.length ? w.score(grades.filter((g) => g.right).length, grades.length) : '';
  }

  form.addEventListener('submit', (e) => {
    e.preventDefault();
    const i = asked();
    if (i >= 0 && answer(qs[i].kind === 'state' ? state.value : number.value)) number.value = '';
  });
  // A key that went down in the answer and comes up elsewhere (Enter, once
  // the screen has the keys again) is the answer's, not the program's.
  let answering = '';
  form.addEventListener('keydown', (e) => { answering = e.code; });
  window.addEventListener('keyup', (e) => {
    if (e.code !== answering) return;
    answering = '';
    if (!(e.target instanceof Node && form.contains(e.target))) e.stopImmediatePropagation();
  }, { capture: true });
  mode.addEventListener('change', () => setMode(mode.checked));
  onLangChange(show);
  show();

  return {
    follow, restart, setMode, answer,
    /** @returns {boolean} a question waits: the run stands until it is answered */
    holds: () => on && asked() >= 0,
    /** @returns {boolean} */
    on: () => on,
    /** @returns {Question[]} the run's questions */
    questions: () => (clock.state === 'setup' ? [] : machine.runQuestions()),
    /** @returns {Question | null} */
    pending: () => (on && asked() >= 0 ? qs[asked()] : null),
    /** @returns {Grade[]} */
    grades: () => grades.slice(),
  };
}
