// @ts-check
// The screen's figures in words for screen readers: the states, the time
// values and the buffers, each named as the tooltip names it, the screen's
// words marked as the screen's language; said again at most once a second.

import { make } from './dom.js';
import { SCREEN_LANG } from './languages.js';
import { FILL_COLUMN, TIME_COLUMN, cells, shownState } from './layout.js';
import { fill, plain, regions, words } from './texts.js';

/** @typedef {import('./texts.js').Rich} Rich */
/** @typedef {import('./explain.js').ExplainDeps} ExplainDeps */

const SPOKEN_MS = 1000;

/**
 * @typedef {object} Spoken
 * @property {ExplainDeps} d
 * @property {HTMLElement | null} box where the lines are said
 * @property {string[]} texts the lines said, as plain text
 * @property {Uint8Array | null} page the page they tell
 * @property {number} at when they were last said (performance.now())
 * @property {number} later the timer that says them once the second is over, 0 for none
 */

/** @param {ExplainDeps} d @returns {Spoken} */
export const spokenState = (d) => ({ d, box: document.getElementById('screen-text'), texts: [], page: null,
  at: -Infinity, later: 0 });

/**
 * The lines the page shown tells: a field's name and its value.
 * @param {ExplainDeps} d @param {Uint8Array} page
 * @returns {Array<[Rich, Rich]>}
 */
function linesOf({ facts }, page) {
  /** @type {Array<[Rich, Rich]>} */
  const lines = [];
  const named = regions(facts);
  for (let i = 1; i <= 6; i++) {
    lines.push([named['state' + i].name, [[SCREEN_LANG, shownState(page, i)]]]);
  }
  for (let i = 1; i <= 6; i++) lines.push([named['time' + i].name, cells(page, TIME_COLUMN, i + 11)]);
  facts.buffers.forEach((_, b) => {
    const shown = cells(page, FILL_COLUMN, 21 + b), percent = parseFloat(shown);
    const count = Number.isFinite(percent) ? Math.round(percent * facts.capacity / 100) : NaN;
    lines.push([named['buffer' + (b + 1)].name,
      shown + (Number.isNaN(count) ? '' : ' (' + words().count(count, facts.capacity) + ')')]);
  });
  return lines;
}

/** @param {Spoken} s says the fields as the page shown has them */
export function speak(s) {
  const { box } = s;
  if (!box) return;
  const page = s.d.running() ? s.d.page() : null, last = s.page;
  // While the screen stands (paused, or between changes) there is nothing new to say.
  if (page && last && page.every((b, i) => b === last[i])) return;
  s.page = page;
  const lines = page ? linesOf(s.d, page) : [];
  const texts = lines.map(([n, v]) => plain(n) + ': ' + plain(v));
  // Only the lines that changed are written again: less for the page to lay
  // out, and less for a screen reader to say.
  if (texts.length !== s.texts.length) {
    box.replaceChildren(...lines.map(() => {
      const p = make('p');
      p.append(make('span'), ': ', make('span'));
      return p;
    }));
    s.texts = texts.map(() => '');
  }
  lines.forEach(([n, v], i) => {
    if (texts[i] === s.texts[i]) return;
    s.texts[i] = texts[i];
    const [name, value] = box.children[i].children;
    fill(name, n);
    fill(value, v);
  });
}

/** @param {Spoken} s says every line again (a new language) */
export function speakAfresh(s) {
  s.texts = [];
  s.page = null;
  speak(s);
}

/**
 * Says the figures again once the screen may have changed, at most once a
 * second. Without `more`, nothing else may come soon (paused, ended, a draw
 * that waits): a change held back by that second is said when it is over.
 * @param {Spoken} s
 * @param {boolean} more the page will ask again soon (a run going on)
 */
export function speakSoon(s, more) {
  const wait = s.at + SPOKEN_MS - performance.now();
  if (wait <= 0) {
    clearTimeout(s.later);
    s.later = 0;
    s.at = performance.now();
    speak(s);
  } else if (!more && !s.later) {
    s.later = setTimeout(() => { s.later = 0; speakSoon(s, false); }, wait);
  }
}
