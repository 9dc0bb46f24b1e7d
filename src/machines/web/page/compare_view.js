// @ts-check
// The comparison on the page: the Compare button and what B changes, B's
// screen beside A's (under it where that leaves each screen larger), B's
// timeline under A's with the first difference marked on both, and the
// table of the two runs' figures with their differences.

import { button, byId, el, input, make, put, showMessage } from './dom.js';
import { Pair } from './pair.js';
import { Screen } from './screen.js';
import { SCREEN_LANG } from './languages.js';
import { onLangChange, words } from './texts.js';
import { Timeline } from './timeline.js';

/** @typedef {import('./page.js').Parts} Parts */
/** @typedef {import('./machine_pair.js').Figures} Figures */

// The table follows twice a second, B's timeline once, as A's figures do.
const TABLE_MS = 500, TIMELINE_MS = 1000;
// Pixels between the two screens (#screen-box's gap); the least share of its
// size a screen keeps beside the other.
const GAP = 12, MIN_SIDE_SCALE = 0.5;

/** @param {string} text @returns {number[]} a list of worker indexes as typed, comma-separated */
const listOf = (text) => text.split(',').map((s) => s.trim()).filter((s) => s !== '').map((s) => (/^[0-9]+$/.test(s) ? Number(s) : NaN));

/**
 * One row of figures: each cell A's value, or "A → B" marked where B's differs.
 * @param {string} name @param {number[]} a @param {number[]} b @param {number} decimals
 * @returns {HTMLElement}
 */
function row(name, a, b, decimals) {
  const tr = make('tr'), th = make('th');
  th.lang = SCREEN_LANG;
  th.textContent = name;
  tr.append(th);
  a.forEach((x, i) => {
    const td = make('td'), y = b[i], shown = (/** @type {number} */ v) => v.toFixed(decimals);
    const differs = shown(x) !== shown(y);
    td.textContent = differs ? shown(x) + ' → ' + shown(y) : shown(x);
    if (differs) td.className = 'differs';
    tr.append(td);
  });
  return tr;
}

/** @param {string[]} heads @returns {HTMLElement} */
function headRow(heads) {
  const tr = make('tr');
  for (const h of ['', ...heads]) {
    const th = make('th');
    th.textContent = h;
    tr.append(th);
  }
  return tr;
}

/** @param {Figures} a @param {Figures} b the two runs' figures as rows of the table */
function tableRows(a, b) {
  const w = words().pair, s = (/** @type {Figures['workers'][0]} */ x) =>
    [x.seconds.in_turn, x.seconds.ready, x.seconds.waiting, x.seconds.stopped];
  return [headRow(w.workerHeads),
    ...a.workers.map((x, i) => row(x.name, [x.turns, x.items], [b.workers[i].turns, b.workers[i].items], 0)),
    headRow(w.secondHeads),
    ...a.workers.map((x, i) => row(x.name, s(x), s(b.workers[i]), 1)),
    headRow(w.bufferHeads),
    ...a.buffers.map((x, i) => row(x.name, [x.mean], [b.buffers[i].mean], 2)),
    ...a.buffers.map((x, i) => row(x.name, [x.full, x.empty], [b.buffers[i].full, b.buffers[i].empty], 1))];
}

/**
 * @param {Parts} parts @param {Uint8Array} glyphs
 * @returns {{ pair: Pair, follow: () => void, fit: (aspect: boolean, w: number, h: number) => number }}
 */
export function wirePair(parts, glyphs) {
  const { clock, timeline } = parts, boxB = el('screen-b'), table = el('pair-figures');
  /** @type {Screen | null} */
  let screenB = null;
  /** @type {Timeline | null} */
  let timelineB = null;
  let timelineDrawn = -Infinity, tableDrawn = -Infinity;

  const says = () => {
    const w = words().pair, link = pair.linkPart();
    put(el('pair-says'), 'textContent', link === null ? '' : w.forked(link.seconds) + ' · ' +
      (pair.difference === null ? w.same : w.differs(pair.difference)));
  };
  const show = (/** @type {boolean} */ now) => {
    if (!pair.on || !screenB || !timelineB || !pair.b) return;
    screenB.update();
    const at = performance.now(), standing = clock.state !== 'running';
    timeline.difference = timelineB.difference = pair.difference;
    if (now || standing || at - timelineDrawn >= TIMELINE_MS) {
      timelineDrawn = at;
      timelineB.draw(pair.b.time());
    }
    if (now || standing || at - tableDrawn >= TABLE_MS) {
      tableDrawn = at;
      const c = pair.compare();
      if (c && c.a && c.b) table.replaceChildren(...tableRows(c.a, c.b));
      says();
    }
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
      show(true);
    },
    settled: () => show(false),
  });

  const fork = () => {
    /** @type {Record<string, unknown>} */
    const changes = {};
    const keys = input('fork-keys').value.trim(), draws = input('fork-draws').value.trim();
    if (keys) changes.keys = keys.split(',').map((k) => k.trim());
    if (draws) changes.draws = listOf(draws);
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
    boxB.setAttribute('aria-label', w.screenB);
    el('timeline-b').setAttribute('aria-label', w.timelineB);
    says();
    if (pair.on) show(true);
  };
  label();
  onLangChange(label);

  return {
    pair,
    follow: () => {
      pair.follow();
      show(false);
    },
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
      return side ? w : width;
    },
  };
}
