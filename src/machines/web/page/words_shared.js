// @ts-check
// What the page's words in either language are made of: the figures they
// take from the module (the controls' table and the Facts), the screen's own
// state labels, and the marks for pieces in the other language.
import { NAMES_LANG, SCREEN_LANG } from './languages.js';
import { controls, quitKey, threadKeys, timeKeys } from './program_controls.js';

export { quitKey, threadKeys, timeKeys };

/** @typedef {import('./languages.js').Lang} Lang */
/**
 * Words with pieces in another language: a plain string is in the page's
 * language, a pair [lang, words] in the one it names.
 * @typedef {string | Array<string | [Lang, string]>} Rich
 */
/** @typedef {{ name: Rich, meaning: Rich }} Region */
/**
 * What the words take from the module, so that no figure is written twice.
 * @typedef {object} Facts
 * @property {number} capacity places in a buffer
 * @property {string[]} workers the workers' names as the screen shows them
 * @property {string[]} buffers the buffers' names as the screen shows them
 * @property {string} ticks timer ticks a second, as a decimal
 */

/** @param {string} s @returns {[Lang, string]} words of the screen, in Russian */
export const ru = (s) => [SCREEN_LANG, s];
/** @param {string} s @returns {[Lang, string]} a name of the command line or a link, in Latin letters */
export const latin = (s) => [NAMES_LANG, s];

// The six threads as the panel "Состояния потоков" names them (the workers'
// come from the module); threadKeys() gives the key of each.
/** @param {Facts} f */
export const threadLabels = (f) => ['Заголовок', 'Музыка', ...f.workers];
// The bounds of a quantum and of a pace, in ticks.
export const quantum = () => controls().quantum;
export const pace = () => controls().pace;
// The six time values, as timeKeys() lists them: the four quanta first.
/** @returns {[string, string]} the first and the last key of the quanta */
export function quantumKeys() {
  const quanta = timeKeys().slice(0, 4);
  return [quanta[0][0], quanta[quanta.length - 1][1]];
}
/** @returns {[[string, string], [string, string]]} the keys of the header's pace, then of the music's */
export function paceKeys() {
  const [header, music] = timeKeys().slice(4);
  return [header, music];
}
/** @returns {number[]} the workers a draw of the run can take */
export const runDraw = () => controls().runDraw;
/** @returns {number[]} the workers a draw of the drain can take */
export const drainDraw = () => controls().drainDraw;
// The program's own pause after each item a worker handles (workers/turn.h),
// longer than any quantum: as written, a turn handles one item at most.
export const PAUSE_SECONDS = 10;
/** @param {Facts} f @returns {string} the longest quantum in seconds */
export const quantumSeconds = (f) => (quantum().max / Number(f.ticks)).toFixed(1);
// A worker by its index, as a draw offers it: producers at even indexes.
/** @param {number} w the worker, 0 to 3 */
export const isProducer = (w) => w % 2 === 0;
export const STATE_WORDS = { active: 'Активен', waiting: 'Ожидание', stopped: 'Остановлен', notStarted: 'Не запущен',
  timeUp: 'Время вышло' };
