// @ts-check
// Scheduler mode: the user is the scheduler. At every draw beyond the run's
// list the page offers the workers the draw can take, each with the state the
// screen shows, by pointer, touch or the keys A S D F (which the program
// leaves alone; they are taken before they reach it).

import { shownState } from './explain.js';
import { onLangChange, words } from './texts.js';

/** @typedef {import('./machine.js').Machine} Machine */
/** @typedef {import('./clock.js').Clock} Clock */

// KeyboardEvent.code by worker index.
export const CHOICE_KEYS = ['KeyA', 'KeyS', 'KeyD', 'KeyF'];
// The threads of the states panel are the header, the music, then the workers.
const FIRST_WORKER_THREAD = 3;

/**
 * @param {Machine} machine
 * @param {Clock} clock
 * @param {() => Uint8Array} page the page shown
 * @param {{ panel: HTMLElement, mode: HTMLInputElement, modeLabel: HTMLElement }} els
 * @returns {{ show: () => void, setMode: (on: boolean) => void }} show: after a draw waits or is answered
 */
export function wireChoice(machine, clock, page, { panel, mode, modeLabel }) {
  const question = document.createElement('p'), buttons = document.createElement('div');
  panel.append(question, buttons);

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
    const w = words().choice, d = clock.choiceWake ? machine.pendingDraw() : null;
    modeLabel.textContent = w.mode;
    panel.setAttribute('aria-label', w.group);
    panel.hidden = !d;
    if (!d) { buttons.replaceChildren(); return; }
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
      name.lang = 'ru';
      name.textContent = machine.workerNames[i] + ' — ' + shownState(shown, FIRST_WORKER_THREAD + i);
      b.append(keyWord, key, ' ' + i + ' · ', name);
      b.addEventListener('click', () => clock.choose(i));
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
    if (e.type === 'keydown' && !e.repeat) clock.choose(i);
  };
  window.addEventListener('keydown', take, { capture: true });
  window.addEventListener('keyup', take, { capture: true });
  onLangChange(show);
  show();
  return { show, setMode };
}
