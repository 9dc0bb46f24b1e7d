// @ts-check
// What the screen shows, told: the section that explains its panels, fields,
// words, keys and ways of playing, with the tooltip (tip.js), the workers'
// causes (causes.js) and the screen's figures in words (spoken.js) beside it.

import { retellWhy, showWhy } from './causes.js';
import { make } from './dom.js';
import { NAMES_LANG } from './languages.js';
import { speak, speakAfresh, speakSoon, spokenState } from './spoken.js';
import { fill, onLangChange, regions, words } from './texts.js';
import { wireTip } from './tip.js';

/** @typedef {import('./texts.js').Facts} Facts */
/** @typedef {import('./texts.js').Rich} Rich */
/** @typedef {import('./machine.js').WorkerWhy} WorkerWhy */

/**
 * What the explanations read of the page.
 * @typedef {object} ExplainDeps
 * @property {HTMLCanvasElement} canvas
 * @property {Facts} facts
 * @property {() => Uint8Array} page the page shown
 * @property {() => boolean} running whether a run is on the screen
 * @property {() => number} headerRow
 * @property {() => WorkerWhy[]} why why each worker is where it is, at the moment shown
 * @property {HTMLCanvasElement} timeline
 * @property {HTMLElement} whyPanel the four workers' causes, while the run stands
 */

// The screen's parts in the order the section explains them.
const ORDER = ['header', 'panel1', 'panel2', 'states', 'state1', 'state2', 'state3', 'state4', 'state5',
  'state6', 'times', 'time1', 'time2', 'time3', 'time4', 'time5', 'time6', 'buffers', 'buffer1', 'buffer2', 'esc'];

/** @param {string} heading @param {Array<[Rich, Rich]>} items @returns {[HTMLElement, HTMLElement]} */
function list(heading, items) {
  const h = make('h3'), dl = make('dl');
  h.textContent = heading;
  for (const [term, meaning] of items) {
    const dt = make('dt'), dd = make('dd');
    fill(dt, term);
    fill(dd, meaning);
    dl.append(dt, dd);
  }
  return [h, dl];
}

/** @param {Facts} facts the words about the page and the section "What you see", in the page's language */
function section(facts) {
  const w = words(), body = document.getElementById('explain-body');
  const title = document.getElementById('explain-title');
  if (title) title.textContent = w.explainTitle;
  fill(/** @type {HTMLElement} */ (document.getElementById('words-about') || make('p')), w.about(facts));
  if (!body) return;
  const named = regions(facts);
  // The three ways of playing the run, each under a heading of its own.
  const modes = Object.entries(w.modes()).flatMap(([id, { title: heading, items }]) => {
    const [h, dl] = list(heading, items);
    h.id = 'explain-' + id;
    return [h, dl];
  });
  body.replaceChildren(
    ...list(w.screenTitle, ORDER.map((k) => [named[k].name, named[k].meaning])),
    ...list(w.termsTitle, w.terms(facts)),
    ...list(w.keysTitle, w.keys().map(([k, what]) => [[[NAMES_LANG, k]], what])),
    ...modes);
}

/**
 * @param {ExplainDeps} d
 * @returns {{ speakSoon: (more: boolean) => void, showWhy: (shown: boolean) => void }} what the page calls
 *   once it has drawn its panels, and when the run stands or goes on
 */
export function initExplain(d) {
  d.canvas.setAttribute('role', 'img');
  const hideTip = wireTip(d), spoken = spokenState(d);
  section(d.facts);
  speak(spoken);
  onLangChange(() => {
    section(d.facts);
    speakAfresh(spoken);
    hideTip();
    retellWhy(d);
  });
  return { speakSoon: (more) => speakSoon(spoken, more), showWhy: (shown) => showWhy(d, shown) };
}
