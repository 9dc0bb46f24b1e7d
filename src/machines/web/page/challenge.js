// @ts-check
// Challenge mode: a puzzle of the module's table played on the page. The run
// is the scheduler's user's (scheduler mode on), with the challenge's seed if
// it has one; the panel shows the goal, the budget left and the module's
// verdict, and the solution can be saved as the file zolt-sim --verify reads.

import { download, put } from './dom.js';
import { NAMES_LANG } from './languages.js';
import { addChallenge, keyNames, playingStudent, studentSeed } from './machine_teaching.js';
import { solutionFileName, student } from './student.js';
import { withStudent } from './student_form.js';
import { onLangChange, pageLang, words } from './texts.js';
import { quoted } from './values.js';

/** @typedef {import('./machine.js').Machine} Machine */
/** @typedef {import('./machine.js').Challenge} Challenge */
/** @typedef {import('./clock.js').Clock} Clock */
/**
 * What the page gives challenge mode.
 * @typedef {object} ChallengeEls
 * @property {HTMLSelectElement} picker
 * @property {HTMLElement} pickerLabel
 * @property {HTMLElement} panel
 * @property {HTMLInputElement} seed the form's
 * @property {(on: boolean) => void} setScheduler
 * @property {(on: boolean) => void} hold whether the draw that waits is held back (the verdict is in)
 * @property {() => void} restart the same run afresh
 */
/**
 * The panel's parts.
 * @typedef {object} ChallengePanel
 * @property {HTMLElement} titleWords @property {HTMLElement} titleId @property {HTMLElement} goal
 * @property {HTMLElement} left @property {HTMLElement} verdict @property {HTMLElement} offer
 * @property {HTMLButtonElement} save @property {HTMLButtonElement} again
 */
/**
 * Challenge mode's state.
 * @typedef {object} Play
 * @property {Machine} machine
 * @property {Clock} clock
 * @property {Challenge[]} table
 * @property {ChallengeEls} els
 * @property {ChallengePanel} ui
 * @property {number} index the challenge played, -1 none
 * @property {boolean} seen the verdict of the run has been seen (the run paused there, or it came before
 *   the run's start or seek)
 * @property {boolean} held the draw after the verdict is not asked
 * @property {Map<string, number>} added each teacher's file added, by its text: its index
 */

/**
 * A challenge= of a link: the index in the table, -1 for none.
 * @param {string} search location.search
 * @param {Challenge[]} table
 * @returns {{ index: number, error: string | null }}
 */
export function challengeParam(search, table) {
  const id = new URLSearchParams(search).get('challenge');
  if (id === null || id === '') return { index: -1, error: null };
  const index = table.findIndex((c) => c.id === id);
  return { index, error: index < 0 ? 'challenge: no challenge named ' + quoted(id) : null };
}

/** @param {HTMLElement} panel @returns {ChallengePanel} */
function buildPanel(panel) {
  const title = document.createElement('h2'), goal = document.createElement('p'), left = document.createElement('p');
  const verdict = document.createElement('p'), save = document.createElement('button');
  const offer = document.createElement('div'), again = document.createElement('button');
  const titleWords = document.createElement('span'), titleId = document.createElement('code');
  title.id = 'challenge-title';
  titleId.lang = NAMES_LANG;  // an id, the same in every language
  title.append(titleWords, titleId);
  verdict.setAttribute('role', 'status');
  save.type = 'button';
  save.id = 'challenge-save';
  again.type = 'button';
  again.id = 'challenge-again';
  offer.append(save, again);
  panel.setAttribute('aria-labelledby', title.id);
  panel.append(title, goal, left, verdict, offer);
  return { titleWords, titleId, goal, left, verdict, offer, save, again };
}

/**
 * The seed a challenge is played on: its own, or the student's for a
 * per-student one (null until the name is given); null for any. The module
 * is told who plays, whose seed it judges.
 * @param {Play} p @param {Challenge} c @returns {string | null}
 */
function seedOf(p, c) {
  const name = student();
  playingStudent(p.machine, name ?? '');
  return c.perStudent ? (name === null ? null : studentSeed(p.machine, c.id, name)) : c.seed;
}

