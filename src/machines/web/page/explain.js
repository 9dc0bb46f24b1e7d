// @ts-check
// What the screen shows, told: the panels and fields under the pointer (or a
// tap) named in a tooltip, the section that explains them all, and the
// screen's figures in words for screen readers.

import { fromCp866 } from './files.js';
import { STATE_WORDS, fill, onLangChange, pageLang, plain, regions, words } from './texts.js';
import { workerRowAt } from './timeline.js';

/** @typedef {import('./texts.js').Facts} Facts */
/** @typedef {import('./texts.js').Rich} Rich */
/** @typedef {import('./machine.js').WorkerWhy} WorkerWhy */

const COLUMNS = 80, ROWS = 25;
// The layout of the screen build (screen/layout.cpp), 1-based and inclusive:
// [key, first column, first row, last column, last row]; the first that holds
// a cell names it, so fields come before their panels.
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
// Where the status fields' values begin (screen/status.cpp).
const STATE_COLUMN = 66, TIME_COLUMN = 66, FILL_COLUMN = 54, LAST_COLUMN = 78;
const SPOKEN_MS = 1000;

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
function cells(page, col, row) {
  const bytes = [];
  for (let c = col; c <= LAST_COLUMN; c++) bytes.push(page[((row - 1) * COLUMNS + c - 1) * 2]);
  return fromCp866(new Uint8Array(bytes)).trim();
}

/**
 * @param {string} tag @param {string} [className]
 * @returns {HTMLElement}
 */
function make(tag, className) {
  const e = document.createElement(tag);
  if (className) e.className = className;
  return e;
}

/**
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

// The state fields of the workers: threads 3 to 6.
const FIRST_WORKER_THREAD = 3;

/**
 * A worker's cause in the page's language.
 * @param {WorkerWhy[]} all @param {number} worker
 * @returns {string}
 */
const causeOf = (all, worker) => {
  const w = all[worker];
  return w ? (pageLang() === 'ru' ? w.why_ru : w.why_en) : '';
};

/**
 * Writes a cause into `e`: the screen's own words in it, quoted «so», are
 * Russian on an English page too.
 * @param {HTMLElement} e @param {string} cause
 */
function putCause(e, cause) {
  e.replaceChildren(...cause.split(/(«[^»]*»)/).map((part, i) => {
    if (i % 2 === 0 || pageLang() === 'ru') return part;
    const span = make('span');
    span.lang = 'ru';
    span.textContent = part;
    return span;
  }));
}

/**
 * @param {ExplainDeps} d
 * @returns {{ speakSoon: (more: boolean) => void, showWhy: (shown: boolean) => void }} what the page calls
 *   once it has drawn its panels, and when the run stands or goes on
 */
