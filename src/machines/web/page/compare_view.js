// @ts-check
// The comparison on the page: the Compare button and what B changes, B's
// screen beside A's (under it where that leaves each screen larger), B's
// timeline under A's with the first difference marked on both, and the
// table of the two runs' figures with their differences.

import { button, byId, el, input, make, put, select, showMessage } from './dom.js';
import { Pair } from './pair.js';
import { Screen } from './screen.js';
import { SCREEN_LANG } from './languages.js';
import { onLangChange, words } from './texts.js';
import { Timeline } from './timeline.js';
import { variantText } from './machine_variant.js';

/** @typedef {import('./page.js').Parts} Parts */
/** @typedef {import('./machine_pair.js').Figures} Figures */

// Pixels between the two screens (#screen-box's gap); the least share of its
// size a screen keeps beside the other.
const GAP = 12, MIN_SIDE_SCALE = 0.5;

/** @param {string} text @returns {number[]} a list of worker indexes as typed, comma-separated */
const listOf = (text) => text.split(',').map((s) => s.trim()).filter((s) => s !== '').map((s) => (/^[0-9]+$/.test(s) ? Number(s) : NaN));

/**
 * A row of the table: the heads of the figures under them, or a worker's or
 * a buffer's figures in A and in B, shown with `decimals`.
 * @typedef {{ heads: string[] } | { name: string, a: number[], b: number[], decimals: number }} Line
 */

/** @param {Figures} a @param {Figures} b @returns {Line[]} the two runs' figures as rows of the table */
function tableLines(a, b) {
  const w = words().pair, s = (/** @type {Figures['workers'][0]} */ x) =>
    [x.seconds.in_turn, x.seconds.ready, x.seconds.waiting, x.seconds.stopped];
  /** @param {string} name @param {number[]} x @param {number[]} y @param {number} decimals @returns {Line} */
  const line = (name, x, y, decimals) => ({ name, a: x, b: y, decimals });
  return [{ heads: w.workerHeads },
    ...a.workers.map((x, i) => line(x.name, [x.turns, x.items], [b.workers[i].turns, b.workers[i].items], 0)),
    { heads: w.secondHeads },
    ...a.workers.map((x, i) => line(x.name, s(x), s(b.workers[i]), 1)),
    { heads: w.bufferHeads },
    ...a.buffers.map((x, i) => line(x.name, [x.mean], [b.buffers[i].mean], 2)),
    ...a.buffers.map((x, i) => line(x.name, [x.full, x.empty], [b.buffers[i].full, b.buffers[i].empty], 1))];
}

/**
 * Writes the lines into the table: each figure A's, or "A → B" marked where
 * B's differs. The cells are made once (again after a change of language)
 * and only what changed is written: the figures move on every moment.
 * @param {HTMLElement} table @param {Line[]} lines @param {boolean} remake
 */
function fillTable(table, lines, remake) {
  if (remake || table.children.length !== lines.length) {
    table.replaceChildren(...lines.map((l) => {
      const tr = make('tr'), first = make('th');
      if ('heads' in l) tr.append(first, ...l.heads.map((h) => { const th = make('th'); th.textContent = h; return th; }));
      else {
        first.lang = SCREEN_LANG;
        first.textContent = l.name;
        tr.append(first, ...l.a.map(() => make('td')));
      }
      return tr;
    }));
  }
  lines.forEach((l, r) => {
    if ('heads' in l) return;
    const cells = table.children[r].children, shown = (/** @type {number} */ v) => v.toFixed(l.decimals);
    l.a.forEach((x, i) => {
      const td = /** @type {HTMLElement} */ (cells[i + 1]), differs = shown(x) !== shown(l.b[i]);
      put(td, 'textContent', differs ? shown(x) + ' → ' + shown(l.b[i]) : shown(x));
      put(td, 'className', differs ? 'differs' : '');
    });
  });
}

/**
 * @param {Parts} parts @param {Uint8Array} glyphs
 * @returns {{ pair: Pair, follow: () => void, panelsDrawn: (timeline: boolean) => void,
 *   fit: (aspect: boolean, w: number, h: number) => number }}
 */