/** @param {Play} p @returns {boolean} the challenge played needs the student's name before it starts */
const needsName = (p) => p.index >= 0 && p.table[p.index].perStudent && student() === null;

/** @param {Play} p @param {number} i the challenge played from the next start on, -1 none */
function play(p, i) {
  p.index = i;
  p.els.picker.value = i < 0 ? '' : p.table[i].id;
  p.machine.playChallenge(i);
  if (i < 0) { show(p); return; }
  p.els.setScheduler(true);
  const fixed = seedOf(p, p.table[i]);
  if (fixed !== null) p.els.seed.value = fixed;
  show(p);
}

/**
 * A teacher's challenge file, added to the table and played from the next start on.
 * @param {Play} p @param {string} text
 * @returns {string} its fault in zolt-sim's words, '' once added
 */
function addFile(p, text) {
  // The same file again (picked twice) is the challenge it gave, not an id taken.
  const before = p.added.get(text);
  if (before !== undefined) { play(p, before); return ''; }
  const { index, fault } = addChallenge(p.machine, text);
  if (index < 0) return fault || 'the challenge cannot be added';
  p.added.set(text, index);
  const c = p.machine.challenges()[index];
  p.table[index] = c;
  if (p.els.picker.options.length < index + 2) p.els.picker.add(new Option(c.id, c.id));
  play(p, index);
  return '';
}

/**
 * What the run did up to the verdict's moment, all of it while undecided:
 * what came after did not decide it.
 * @param {Play} p
 */
function upToVerdict({ machine, clock }) {
  const v = clock.run ? machine.challengeVerdict() : null;
  const upTo = v ? Math.round(v.seconds * machine.hz) : Infinity;
  const draws = clock.run ? machine.madeDraws(upTo) : [];
  // A fail decided by an entry of the list that its draw cannot take: the
  // entry is the solution's too, so that --verify fails it alike.
  const d = v && !v.passed ? machine.pendingDraw() : null;
  if (d && d.refused && d.place === draws.length + 1 && Math.abs(machine.now() - upTo) <= 1) {
    draws.push(clock.draws[d.place - 1]);
  }
  return { v, draws, presses: clock.keys.filter(([at, b]) => b < 0x80 && at <= upTo) };
}

/** @param {Play} p @returns {ZoltChallenge | null} */
function state(p) {
  if (p.index < 0) return null;
  const c = p.table[p.index], { v, draws, presses } = upToVerdict(p);
  return { id: c.id, goal: c.goal[pageLang()],
    left: { choices: Math.max(0, c.maxChoices - draws.length), keys: Math.max(0, c.maxKeys - presses.length),
      seconds: Math.max(0, c.seconds - (v ? v.seconds : p.clock.time())) },
    verdict: v && { passed: v.passed, why: v.why[pageLang()] } };
}

/** @param {Play} p @returns {string | null} the solution file of the run, as src/teaching/solution.cpp reads it */
function solution(p) {
  if (p.index < 0 || !p.clock.run) return null;
  const c = p.table[p.index], { draws, presses } = upToVerdict(p);
  const name = student();
  return '{"challenge": ' + JSON.stringify(c.id) + ', "seed": ' + p.clock.run.seed + ', "keys": ' +
    JSON.stringify(keyNames(p.machine, presses)) + ', "draws": ' + JSON.stringify(draws.slice(0, c.maxChoices)) +
    (name === null ? '' : ', "student": ' + JSON.stringify(name)) + ', "version": 1}\n';
}

