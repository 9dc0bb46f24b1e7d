// @ts-check
// The keys: the keyboard's, taken from the whole document, and the page's own
// buttons for every key the program acts on, for touch and mouse. Both go to
// the program as the PC keyboard sends them: a make code going down, again at
// the typematic rate while held, a break code coming up.

/** @typedef {import('./machine.js').Machine} Machine */
/** @typedef {import('./clock.js').Clock} Clock */
/** @typedef {{ press: number[], release: number[] }} KeyBytes */

import { controls as programControls } from './program_controls.js';
import { onLangChange, words } from './texts.js';

// The PC keyboard's rows by the make code of their first letter or digit
// (Esc, 1, Q, A, Z); make codes run along each row.
const ROW_STARTS = [0x01, 0x02, 0x10, 0x1E, 0x2C];
/** @returns {string[][]} the names of the keys the program acts on, in rows as they lie on the keyboard */
function rows() {
  /** @type {string[][]} */
  const out = ROW_STARTS.map(() => []);
  for (const c of [...programControls().keys].sort((a, b) => a.code - b.code)) {
    let row = 0;
    while (row + 1 < ROW_STARTS.length && c.code >= ROW_STARTS[row + 1]) row++;
    out[row].push(c.key);
  }
  return out.filter((r) => r.length);
}
// The PC keyboard's usual typematic delay and rate.
const REPEAT_DELAY_MS = 500, REPEAT_MS = 100;
// Keys a focused control (not the screen) keeps for itself: moving between
// controls, pressing a button, ticking a box, moving a slider.
const CONTROL_KEYS = new Set(['Tab', 'Space', 'Enter', 'NumpadEnter', 'ArrowLeft', 'ArrowRight', 'ArrowUp',
  'ArrowDown', 'Home', 'End', 'PageUp', 'PageDown']);

// Keys whose own action in the browser is to scroll the page.
const SCROLL_KEYS = new Set(['Space', 'ArrowUp', 'ArrowDown', 'PageUp', 'PageDown', 'Home', 'End']);

/** @param {EventTarget | null} t @returns {boolean} whether keys there are typing */
export function typing(t) {
  if (t instanceof HTMLTextAreaElement || t instanceof HTMLSelectElement) return true;
  if (t instanceof HTMLInputElement) return !['button', 'checkbox', 'radio', 'range', 'reset', 'submit', 'file',
    'color'].includes(t.type);
  return t instanceof HTMLElement && t.isContentEditable;
}

/**
 * Takes the keys to the program and builds the page's key buttons in `panel`.
 * @param {Machine} machine
 * @param {Clock} clock
 * @param {{ screen: HTMLElement, panel: HTMLElement, indicator: HTMLElement, controls: HTMLElement }} els
 * @returns {{ show: () => void }} show: the indicator after a change of the run's state
 */
export function wireKeys(machine, clock, { screen, panel, indicator, controls }) {
  /** @type {Set<number>} the make codes the program acts on */
  const used = new Set(programControls().keys.map((c) => c.code));
  let pointerLast = false;

  /** @param {KeyboardEvent} e @param {'press' | 'release'} way */
  const onKey = (e, way) => {
    pointerLast = false;
    const t = e.target;
    if (typing(t) || (t !== screen && t !== document.body && CONTROL_KEYS.has(e.code))) return;
    const key = machine.eventKey(e.code);
    if (!key) return;
    // A key that goes to the program from the screen must not scroll the
    // page away from it as well.
    const scrolls = t === screen && SCROLL_KEYS.has(e.code) && !e.ctrlKey && !e.altKey && !e.metaKey;
    if (scrolls || (key.press.length === 1 && used.has(key.press[0]))) e.preventDefault();
    clock.feedKey(key[way]);
  };
  document.addEventListener('keydown', (e) => onKey(e, 'press'));
  document.addEventListener('keyup', (e) => onKey(e, 'release'));

  // A control used by pointer gives the keys back to the screen, so that
  // Space or Enter next go to the program rather than pressing it again.
  document.addEventListener('pointerdown', () => { pointerLast = true; }, { capture: true });
  const giveBack = (/** @type {Event} */ e) => {
    if (pointerLast && !typing(e.target) && e.target instanceof Node && controls.contains(e.target))
      screen.focus({ preventScroll: true });
  };
  controls.addEventListener('click', giveBack);
  controls.addEventListener('change', giveBack);

  for (const row of rows()) {
    const line = document.createElement('div');
    for (const name of row) {
      const key = machine.namedKey(name);
      if (key) line.appendChild(keyButton(name, key, clock));
    }
    panel.appendChild(line);
  }

  const show = () => {
    const w = words().keysTo;
    // Written only when they change: the figures call this twice a second.
    if (panel.getAttribute('aria-label') !== w.keys) panel.setAttribute('aria-label', w.keys);
    if (indicator.getAttribute('aria-label') !== w.label) indicator.setAttribute('aria-label', w.label);
    const s = clock.state;
    const said = s === 'ended' ? w.ended : typing(document.activeElement) ? w.field
      : s === 'paused' ? w.paused : w.program;
    if (indicator.textContent !== said) indicator.textContent = said;
  };
  document.addEventListener('focusin', show);
  document.addEventListener('focusout', () => setTimeout(show));
  onLangChange(show);
  show();
  return { show };
}

/**
 * One key of the page: held by a pointer, it sends what the keyboard's would.
 * @param {string} name
 * @param {KeyBytes} key
 * @param {Clock} clock
 */
function keyButton(name, key, clock) {
  const b = document.createElement('button');
  b.type = 'button';
  b.textContent = name;
  b.dataset.key = name;
  /** @type {number | null} the pointer holding it */
  let holder = null;
  let timer = 0;
  const repeat = () => {
    clock.feedKey(key.press);
    timer = setTimeout(repeat, REPEAT_MS);
  };
  b.addEventListener('pointerdown', (e) => {
    // The key takes no focus: the keys go on to the program.
    e.preventDefault();
    if (holder !== null) return;
    holder = e.pointerId;
    b.classList.add('held');
    clock.feedKey(key.press);
    timer = setTimeout(repeat, REPEAT_DELAY_MS);
  });
  const up = (/** @type {PointerEvent} */ e) => {
    if (holder !== e.pointerId) return;
    holder = null;
    clearTimeout(timer);
    b.classList.remove('held');
    clock.feedKey(key.release);
  };
  for (const type of ['pointerup', 'pointercancel', 'pointerleave']) b.addEventListener(type, (e) => up(/** @type {PointerEvent} */ (e)));
  b.addEventListener('mousedown', (e) => e.preventDefault());
  b.addEventListener('contextmenu', (e) => e.preventDefault());
  // Pressed from the keyboard (Enter or Space on it): a tap.
  b.addEventListener('click', (e) => {
    if (e.detail !== 0) return;
    clock.feedKey(key.press);
    clock.feedKey(key.release);
  });
  return b;
}
