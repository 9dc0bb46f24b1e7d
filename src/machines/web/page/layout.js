// @ts-check
// The 80x25 screen as the program lays it out (screen/layout.cpp and
// screen/status.cpp): the part of the screen a cell belongs to, and the
// fields' text as the screen shows it.

import { fromCp866 } from './files.js';
import { STATE_WORDS } from './texts.js';

export const COLUMNS = 80, ROWS = 25;
// The layout of the screen build, 1-based and inclusive: [key, first column,
// first row, last column, last row]; the first that holds a cell names it, so
// fields come before their panels.
/** @typedef {[string, number, number, number, number]} Area */
/** @param {string} key @param {number} first the first field's row @returns {Area[]} six fields, a row each */
const sixRows = (key, first) => [0, 1, 2, 3, 4, 5].map((i) => [key + (i + 1), 45, first + i, 78, first + i]);
/** @type {Area[]} */
const AREAS = [
  ...sixRows('state', 3), ...sixRows('time', 12),
  ['buffer1', 45, 21, 78, 21], ['buffer2', 45, 22, 78, 22],
  ['esc', 44, 24, 56, 24],
  ['panel1', 2, 2, 42, 12], ['panel2', 2, 14, 42, 24],
  ['states', 44, 2, 79, 9], ['times', 44, 11, 79, 18], ['buffers', 44, 20, 79, 23],
];
// Where the status fields' values begin.
export const STATE_COLUMN = 66, TIME_COLUMN = 66, FILL_COLUMN = 54;
const LAST_COLUMN = 78;
// The threads of the states panel are the header, the music, then the
// workers: the workers' state fields are threads 3 to 6.
export const FIRST_WORKER_THREAD = 3;

/**
 * The state the screen shows for thread `thread` (1 to 6), in its words.
 * @param {Uint8Array} page @param {number} thread
 * @returns {string}
 */
export function shownState(page, thread) {
  // A shorter label leaves the end of a longer one behind it: the label is what is said.
  const shown = cells(page, STATE_COLUMN, thread + 2);
  return Object.values(STATE_WORDS).find((w) => shown.startsWith(w)) || shown;
}

/**
 * The part of the screen a cell belongs to.
 * @param {number} col 1-based @param {number} row 1-based
 * @param {number} headerRow 1 or 25
 * @returns {string}
 */
export function regionAt(col, row, headerRow) {
  if (row === headerRow) return 'header';
  const a = AREAS.find(([, x1, y1, x2, y2]) => col >= x1 && col <= x2 && row >= y1 && row <= y2);
  return a ? a[0] : 'background';
}

/**
 * The screen's text from `col` to the panel's frame, as it is shown.
 * @param {Uint8Array} page @param {number} col @param {number} row
 */
export function cells(page, col, row) {
  const bytes = [];
  for (let c = col; c <= LAST_COLUMN; c++) bytes.push(page[((row - 1) * COLUMNS + c - 1) * 2]);
  return fromCp866(new Uint8Array(bytes)).trim();
}
