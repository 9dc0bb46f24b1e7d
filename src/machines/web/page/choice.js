// @ts-check
// Scheduler mode: the user is the scheduler. At every draw beyond the run's
// list the page offers the workers the draw can take, each with the state the
// screen shows, by pointer, touch or the keys A S D F (which the program
// leaves alone; they are taken before they reach it).

import { SCREEN_LANG } from './languages.js';
import { FIRST_WORKER_THREAD, shownState } from './layout.js';
import { onLangChange, words } from './texts.js';

/** @typedef {import('./machine.js').Machine} Machine */
/** @typedef {import('./clock.js').Clock} Clock */

// KeyboardEvent.code by worker index.
export const CHOICE_KEYS = ['KeyA', 'KeyS', 'KeyD', 'KeyF'];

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
  const question = document.createElement('p'), buttons = document.createElement('div');
  panel.append(question, buttons);
  let held = false, reserved = 0;

  /** @returns {import('./machine.js').PendingDraw | null} the draw asked, if one */
  const asked = () => (clock.choiceWake && !held ? machine.pendingDraw() : null);
  /** @param {number} worker @returns {boolean} */
  const choose = (worker) => (asked() ? clock.choose(worker) : false);

  /** @param {boolean} on */
  const setMode = (on) => {
    mode.checked = on;
    machine.setScheduler(on);
    // Off with a draw waiting: the generator draws it.
    const d = machine.pendingDraw();
    if (!on && d && !d.refused) clock.choose(-1);
    show();
  };

  function show() {
    const w = words().choice, d = asked();
    modeLabel.textContent = w.mode;
    panel.setAttribute('aria-label', w.group);
    // In scheduler mode the box keeps its place between draws, unseen, so
    // that nothing under it moves when the next draw comes; held, it goes.
    panel.hidden = held || (!d && !mode.checked);
    panel.classList.toggle('idle', !d);
    if (!d) {
      if (!mode.checked) buttons.replaceChildren();
      return;
    }
    fill(w, d);
    if (panel.offsetHeight > reserved) {
      reserved = panel.offsetHeight;
      panel.style.minHeight = reserved + 'px';
    }
  }

  /** @param {ReturnType<typeof words>['choice']} w @param {import('./machine.js').PendingDraw} d */
  function fill(w, d) {
    const drain = d.kind === 'drain';
    if (d.refused) {
      const entry = clock.draws[d.place - 1];
      question.textContent = w.refused(d.place, String(entry), drain);
      buttons.replaceChildren();
      return;
    }
    question.textContent = w.asks(d.place, drain);
    const shown = page();
    buttons.replaceChildren(...d.workers.map((i) => {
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
      name.textContent = machine.workerNames[i] + ' — ' + shownState(shown, FIRST_WORKER_THREAD + i);
      b.append(keyWord, key, ' ' + i + ' · ', name);
      b.addEventListener('click', () => choose(i));
      return b;
    }));
  }

  mode.addEventListener('change', () => setMode(mode.checked));
  // Ahead of keys.js's listeners on the document: a choice key never reaches
  // the program in scheduler mode, going down or coming up.
  /** @param {KeyboardEvent} e */
  const take = (e) => {
    const i = CHOICE_KEYS.indexOf(e.code);
    if (i < 0 || !mode.checked || e.ctrlKey || e.altKey || e.metaKey) return;
    e.preventDefault();
    e.stopImmediatePropagation();
    if (e.type === 'keydown' && !e.repeat) choose(i);
  };
  window.addEventListener('keydown', take, { capture: true });
  window.addEventListener('keyup', take, { capture: true });
  onLangChange(show);
  show();
  /** @param {boolean} on */
  const hold = (on) => {
    held = on;
    show();
  };
  const pending = () => {
    const d = asked();
    return d && !d.refused ? d.workers : null;
  };
  return { show, setMode, hold, pending, choose };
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
