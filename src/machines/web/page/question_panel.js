// @ts-check
// Question mode's panel: its switch's words, the question that waits with the
// field for the answer, the last grade and the score.

import { SCREEN_LANG, inLang } from './languages.js';
import { STATE_WORDS, fill, pageLang, words } from './texts.js';

/** @typedef {import('./questions.js').Quest} Quest */
/** @typedef {import('./texts.js').Lang} Lang */
/**
 * @typedef {object} QuestionPanel
 * @property {HTMLElement} panel
 * @property {HTMLInputElement} mode the switch
 * @property {HTMLElement} modeLabel
 * @property {HTMLElement} screen where the keys go back to once answered
 * @property {HTMLElement} body all but the switch, shown in question mode
 * @property {HTMLElement} ask the question, or what the run does now
 * @property {HTMLFormElement} form
 * @property {HTMLElement} labelText
 * @property {HTMLInputElement} number the answer that is a number
 * @property {HTMLSelectElement} state the answer that is a state's label
 * @property {HTMLButtonElement} submit
 * @property {HTMLElement} result the last grade, or why the answer was refused
 * @property {HTMLElement} score
 * @property {HTMLButtonElement} save the answers as a file
 */

// The labels a state field shows, as the worksheet reads them.
const STATE_LABELS = [STATE_WORDS.notStarted, STATE_WORDS.active, STATE_WORDS.waiting, STATE_WORDS.stopped,
  STATE_WORDS.timeUp];

/**
 * @param {{ panel: HTMLElement, mode: HTMLInputElement, modeLabel: HTMLElement, screen: HTMLElement }} els
 * @returns {QuestionPanel}
 */
export function buildQuestionPanel({ panel, mode, modeLabel, screen }) {
  const ask = document.createElement('p'), form = document.createElement('form');
  const label = document.createElement('label'), labelText = document.createElement('span');
  const number = document.createElement('input'), state = document.createElement('select');
  const submit = document.createElement('button'), result = document.createElement('p');
  const score = document.createElement('p'), save = document.createElement('button');
  save.type = 'button';
  save.id = 'question-save';
  number.inputMode = 'numeric';
  number.autocomplete = 'off';
  number.size = 6;
  number.id = 'question-number';
  state.id = 'question-state';
  state.lang = SCREEN_LANG;  // the screen's words
  state.append(...STATE_LABELS.map((s) => new Option(s, s)));
  submit.type = 'submit';
  result.setAttribute('role', 'status');
  label.append(labelText, ' ', number, state);
  form.append(label, ' ', submit);
  const body = document.createElement('div');
  body.append(ask, form, result, score, save);
  panel.append(body);
  return { panel, mode, modeLabel, screen, body, ask, form, labelText, number, state, submit, result, score, save };
}

/** @param {Quest} q the panel as question mode stands */
export function showQuestion(q) {
  const w = words().quest, ui = q.ui, i = q.status.indexOf('asked');
  ui.modeLabel.textContent = w.mode;
  ui.panel.setAttribute('aria-label', w.group);
  ui.body.hidden = !q.on;
  ui.form.hidden = i < 0;
  if (i >= 0) {
    const question = q.qs[i];
    ui.ask.textContent = inLang(question, 'text', pageLang());
    ui.number.hidden = question.kind === 'state';
    ui.state.hidden = question.kind !== 'state';
    ui.labelText.textContent = w.yourAnswer;
    ui.submit.textContent = w.answer;
  } else {
    ui.ask.textContent = q.given.some((g, k) => g !== null && q.status[k] === 'given') ? w.goesOn : '';
  }
  const last = q.grades[q.grades.length - 1];
  if (q.refused) ui.result.textContent = q.refused;
  else if (q.stopped !== null && i >= 0) ui.result.textContent = w.stopped(q.stopped);
  else if (!last) ui.result.textContent = '';
  else {
    // A state's label is the screen's.
    /** @param {string} x @returns {Array<string | [Lang, string]>} */
    const piece = (x) => (last.kind === 'state' ? [[SCREEN_LANG, x]] : [x]);
    const a = piece(last.answer);
    fill(ui.result, last.right ? w.right(last.t, a) : w.wrong(last.t, a, last.given === null ? null : piece(last.given)));
  }
  ui.score.textContent = q.grades.length ? w.score(q.grades.filter((g) => g.right).length, q.grades.length) : '';
  ui.save.textContent = w.save;
  ui.save.hidden = !q.given.some((g) => g !== null);
}
