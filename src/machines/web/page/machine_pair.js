// @ts-check
// The module's side of a fork, beside machine.js (which is full): a second
// module's memory grown to hold the first's image, and the figures as
// zolt-sim's --stats counts them.

import { IMAGE_PAGE_BYTES } from './images.js';

/** @typedef {import('./machine.js').Machine} Machine */
/** @typedef {import('./images.js').MachineImage} MachineImage */

/**
 * The figures of a run at a moment, as zolt-sim --stats counts them.
 * @typedef {object} Figures
 * @property {number} seconds the run's length so far
 * @property {Array<{ name: string, turns: number, items: number, wasted: number, waited: number, stopped: number,
 *   seconds: { in_turn: number, ready: number, waiting: number, stopped: number } }>} workers
 * @property {Array<{ name: string, mean: number, full: number, empty: number }>} buffers
 * @property {string} table the table as --stats prints it
 */

/**
 * Grows the module's memory (it only grows) to hold `image`, whose pages are
 * then written over it whole.
 * @param {Machine} m @param {MachineImage} image
 */
export function makeRoom(m, image) {
  const needed = image.pages.length * IMAGE_PAGE_BYTES;
  while (m.mod.HEAPU8.length < needed) {
    // The allocator grows the memory to hand out the block.
    const p = m.mod._malloc(needed - m.mod.HEAPU8.length);
    if (!p) throw new Error('no memory for the second run');
    m.mod._free(p);
  }
}

/**
 * @param {Machine} m @param {number} clock the moment the machine has reached
 * @returns {Figures | null} the run's figures up to `clock`; null before a run
 */
export function figuresAt(m, clock) {
  const json = m.mod.UTF8ToString(m.mod._zolt_figures(clock));
  return json ? JSON.parse(json) : null;
}