/** @param {Play} p the picker's words and the panel, as the run stands */
function show(p) {
  const w = words().challenge, s = state(p), { picker, pickerLabel, panel } = p.els, ui = p.ui;
  pickerLabel.textContent = w.pick;
  put(/** @type {HTMLOptionElement} */ (picker.options[0]), 'textContent', w.none);
  // Each challenge by its goal, the module's, and its id, which links name.
  p.table.forEach((c, i) => put(/** @type {HTMLOptionElement} */ (picker.options[i + 1]), 'textContent',
    c.goal[pageLang()] + ' (' + c.id + ')'));
  put(panel, 'hidden', !s || !p.clock.run);
  if (!s) return;
  put(ui.titleWords, 'textContent', w.title + ' ');
  put(ui.titleId, 'textContent', s.id);
  put(ui.goal, 'textContent', s.goal);
  put(ui.left, 'textContent', w.left(s.left.choices, s.left.keys, words().seconds(s.left.seconds)));
  put(ui.verdict, 'textContent', s.verdict ? (s.verdict.passed ? w.passed : w.failed) + ': ' + s.verdict.why
    : w.open);
  put(ui.verdict, 'className', s.verdict ? (s.verdict.passed ? 'passed' : 'failed') : '');
  put(ui.offer, 'hidden', !s.verdict);
  put(ui.save, 'textContent', w.save);
  put(ui.again, 'textContent', w.again);
  // Resumed: the student goes on past the verdict, draws and all.
  if (p.held && p.clock.state === 'running') setHeld(p, false);
}

/** @param {Play} p @param {boolean} on */
function setHeld(p, on) {
  p.held = on;
  p.els.hold(on);
}

/** @param {Play} p a run started or sought: a verdict from before its moment is not paused at again */
function started(p) {
  const v = p.index >= 0 ? p.machine.challengeVerdict() : null;
  p.seen = v !== null && v.seconds < p.clock.time();
  setHeld(p, false);
}

/**
 * After the machine has run on: at a verdict just in, the run pauses where
 * it was decided (the machine went no further), and no draw is asked.
 * @param {Play} p
 */
function follow(p) {
  const { clock } = p;
  if (p.seen || p.index < 0 || !clock.run || !p.machine.challengeVerdict()) return;
  p.seen = true;
  if (clock.state === 'running') {
    const until = clock.untilClock;
    clock.untilClock = Math.min(until, p.machine.reached());
    clock.setPaused(true);
    clock.untilClock = until;
  }
  if (clock.state === 'paused') setHeld(p, true);
  show(p);
}

/** @param {Play} p the picker, the form's start and the panel's buttons */
function wire(p) {
  const { picker, seed, restart } = p.els;
  picker.addEventListener('change', () => play(p, p.table.findIndex((c) => c.id === picker.value)));
  // Ahead of the form's start: a seed typed or drawn since gives way to the challenge's own.
  // A per-student seed waits for the name; the start comes once it is given.
  picker.form?.addEventListener('submit', (e) => {
    if (needsName(p)) {
      e.preventDefault();
      e.stopImmediatePropagation();
      withStudent(() => picker.form?.requestSubmit());
      return;
    }
    const fixed = p.index < 0 ? null : seedOf(p, p.table[p.index]);
    if (fixed !== null) seed.value = fixed;
  });
  p.ui.save.addEventListener('click', () => withStudent((name) => {
    const text = solution(p);
    if (text) download(solutionFileName(p.table[p.index].id, name), new Blob([text], { type: 'application/json' }));
  }));
  p.ui.again.addEventListener('click', restart);
}

/** @param {Machine} machine @param {Clock} clock @param {ChallengeEls} els */
export function wireChallenge(machine, clock, els) {
  const table = machine.challenges();
  /** @type {Play} */
  const p = { machine, clock, table, els, ui: buildPanel(els.panel), index: -1, seen: false, held: false,
    added: new Map() };
  els.picker.add(new Option('', ''));
  for (const c of table) els.picker.add(new Option(c.id, c.id));
  wire(p);
  onLangChange(() => show(p));
  return {
    /** @param {number} i */
    play: (i) => play(p, i),
    show: () => show(p),
    state: () => state(p),
    solution: () => solution(p),
    started: () => started(p),
    follow: () => follow(p),
    /** @param {string} search */
    fromLink: (search) => challengeParam(search, table),
    needsName: () => needsName(p),
    /** @returns {number} the challenge played, -1 none */
    current: () => p.index,
    /** @param {string} text a teacher's challenge file @returns {string} its fault, '' once added and played */
    addFile: (text) => addFile(p, text),
  };
}