export function wirePair(parts, glyphs) {
  const { clock, timeline } = parts, boxB = el('screen-b'), table = el('pair-figures');
  /** @type {Screen | null} */
  let screenB = null;
  /** @type {Timeline | null} */
  let timelineB = null;
  let remake = true;

  const says = () => {
    const w = words().pair, link = pair.linkPart();
    put(el('pair-says'), 'textContent', link === null ? '' : w.forked(link.seconds, variantText(pair.machineB)) + ' · ' +
      (pair.difference === null ? w.same : w.differs(pair.difference)));
  };
  // B's timeline and the table, drawn at once where the run stands; while it
  // runs, with A's timeline, once a second in a frame the screens draw anyway.
  const show = () => {
    if (!pair.on || !screenB || !timelineB || !pair.b) return;
    timelineB.draw(pair.b.time());
    const c = pair.compare();
    if (c && c.a && c.b) fillTable(table, tableLines(c.a, c.b), remake);
    remake = false;
    says();
  };
  const followed = () => {
    if (!pair.on || !screenB || !timelineB) return;
    screenB.update();
    timeline.difference = timelineB.difference = pair.difference;
    if (clock.state !== 'running') show();
  };
  const pair = new Pair(clock, {
    changed: () => {
      const on = pair.on;
      if (on && !screenB) {
        const m = pair.machineB, canvas = byId('screen-b', HTMLCanvasElement);
        screenB = new Screen(canvas, glyphs, m.palette, m.pageBytes, () => m.page(), (shown) => m.pageDiffers(shown));
        timelineB = new Timeline(byId('timeline-b', HTMLCanvasElement), m);
      }
      if (on && screenB && timelineB) {
        screenB.forget();
        timelineB.reset();
      }
      for (const id of ['screen-b', 'timeline-b', 'pair-box']) el(id).hidden = !on;
      put(button('fork-stop'), 'hidden', !on);
      timeline.difference = null;
      window.dispatchEvent(new Event('resize'));  // the screens fitted anew, one or two
      says();
      if (on && screenB) screenB.update();
      show();
    },
    settled: followed,
  });

  const fork = () => {
    /** @type {Record<string, unknown>} */
    const changes = {};
    const keys = input('fork-keys').value.trim(), draws = input('fork-draws').value.trim();
    if (keys) changes.keys = keys.split(',').map((k) => k.trim());
    if (draws) changes.draws = listOf(draws);
    const pause = input('fork-pause').value.trim(), policy = select('fork-policy').value;
    if (pause) changes.pause = pause;
    if (policy) changes.policy = policy;
    pair.fork(changes).then(() => showMessage(''), (e) => showMessage(e instanceof Error ? e.message : String(e)));
  };
  button('compare').addEventListener('click', () => {
    const box = el('fork-box');
    box.hidden = !box.hidden;
    // The keys offered start at the moment shown.
    if (!box.hidden && !input('fork-keys').value) input('fork-keys').placeholder = clock.time().toFixed(1) + ':P';
  });
  button('fork-go').addEventListener('click', fork);
  button('fork-stop').addEventListener('click', () => pair.close());
  const label = () => {
    const w = words().pair;
    button('compare').textContent = w.compare;
    button('fork-go').textContent = w.fork;
    button('fork-stop').textContent = w.stop;
    el('fork-keys-label').textContent = w.keys;
    el('fork-draws-label').textContent = w.draws;
    el('fork-pause-label').textContent = w.pause;
    el('fork-policy-label').textContent = w.policy;
    select('fork-policy').options[0].textContent = w.samePolicy;
    boxB.setAttribute('aria-label', w.screenB);
    el('timeline-b').setAttribute('aria-label', w.timelineB);
    remake = true;
    says();
    if (pair.on) show();
  };
  label();
  onLangChange(label);

  return {
    pair,
    follow: () => pair.follow(),
    panelsDrawn: (timelineDrawn) => { if (timelineDrawn && clock.state === 'running') show(); },
    // The two screens side by side where each is at least half its size
    // there, else (a phone) one above the other; returns the width each
    // timeline takes.
    fit: (aspect, w, h) => {
      if (!pair.on || !screenB || !timelineB) return parts.screen.fit(aspect, w, h);
      const side = (w - GAP) / 2 >= parts.screen.width * MIN_SIDE_SCALE;
      const [rw, rh] = side ? [(w - GAP) / 2 - 1, h] : [w, (h - GAP) / 2];
      const width = parts.screen.fit(aspect, rw, rh);
      screenB.fit(aspect, rw, rh);
      timelineB.fit(side ? w : width);
      // A canvas sized anew is blank until drawn, as fitScreen draws A's.
      if (pair.b) timelineB.draw(pair.b.time());
      return side ? w : width;
    },
  };
}
