// @ts-check
// The program's controls as the module's table has them (state/controls.h):
// every key the program acts on and what it does, the bounds of the values
// the keys change, and the workers the scheduler's draws can take. machine.js
// reads them when the module loads; the page's keys and words take them from
// here, so that none of them is written again in the page.

/** @typedef {'quit' | 'lower' | 'raise' | 'toggle'} ControlAction */
/**
 * @typedef {object} Control
 * @property {number} code the key's make code
 * @property {string} key its name, as zolt-sim's --key takes it
 * @property {ControlAction} action
 * @property {number} thread the ThreadId (1 to 6) whose time value or state it changes; 0 for Esc
 * @property {number} place the place of the time value it changes among the panel's six, 1 to 6; 0 for none
 */
/** @typedef {{ min: number, max: number }} Bounds */
/**
 * @typedef {object} Controls
 * @property {Control[]} keys in the order of their make codes
 * @property {Bounds} quantum a worker's quantum, in ticks
 * @property {Bounds} pace the header's and the music's, in ticks a step
 * @property {number[]} runDraw the workers a draw of the scheduler loop can take
 * @property {number[]} drainDraw those a draw of the drain can take
 */

/** @type {ControlAction[]} by the module's numbers */
const ACTIONS = ['quit', 'lower', 'raise', 'toggle'];
// The module's numbers for the two kinds of draw.
const RUN = 0, DRAIN = 1;

/** @type {Controls | null} */
let table = null;

/**
 * Reads the module's table; controls() gives it from then on.
 * @param {ZoltModule} mod
 * @returns {Controls}
 */
export function readControls(mod) {
  const keys = Array.from({ length: mod._zolt_control_count() }, (_, i) => {
    const code = mod._zolt_control_code(i);
    return { code, key: mod.UTF8ToString(mod._zolt_key_name(code)), action: ACTIONS[mod._zolt_control_action(i)],
      thread: mod._zolt_control_thread(i), place: mod._zolt_control_place(i) };
  });
  const draws = (/** @type {number} */ kind) =>
    Array.from({ length: mod._zolt_draw_set_count(kind) }, (_, i) => mod._zolt_draw_set_worker(kind, i));
  table = { keys, quantum: { min: mod._zolt_quantum_min(), max: mod._zolt_quantum_max() },
    pace: { min: mod._zolt_pace_min(), max: mod._zolt_pace_max() }, runDraw: draws(RUN), drainDraw: draws(DRAIN) };
  return table;
}

/** @returns {Controls} the table, once the module has loaded */
export function controls() {
  if (!table) throw new Error('the controls are read when the module loads');
  return table;
}

/**
 * @param {ControlAction} action
 * @param {(c: Control) => number} by
 * @returns {string[]} the names of the keys with that action, in the order `by` gives
 */
const named = (action, by) => controls().keys.filter((c) => c.action === action).sort((a, b) => by(a) - by(b))
  .map((c) => c.key);

/** @returns {string} the key that ends the run */
export const quitKey = () => named('quit', () => 0)[0];
/** @returns {string[]} the key that stops and restarts each thread, by ThreadId from 1 */
export const threadKeys = () => named('toggle', (c) => c.thread);
/** @returns {Array<[string, string]>} the keys that lower and raise each time value, in the panel's order */
export function timeKeys() {
  const lower = named('lower', (c) => c.place), raise = named('raise', (c) => c.place);
  return lower.map((down, i) => [down, raise[i]]);
}
