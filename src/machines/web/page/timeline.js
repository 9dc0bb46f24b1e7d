// @ts-check
// The timeline under the screen: who ran when, the buffers' counts and the
// keys of the last minute, from the run's record as the machine keeps it,
// with a line where the drain begins and where the run ends.

import { cssColour } from './screen.js';

/** @typedef {import('./machine.js').Machine} Machine */
/** @typedef {Array<[number, number]>} Steps [virtual seconds, value from then on], in order */

const WINDOW = 60;            // seconds shown
const LEFT = 130;             // pixels of names
const ROW = 18, BAR = 14;     // pixels a row, pixels of its bar
const WIDTH = 720, HEIGHT = 132;  // drawn in these units, scaled to the canvas
const BACKGROUND = '#111';
// CGA colour numbers: each activity (record::Activity, and the legend's
// classes in that order), each buffer, the names, the keys and the marks.
const ACTIVITIES = [{ name: 'in-turn', colour: 10 }, { name: 'ready', colour: 8 }, { name: 'waiting', colour: 14 },
  { name: 'stopped', colour: 12 }];
const BUFFER_COLOURS = [13, 11];
const NAME_COLOUR = 7, KEY_COLOUR = 15, DIFFERENCE_COLOUR = 9;

/**
 * What the timeline has taken in of a run's record.
 * @typedef {object} Seen
 * @property {number} entries
 * @property {Steps[]} activity each worker's
 * @property {Steps[]} buffer each buffer's count
 * @property {Array<[number, number]>} keys [seconds, make code]
 * @property {number[]} marks seconds
 */
/**
 * @param {Machine} m
 * @returns {Seen}
 */
const fresh = (m) => ({ entries: 0, activity: m.workerNames.map(() => [[0, 1]]), buffer: m.bufferNames.map(() => [[0, 0]]),
  keys: [], marks: [] });

/**
 * The row of the timeline under a point: 0 to 3 a worker's, -1 elsewhere.
 * @param {HTMLCanvasElement} canvas @param {number} clientY @param {number} workers
 * @returns {number}
 */
export function workerRowAt(canvas, clientY, workers) {
  const r = canvas.getBoundingClientRect();
  if (!r.height) return -1;
  const row = Math.floor((clientY - r.top) / r.height * HEIGHT / ROW);
  return row >= 0 && row < workers ? row : -1;
}

export class Timeline {
  /** @param {HTMLCanvasElement} canvas @param {Machine} machine */
  constructor(canvas, machine) {
    const ctx = canvas.getContext('2d');
    if (!ctx) throw new Error('no 2d canvas');
    this.canvas = canvas;
    canvas.style.background = BACKGROUND;  // under the names, which are drawn once
    this.ctx = ctx;
    this.machine = machine;
    this.css = machine.palette.map(cssColour);
    this.labelsDrawn = false;
    this.record = fresh(machine);
    /** @type {number | null} the first moment a compared run differs (compare_view.js), marked */
    this.difference = null;
  }

  /**
   * Sizes the timeline to `width` CSS pixels, its device pixels at the
   * display's density; what is drawn scales with it, the names too.
   * @param {number} width
   */
  fit(width) {
    const dpr = window.devicePixelRatio || 1, w = Math.round(width * dpr), h = Math.round(width * HEIGHT / WIDTH * dpr);
    this.canvas.style.width = width + 'px';
    this.canvas.style.height = h / dpr + 'px';
    if (w === this.canvas.width && h === this.canvas.height) return;
    this.canvas.width = w;
    this.canvas.height = h;
    this.ctx.setTransform(w / WIDTH, 0, 0, h / HEIGHT, 0, 0);
    this.labelsDrawn = false;
  }

  /**
   * The legend's swatches in the timeline's colours, as custom properties of `legend`.
   * @param {HTMLElement} legend
   */
  paintLegend(legend) {
    for (const a of ACTIVITIES) legend.style.setProperty('--' + a.name, this.css[a.colour]);
  }

  /** A new run: nothing seen yet. */
  reset() { this.record = fresh(this.machine); }

  /** Takes in the record's new entries. */
  read() {
    const r = this.record;
    for (let n = this.machine.timelineCount(); r.entries < n; r.entries++) {
      const { kind, subject, value, seconds } = this.machine.timelineEntry(r.entries);
      if (kind === 'activity') r.activity[subject].push([seconds, value]);
      else if (kind === 'buffer') r.buffer[subject].push([seconds, value]);
      else if (kind === 'key' && value < 0x80 && value !== 0) r.keys.push([seconds, value]);
      else if (kind === 'drain' || kind === 'end') r.marks.push(seconds);
    }
  }

  /**
   * Draws the minute up to `now`.
   * @param {number} now virtual seconds
   */
  draw(now) {
    this.read();
    const { ctx, css, record: r } = this;
    const t0 = Math.max(0, now - WINDOW), w = WIDTH - LEFT;
    /** @param {number} t */
    const x = (t) => LEFT + (t - t0) / WINDOW * w;
    ctx.fillStyle = BACKGROUND;
    ctx.fillRect(LEFT, 0, w, HEIGHT);
    const m = this.machine;
    const workers = r.activity.length, keysRow = workers + r.buffer.length;
    if (!this.labelsDrawn) {
      this.labelsDrawn = true;
      ctx.font = '11px sans-serif';
      ctx.fillStyle = css[NAME_COLOUR];
      [...m.workerNames, ...m.bufferNames, m.keysName].forEach((name, r) => ctx.fillText(name, 4, r * ROW + 13));
    }
    /**
     * @param {Steps} list
     * @param {number} r row
     * @param {(value: number, x1: number, x2: number, y: number) => void} paint
     */
    const spans = (list, r, paint) => {
      for (let i = list.length - 1; i >= 0; i--) {
        const end = i + 1 < list.length ? list[i + 1][0] : now;
        if (end < t0) break;
        paint(list[i][1], x(Math.max(list[i][0], t0)), x(end), r * ROW + 2);
      }
    };
    r.activity.forEach((list, r) => spans(list, r, (a, x1, x2, y) => {
      ctx.fillStyle = css[ACTIVITIES[a].colour];
      ctx.fillRect(x1, y, Math.max(1, x2 - x1), BAR);
    }));
    r.buffer.forEach((list, b) => spans(list, workers + b, (count, x1, x2, y) => {
      ctx.fillStyle = css[BUFFER_COLOURS[b]];
      const hgt = Math.round(count / m.bufferCapacity * BAR);
      ctx.fillRect(x1, y + BAR - hgt, Math.max(1, x2 - x1), hgt);
    }));
    ctx.fillStyle = css[KEY_COLOUR];
    for (let i = r.keys.length - 1; i >= 0 && r.keys[i][0] >= t0; i--)
      ctx.fillRect(x(r.keys[i][0]), keysRow * ROW + 2, 2, BAR);
    for (const t of r.marks) if (t >= t0) ctx.fillRect(x(t), 0, 1, HEIGHT);
    if (this.difference !== null && this.difference >= t0) {
      ctx.fillStyle = css[DIFFERENCE_COLOUR];
      ctx.fillRect(x(this.difference) - 1, 0, 3, HEIGHT);
    }
  }
}