export function initExplain(d) {
  const { canvas, facts } = d;
  canvas.setAttribute('role', 'img');
  const tip = make('div');
  tip.id = 'explain-tip';
  // The section and the spoken text hold all the tooltip says.
  tip.setAttribute('aria-hidden', 'true');
  tip.hidden = true;
  document.body.append(tip);
  const spoken = document.getElementById('screen-text');
  /** @type {string[]} the lines said, as plain text */
  let spokenTexts = [];

  /**
   * Shows the tooltip at the pointer: the region's name and meaning and, for
   * a worker, why it is where it is now.
   * @param {PointerEvent} e @param {string} key @param {number} worker -1 for none
   */
  function showTip(e, key, worker) {
    const cause = worker >= 0 && d.running() ? causeOf(d.why(), worker) : '';
    // The words change only with the region under the pointer, or the cause.
    if (tip.hidden || tip.dataset.region !== key || tip.dataset.why !== cause) {
      const region = regions(facts)[key];
      const name = make('strong'), meaning = make('span');
      fill(name, region.name);
      fill(meaning, region.meaning);
      tip.replaceChildren(name, ' ', meaning);
      if (cause) {
        const why = make('p', 'why');
        putCause(why, cause);
        tip.append(why);
      }
      tip.dataset.region = key;
      tip.dataset.why = cause;
    }
    tip.hidden = false;
    const w = tip.offsetWidth, h = tip.offsetHeight;
    tip.style.left = Math.max(0, Math.min(e.clientX + 14, window.innerWidth - w - 4)) + 'px';
    tip.style.top = Math.max(0, e.clientY + 18 + h > window.innerHeight ? e.clientY - h - 8 : e.clientY + 18) + 'px';
  }

  /** @param {PointerEvent} e */
  function point(e) {
    const r = canvas.getBoundingClientRect();
    if (!r.width || !r.height) return;
    const col = Math.floor((e.clientX - r.left) / r.width * COLUMNS) + 1;
    const row = Math.floor((e.clientY - r.top) / r.height * ROWS) + 1;
    if (col < 1 || col > COLUMNS || row < 1 || row > ROWS) { tip.hidden = true; return; }
    const key = regionAt(col, row, d.headerRow());
    const thread = /^state(\d)$/.exec(key);
    const worker = thread ? Number(thread[1]) - FIRST_WORKER_THREAD : -1;
    showTip(e, key, worker < facts.workers.length ? worker : -1);
  }
  /** @param {PointerEvent} e a worker's row of the timeline names it and tells why */
  function pointTimeline(e) {
    const worker = workerRowAt(d.timeline, e.clientY, facts.workers.length);
    if (worker < 0) { tip.hidden = true; return; }
    showTip(e, 'state' + (worker + FIRST_WORKER_THREAD), worker);
  }
  for (const [target, at] of /** @type {Array<[HTMLCanvasElement, (e: PointerEvent) => void]>} */ (
    [[canvas, point], [d.timeline, pointTimeline]])) {
    target.addEventListener('pointermove', at);
    target.addEventListener('pointerdown', at);
    // A tapped name stays until the next tap elsewhere; a pointed one until the pointer leaves.
    target.addEventListener('pointerleave', (e) => { if (e.pointerType !== 'touch') tip.hidden = true; });
  }
  document.addEventListener('pointerdown', (e) => {
    if (e.target !== canvas && e.target !== d.timeline) tip.hidden = true;
  });

  /**
   * While the run stands, the four workers' causes under their names.
   * @param {boolean} shown
   */
  function showWhy(shown) {
    const panel = d.whyPanel;
    const all = shown && d.running() ? d.why() : [];
    panel.hidden = all.length === 0;
    if (panel.hidden) return;
    const text = all.map((_, i) => causeOf(all, i)).join('\n');
    if (panel.dataset.text === text) return;
    panel.dataset.text = text;
    const h = make('h2');
    h.id = 'why-title';
    h.textContent = words().whyTitle;
    const dl = make('dl');
    all.forEach((_, i) => {
      const dt = make('dt'), dd = make('dd');
      dt.textContent = facts.workers[i];
      dt.lang = 'ru';
      putCause(dd, causeOf(all, i));
      dl.append(dt, dd);
    });
    panel.replaceChildren(h, dl);
  }

  function section() {
    const w = words(), body = document.getElementById('explain-body');
    const title = document.getElementById('explain-title');
    if (title) title.textContent = w.explainTitle;
    fill(/** @type {HTMLElement} */ (document.getElementById('words-about') || make('p')), w.about(facts));
    if (!body) return;
    /** @param {string} heading @param {Array<[Rich, Rich]>} items */
    const list = (heading, items) => {
      const h = make('h3'), dl = make('dl');
      h.textContent = heading;
      for (const [term, meaning] of items) {
        const dt = make('dt'), dd = make('dd');
        fill(dt, term);
        fill(dd, meaning);
        dl.append(dt, dd);
      }
      return [h, dl];
    };
    const named = regions(facts);
    const order = ['header', 'panel1', 'panel2', 'states', 'state1', 'state2', 'state3', 'state4', 'state5',
      'state6', 'times', 'time1', 'time2', 'time3', 'time4', 'time5', 'time6', 'buffers', 'buffer1', 'buffer2', 'esc'];
    // The three ways of playing the run, each under a heading of its own.
    const modes = Object.entries(w.modes()).flatMap(([id, { title: heading, items }]) => {
      const [h, dl] = list(heading, items);
      h.id = 'explain-' + id;
      return [h, dl];
    });
    body.replaceChildren(
      ...list(w.screenTitle, order.map((k) => [named[k].name, named[k].meaning])),
      ...list(w.termsTitle, w.terms(facts)),
      ...list(w.keysTitle, w.keys().map(([k, what]) => [[['en', k]], what])),
      ...modes);
  }

  // The fields in words: the states, the time values and the buffers, each
  // named as the tooltip names it, the screen's words marked Russian.
  /** @type {Uint8Array | null} */
  let spokenPage = null;
  function speak() {
    if (!spoken) return;
    const page = d.running() ? d.page() : null, last = spokenPage;
    // While the screen stands (paused, or between changes) there is nothing new to say.
    if (page && last && page.every((b, i) => b === last[i])) return;
    spokenPage = page;
    /** @type {Array<[Rich, Rich]>} */
    const lines = [];
    if (page) {
      const named = regions(facts);
      for (let i = 1; i <= 6; i++) {
        lines.push([named['state' + i].name, [['ru', shownState(page, i)]]]);
      }
      for (let i = 1; i <= 6; i++) lines.push([named['time' + i].name, cells(page, TIME_COLUMN, i + 11)]);
      facts.buffers.forEach((_, b) => {
        const shown = cells(page, FILL_COLUMN, 21 + b), percent = parseFloat(shown);
        const count = Number.isFinite(percent) ? Math.round(percent * facts.capacity / 100) : NaN;
        lines.push([named['buffer' + (b + 1)].name,
          shown + (Number.isNaN(count) ? '' : ' (' + words().count(count, facts.capacity) + ')')]);
      });
    }
    const texts = lines.map(([n, v]) => plain(n) + ': ' + plain(v));
    // Only the lines that changed are written again: less for the page to lay
    // out, and less for a screen reader to say.
    if (texts.length !== spokenTexts.length) {
      spoken.replaceChildren(...lines.map(() => {
        const p = make('p');
        p.append(make('span'), ': ', make('span'));
        return p;
      }));
      spokenTexts = texts.map(() => '');
    }
    lines.forEach(([n, v], i) => {
      if (texts[i] === spokenTexts[i]) return;
      spokenTexts[i] = texts[i];
      const [name, value] = spoken.children[i].children;
      fill(name, n);
      fill(value, v);
    });
  }

  let spokenAt = -Infinity, spokenLater = 0;
  /**
   * Says the figures again once the screen may have changed, at most once a
   * second. Without `more`, nothing else may come soon (paused, ended, a draw
   * that waits): a change held back by that second is said when it is over.
   * @param {boolean} more the page will ask again soon (a run going on)
   */
  function speakSoon(more) {
    const wait = spokenAt + SPOKEN_MS - performance.now();
    if (wait <= 0) {
      clearTimeout(spokenLater);
      spokenLater = 0;
      spokenAt = performance.now();
      speak();
    } else if (!more && !spokenLater) {
      spokenLater = setTimeout(() => { spokenLater = 0; speakSoon(false); }, wait);
    }
  }

  section();
  speak();
  onLangChange(() => {
    section(); spokenTexts = []; spokenPage = null; speak(); tip.hidden = true;
    if (!d.whyPanel.hidden) { d.whyPanel.dataset.text = ''; showWhy(true); }
  });
  return { speakSoon, showWhy };
}
