// @ts-check
// Scheduler mode: the user is the scheduler. At every draw beyond the run's
// list the page offers the workers the draw can take, each with the state the
// screen shows, by pointer, touch or the keys A S D F (which the program
// leaves alone; they are taken before they reach it).

import { typing } from './keys.js';
import { SCREEN_LANG } from './languages.js';
import { FIRST_WORKER_THREAD, shownState } from './layout.js';
import { onLangChange, words } from './texts.js';

/** @typedef {import('./machine.js').Machine} Machine */
/** @typedef {import('./clock.js').Clock} Clock */

// KeyboardEvent.code by worker index.
export const CHOICE_KEYS = ['KeyA', 'KeyS', 'KeyD', 'KeyF'];

/**
 * Scheduler mode's state.
 * @typedef {object} Choice
 * @property {Machine} machine
 * @property {Clock} clock
 * @property {() => Uint8Array} page the page shown
 * @property {HTMLElement} panel
 * @property {HTMLInputElement} mode the switch
 * @property {HTMLElement} modeLabel
 * @property {HTMLElement} question what the draw asks
 * @property {HTMLElement} buttons a button for each worker it can take
 * @property {boolean} held the draw that waits is not asked (a challenge's verdict is in)
 * @property {number} reserved the panel's height kept, so that nothing under it moves between draws
 */

/** @param {Choice} c @returns {import('./machine.js').PendingDraw | null} the draw asked, if one */
const asked = (c) => (c.clock.choiceWake && !c.held ? c.machine.pendingDraw() : null);
/** @param {Choice} c @param {number} worker @returns {boolean} */
const choose = (c, worker) => (asked(c) ? c.clock.choose(worker) : false);

/** @param {Choice} c @param {boolean} on */
function setMode(c, on) {
  c.mode.checked = on;
  c.machine.setScheduler(on);
  // Off with a draw waiting: the generator draws it.
  const d = c.machine.pendingDraw();
  if (!on && d && !d.refused) c.clock.choose(-1);
  show(c);
}

/** @param {Choice} c the panel after a draw waits or is answered */
function show(c) {
  const w = words().choice, d = asked(c), { panel } = c;
  c.modeLabel.textContent = w.mode;
  panel.setAttribute('aria-label', w.group);
  // In scheduler mode the box keeps its place between draws, unseen, so
  // that nothing under it moves when the next draw comes; held, it goes.
  panel.hidden = c.held || (!d && !c.mode.checked);
  panel.classList.toggle('idle', !d);
  if (!d) {
    if (!c.mode.checked) c.buttons.replaceChildren();
    return;
  }
  fill(c, w, d);
  if (panel.offsetHeight > c.reserved) {
    c.reserved = panel.offsetHeight;
    panel.style.minHeight = c.reserved + 'px';
  }
}

/**
 * @param {Choice} c @param {ReturnType<typeof words>['choice']} w
 * @param {import('./machine.js').PendingDraw} d
 */
function fill(c, w, d) {
  const drain = d.kind === 'drain';
  if (d.refused) {
    const entry = c.clock.draws[d.place - 1];
    c.question.textContent = w.refused(d.place, String(entry), drain);
    c.buttons.replaceChildren();
    return;
  }
  c.question.textContent = w.asks(d.place, drain);
  const shown = c.page();
  c.buttons.replaceChildren(...d.workers.map((i) => {
    const b = document.createElement('button');
    b.type = 'button';
    b.dataset.worker = String(i);
    // The key that chooses it (named in words for screen readers), its
    // index, then the screen's words: its name and the label it shows.
    const keyWord = document.createElement('span'), key = document.createElement('kbd');
    const name = document.createElement('span');
    keyWord.className = 'visually-hidden';
    keyWord.textContent = w.key + ' ';
    key.textContent = CHOICE_KEYS[i].replace(/^Key/, '');
    name.lang = SCREEN_LANG;
    name.textContent = c.machine.workerNames[i] + ' — ' + shownState(shown, FIRST_WORKER_THREAD + i);
    b.append(keyWord, key, ' ' + i + ' · ', name);
    b.addEventListener('click', () => choose(c, i));
    return b;
  }));
}

