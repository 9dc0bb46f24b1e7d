// @ts-check
// The tooltip over the screen and the timeline: the panel or field under the
// pointer (or a tap) by its name and meaning and, for a worker, why it is
// where it is now.

import { causeOf, putCause } from './causes.js';
import { make } from './dom.js';
import { COLUMNS, FIRST_WORKER_THREAD, ROWS, regionAt } from './layout.js';
import { fill, regions } from './texts.js';
import { workerRowAt } from './timeline.js';

/** @typedef {import('./explain.js').ExplainDeps} ExplainDeps */

/**
 * @typedef {object} Tip
 * @property {ExplainDeps} d
 * @property {HTMLElement} box the tooltip; its data say the region and the cause it shows
 */

/**
 * Shows the tooltip at the pointer.
 * @param {Tip} t @param {PointerEvent} e @param {string} key @param {number} worker -1 for none
 */
function showTip({ d, box }, e, key, worker) {
  const cause = worker >= 0 && d.running() ? causeOf(d.why(), worker) : '';
  // The words change only with the region under the pointer, or the cause.
  if (box.hidden || box.dataset.region !== key || box.dataset.why !== cause) {
    const region = regions(d.facts)[key];
    const name = make('strong'), meaning = make('span');
    fill(name, region.name);
    fill(meaning, region.meaning);
    box.replaceChildren(name, ' ', meaning);
    if (cause) {
      const why = make('p', 'why');
      putCause(why, cause);
      box.append(why);
    }
    box.dataset.region = key;
    box.dataset.why = cause;
  }
  box.hidden = false;
  const w = box.offsetWidth, h = box.offsetHeight;
  box.style.left = Math.max(0, Math.min(e.clientX + 14, window.innerWidth - w - 4)) + 'px';
  box.style.top = Math.max(0, e.clientY + 18 + h > window.innerHeight ? e.clientY - h - 8 : e.clientY + 18) + 'px';
}

/** @param {Tip} t @param {PointerEvent} e a cell of the screen names its part */
function pointScreen(t, e) {
  const { d } = t, r = d.canvas.getBoundingClientRect();
  if (!r.width || !r.height) return;
  const col = Math.floor((e.clientX - r.left) / r.width * COLUMNS) + 1;
  const row = Math.floor((e.clientY - r.top) / r.height * ROWS) + 1;
  if (col < 1 || col > COLUMNS || row < 1 || row > ROWS) { t.box.hidden = true; return; }
  const key = regionAt(col, row, d.headerRow());
  const thread = /^state(\d)$/.exec(key);
  const worker = thread ? Number(thread[1]) - FIRST_WORKER_THREAD : -1;
  showTip(t, e, key, worker < d.facts.workers.length ? worker : -1);
}

/** @param {Tip} t @param {PointerEvent} e a worker's row of the timeline names it and tells why */
function pointTimeline(t, e) {
  const worker = workerRowAt(t.d.timeline, e.clientY, t.d.facts.workers.length);
  if (worker < 0) { t.box.hidden = true; return; }
  showTip(t, e, 'state' + (worker + FIRST_WORKER_THREAD), worker);
}

/**
 * The tooltip, following the pointer over the screen and the timeline.
 * @param {ExplainDeps} d
 * @returns {() => void} hides it
 */
export function wireTip(d) {
  const box = make('div');
  box.id = 'explain-tip';
  // The section and the spoken text hold all the tooltip says.
  box.setAttribute('aria-hidden', 'true');
  box.hidden = true;
  document.body.append(box);
  /** @type {Tip} */
  const t = { d, box };
  for (const [target, at] of /** @type {Array<[HTMLCanvasElement, (t: Tip, e: PointerEvent) => void]>} */ (
    [[d.canvas, pointScreen], [d.timeline, pointTimeline]])) {
    /** @param {PointerEvent} e */
    const on = (e) => at(t, e);
    target.addEventListener('pointermove', on);
    target.addEventListener('pointerdown', on);
    // A tapped name stays until the next tap elsewhere; a pointed one until the pointer leaves.
    target.addEventListener('pointerleave', (e) => { if (e.pointerType !== 'touch') box.hidden = true; });
  }
  document.addEventListener('pointerdown', (e) => {
    if (e.target !== d.canvas && e.target !== d.timeline) box.hidden = true;
  });
  return () => { box.hidden = true; };
}
