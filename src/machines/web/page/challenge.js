// @ts-check
// Challenge mode: a puzzle of the module's table played on the page. The run
// is the scheduler's user's (scheduler mode on), with the challenge's seed if
// it has one; the panel shows the goal, the budget left and the module's
// verdict, and the solution can be saved as the file zolt-sim --verify reads.

import { download, put } from './dom.js';
import { onLangChange, pageLang, words } from './texts.js';
import { quoted } from './values.js';

/** @typedef {import('./machine.js').Machine} Machine */
/** @typedef {import('./machine.js').Challenge} Challenge */
/** @typedef {import('./clock.js').Clock} Clock */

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

/**
 * Presses as zolt-sim's --key takes them, each at its virtual second (enough
 * digits to give back its clock).
 * @param {Machine} machine
 * @param {Array<[number, number]>} presses [clock, make code]
 * @returns {string[]}
 */
function keyNames(machine, presses) {
  return presses.map(([c, b]) => {
    const name = machine.keyName(b) || '0x' + b.toString(16).toUpperCase().padStart(2, '0');
    return (c / machine.hz).toFixed(9).replace(/\.?0+$/, '') + ':' + name;
  });
}

/**
 * @param {Machine} machine
 * @param {Clock} clock
 * @param {{ picker: HTMLSelectElement, pickerLabel: HTMLElement, panel: HTMLElement, seed: HTMLInputElement,
 *   setScheduler: (on: boolean) => void, hold: (on: boolean) => void, restart: () => void }} els
 *   hold: whether the draw that waits is held back (the verdict is in); restart: the same run afresh
 */
export function wireChallenge(machine, clock, { picker, pickerLabel, panel, seed, setScheduler, hold, restart }) {
  const table = machine.challenges();
  const title = document.createElement('h2'), goal = document.createElement('p'), left = document.createElement('p');
  const verdict = document.createElement('p'), save = document.createElement('button');
  const offer = document.createElement('div'), again = document.createElement('button');
  const titleWords = document.createElement('span'), titleId = document.createElement('code');
  title.id = 'challenge-title';
  titleId.lang = 'en';  // an id, the same in both languages
  title.append(titleWords, titleId);
  verdict.setAttribute('role', 'status');
  save.type = 'button';
  save.id = 'challenge-save';
  again.type = 'button';
  again.id = 'challenge-again';
  offer.append(save, again);
  panel.setAttribute('aria-labelledby', title.id);
  panel.append(title, goal, left, verdict, offer);
  let index = -1;
  // The verdict of the run has been seen (the run paused there, or it came
  // before the run's start or seek); held: the draw after it is not asked.
  let seen = false, held = false;

  picker.add(new Option('', ''));
  for (const c of table) picker.add(new Option(c.id, c.id));

  /** @param {number} i the challenge played from the next start on, -1 none */
  function play(i) {
    index = i;
    picker.value = i < 0 ? '' : table[i].id;
    machine.playChallenge(i);
    if (i < 0) { show(); return; }
    setScheduler(true);
    const fixed = table[i].seed;
    if (fixed !== null) seed.value = fixed;
    show();
  }

  /**
   * What the run did up to the verdict's moment, all of it while undecided:
   * what came after did not decide it.
   */
  function upToVerdict() {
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

  /** @returns {ZoltChallenge | null} */
  function state() {
    if (index < 0) return null;
    const c = table[index], { v, draws, presses } = upToVerdict();
    return { id: c.id, goal: c.goal[pageLang()],
      left: { choices: Math.max(0, c.maxChoices - draws.length), keys: Math.max(0, c.maxKeys - presses.length),
        seconds: Math.max(0, c.seconds - (v ? v.seconds : clock.time())) },
      verdict: v && { passed: v.passed, why: v.why[pageLang()] } };
  }

  /** @returns {string | null} the solution file of the run, as src/teaching/solution.cpp reads it */
  function solution() {
    if (index < 0 || !clock.run) return null;
    const c = table[index], { draws, presses } = upToVerdict();
    return '{"challenge": ' + JSON.stringify(c.id) + ', "seed": ' + clock.run.seed + ', "keys": ' +
      JSON.stringify(keyNames(machine, presses)) + ', "draws": ' + JSON.stringify(draws.slice(0, c.maxChoices)) +
      ', "version": 1}\n';
  }

  function show() {
    const w = words().challenge, s = state();
    pickerLabel.textContent = w.pick;
    put(/** @type {HTMLOptionElement} */ (picker.options[0]), 'textContent', w.none);
    // Each challenge by its goal, the module's, and its id, which links name.
    table.forEach((c, i) => put(/** @type {HTMLOptionElement} */ (picker.options[i + 1]), 'textContent',
      c.goal[pageLang()] + ' (' + c.id + ')'));
    put(panel, 'hidden', !s || !clock.run);
    if (!s) return;
    put(titleWords, 'textContent', w.title + ' ');
    put(titleId, 'textContent', s.id);
    put(goal, 'textContent', s.goal);
    put(left, 'textContent', w.left(s.left.choices, s.left.keys, words().seconds(s.left.seconds)));
    put(verdict, 'textContent', s.verdict ? (s.verdict.passed ? w.passed : w.failed) + ': ' + s.verdict.why
      : w.open);
    put(verdict, 'className', s.verdict ? (s.verdict.passed ? 'passed' : 'failed') : '');
    put(offer, 'hidden', !s.verdict);
    put(save, 'textContent', w.save);
    put(again, 'textContent', w.again);
    // Resumed: the student goes on past the verdict, draws and all.
    if (held && clock.state === 'running') setHeld(false);
  }

  /** @param {boolean} on */
  function setHeld(on) {
    held = on;
    hold(on);
  }

  /** A run started or sought: a verdict from before its moment is not paused at again. */
  function started() {
    const v = index >= 0 ? machine.challengeVerdict() : null;
    seen = v !== null && v.seconds < clock.time();
    setHeld(false);
  }

  /**
   * After the machine has run on: at a verdict just in, the run pauses where
   * it was decided (the machine went no further), and no draw is asked.
   */
  function follow() {
    if (seen || index < 0 || !clock.run || !machine.challengeVerdict()) return;
    seen = true;
    if (clock.state === 'running') {
      const until = clock.untilClock;
      clock.untilClock = Math.min(until, machine.reached());
      clock.setPaused(true);
      clock.untilClock = until;
    }
    if (clock.state === 'paused') setHeld(true);
    show();
  }

  picker.addEventListener('change', () => play(table.findIndex((c) => c.id === picker.value)));
  // Ahead of the form's start: a seed typed or drawn since gives way to the challenge's own.
  picker.form?.addEventListener('submit', () => {
    const fixed = index < 0 ? null : table[index].seed;
    if (fixed !== null) seed.value = fixed;
  });
  save.addEventListener('click', () => {
    const text = solution();
    if (text) download('zolt-' + table[index].id + '.json', new Blob([text], { type: 'application/json' }));
  });
  again.addEventListener('click', restart);
  onLangChange(show);
  return { play, show, state, solution, started, follow, fromLink: (/** @type {string} */ search) => challengeParam(search, table) };
}
