// @ts-check
// What a fork changes in its second run, B: keys from the fork's moment on,
// the draws that follow it, and the constants that act from then on (the
// pause, the scheduler's rule). window.zolt.fork() and the link's versus=
// take the same object, read here alone.

import { toClock } from './pace.js';
import { decimal, quoted } from './values.js';

/**
 * The changes as given: zolt-sim's --key and --draws, from the fork on.
 * @typedef {object} Changes
 * @property {string[]} [keys] T:NAME, pressed at virtual second T, not before the fork's moment
 * @property {number[]} [draws] the draws after the fork, worker indexes 0 to 3 (the drain takes 1 or 3)
 * @property {number | string} [pause] the pause after each item from the fork on, ms, as zolt-sim's --pause
 * @property {string} [policy] the scheduler's rule from the fork on, as zolt-sim's --policy
 */
/**
 * The changes as B's run takes them.
 * @typedef {object} ReadChanges
 * @property {Changes} given as given, for the link
 * @property {Array<[number, number]>} keys [clock, byte] in time order
 * @property {number[]} draws
 * @property {Record<string, string>} constants by name, each as its option writes it
 */

/** The members a change may have beside the program's constants. */
export const CHANGE_NAMES = ['keys', 'draws'];
// A fork is a small experiment: a page of keys and draws at most.
export const MAX_CHANGE_KEYS = 100, MAX_CHANGE_DRAWS = 1000;

/**
 * @param {unknown} changes
 * @param {import('./link.js').KeyScript} m
 * @param {number} from the clock of the fork's moment: no key goes before it
 * @returns {ReadChanges | string} the changes, or what is wrong with them
 */
export function readChanges(changes, m, from) {
  if (typeof changes !== 'object' || changes === null || Array.isArray(changes)) return 'changes: not an object';
  const c = /** @type {Record<string, unknown>} */ (changes);
  const names = CHANGE_NAMES.concat(m.constantNames.filter((n) => m.forkTakes(n)));
  const unknown = Object.keys(c).find((k) => !names.includes(k));
  if (unknown !== undefined) {
    if (m.constantNames.includes(unknown)) return unknown + ': a start value, taken at the start-up alone: no fork changes it';
    return 'changes: ' + quoted(unknown) + ' is not one of ' + names.join(', ');
  }
  /** @type {ReadChanges} */
  const out = { given: {}, keys: [], draws: [], constants: {} };
  for (const name of m.constantNames) {
    const v = c[name];
    if (v === undefined) continue;
    const value = typeof v === 'number' || typeof v === 'string' ? String(v) : '';
    const fault = m.constantFault(name, value);
    if (fault) return name + ': ' + quoted(value) + ' ' + fault;
    out.constants[name] = value;
    /** @type {Record<string, unknown>} */ (out.given)[name] = v;
  }
  if (c.keys !== undefined) {
    if (!Array.isArray(c.keys) || c.keys.length > MAX_CHANGE_KEYS) return 'keys: not a list of at most ' + MAX_CHANGE_KEYS + ' keys';
    for (const item of c.keys) {
      const k = typeof item === 'string' ? /^([^:]*):(.+)$/.exec(item) : null;
      const make = k ? m.keyCode(k[2]) : -1, t = k ? decimal(k[1], 0, m.latestSeconds) : null;
      if (!k || make < 0 || make > 0xFF || t === null) return 'keys: ' + quoted(String(item)) + ' is not T:NAME';
      const at = toClock(t, m.hz);
      if (at <= from) return 'keys: ' + quoted(item) + ' does not come after the fork\'s moment';
      out.keys.push([at, make], [toClock(t + m.keyReleaseSeconds, m.hz), make | 0x80]);
    }
    out.keys.sort((x, y) => x[0] - y[0]);
    out.given.keys = c.keys.slice();
  }
  if (c.draws !== undefined) {
    if (!Array.isArray(c.draws) || c.draws.length > MAX_CHANGE_DRAWS) return 'draws: not a list of at most ' + MAX_CHANGE_DRAWS + ' draws';
    const bad = c.draws.findIndex((w) => !Number.isInteger(w) || w < 0 || w > 3);
    if (bad >= 0) return 'draws: entry ' + (bad + 1) + ' (' + quoted(String(c.draws[bad])) + ') is not a worker index from 0 to 3';
    out.draws = c.draws.slice();
    out.given.draws = out.draws.slice();
  }
  return out;
}