/** @param {Choice} c the switch, and the keys A S D F */
function wire(c) {
  c.mode.addEventListener('change', () => setMode(c, c.mode.checked));
  // Ahead of keys.js's listeners on the document: a choice key never reaches
  // the program in scheduler mode, going down or coming up; typed in a field
  // (a name), it is the field's.
  /** @param {KeyboardEvent} e */
  const take = (e) => {
    const i = CHOICE_KEYS.indexOf(e.code);
    if (i < 0 || !c.mode.checked || typing(e.target) || e.ctrlKey || e.altKey || e.metaKey) return;
    e.preventDefault();
    e.stopImmediatePropagation();
    if (e.type === 'keydown' && !e.repeat) choose(c, i);
  };
  window.addEventListener('keydown', take, { capture: true });
  window.addEventListener('keyup', take, { capture: true });
}

/**
 * @param {Machine} machine
 * @param {Clock} clock
 * @param {() => Uint8Array} page the page shown
 * @param {{ panel: HTMLElement, mode: HTMLInputElement, modeLabel: HTMLElement }} els
 * @returns {{ show: () => void, setMode: (on: boolean) => void, hold: (on: boolean) => void,
 *   pending: () => number[] | null, choose: (worker: number) => boolean }} show: after a draw waits or is
 *   answered; hold: the draw that waits is not asked (a challenge's verdict is in); pending: the workers
 *   the draw asked offers
 */
export function wireChoice(machine, clock, page, { panel, mode, modeLabel }) {
  /** @type {Choice} */
  const c = { machine, clock, page, panel, mode, modeLabel, question: document.createElement('p'),
    buttons: document.createElement('div'), held: false, reserved: 0 };
  panel.append(c.question, c.buttons);
  wire(c);
  onLangChange(() => show(c));
  show(c);
  return {
    show: () => show(c),
    setMode: (on) => setMode(c, on),
    hold: (on) => {
      c.held = on;
      show(c);
    },
    pending: () => {
      const d = asked(c);
      return d && !d.refused ? d.workers : null;
    },
    choose: (worker) => choose(c, worker),
  };
}

// A key pressed while a draw waits. The draws of one moment move no virtual
// time, so a key stamped after that moment would wait for time to move: past
// every further draw there, for good if no choice moves time. A replay has
// only the key's moment, and the machine takes a key due by a draw before
// the draw. So the key takes the draw's moment and the page seeks to that
// moment with it (from a checkpoint): the page's run is then the one a
// replay makes. The answers given at the moment are given again after the
// key; from one the key makes impossible (Esc: the drain takes only
// consumers) on, the draws are asked again instead.

/**
 * @param {Clock} clock with a draw waiting
 * @param {number[]} bytes the scan-code bytes of one key going down or coming up
 * @returns {boolean} whether taken; if not, the clock feeds the key after the draw
 */
export function keyAtDraw(clock, bytes) {
  const { machine, keys } = clock, at = clock.choiceClock, chose = clock.chose;
  if (!clock.run || machine.pendingDraw()?.refused || (keys.length > 0 && keys[keys.length - 1][0] > at)) return false;
  clock.checkpoints.keyAt(at);
  // A release acts on nothing: fed as it is, it is taken at the next draw.
  const release = bytes[bytes.length - 1] >= 0x80;
  for (const b of bytes) {
    keys.push([at, b]);
    if (release) machine.scan(at, b);
  }
  if (release) return true;
  clock.seek(clock.toSeconds(at));
  if (machine.pendingDraw()?.refused) {
    clock.draws = clock.draws.slice(0, machine.madeCount());
    clock.seek(clock.toSeconds(at));
    clock.chose = chose;
  }
  return true;
}
