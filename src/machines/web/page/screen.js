// @ts-check
// The screen: the cell page on a canvas in VGA text mode, 9x16 cells from the
// glyph table, the ninth column repeating the eighth for line drawing, bit 7
// of the attribute blinking the foreground. The picture (720x400) is drawn
// into the canvas's own device pixels: a whole number of them a pixel where
// the room allows it, otherwise each device pixel the average of the
// picture's pixels it covers, as zolt-sim's --png-aspect stretches rows.

export const CELL_W = 9, CELL_H = 16, COLUMNS = 80;
const BLINK_MS = 229;        // half of 32 frames at 70 Hz
const ASPECT_HEIGHT = 540;   // 720 wide at 4:3
// A whole number of device pixels a pixel is taken while it keeps at least
// this share of the room's scale: sharp, a little smaller.
const WHOLE_SHARE = 0.8;

/**
 * How `from` pixels stretch to `to`: for each new pixel, the old ones it
 * covers and by how much, in units of 1 / (from x to) of which `from` make a
 * whole new pixel.
 * @typedef {{ start: Int32Array, count: Int32Array, src: Int32Array, weight: Int32Array, from: number }} Stretch
 */
/** @param {number} from @param {number} to @returns {Stretch} */
function stretch(from, to) {
  const start = new Int32Array(to), count = new Int32Array(to);
  /** @type {number[]} */
  const src = [], weight = [];
  for (let j = 0; j < to; j++) {
    const top = j * from, bottom = top + from;
    start[j] = src.length;
    for (let i = Math.floor(top / to); i * to < bottom; i++) {
      src.push(i);
      weight.push(Math.min(bottom, (i + 1) * to) - Math.max(top, i * to));
    }
    count[j] = src.length - start[j];
  }
  return { start, count, src: Int32Array.from(src), weight: Int32Array.from(weight), from };
}

/**
 * The jth pixel of the stretch `st`, of the pixels of `from` at `at` + `step` x i.
 * @param {Int32Array} from @param {number} at @param {number} step @param {Stretch} st @param {number} j
 * @returns {number}
 */
function mixed(from, at, step, st, j) {
  const s = st.start[j], e = s + st.count[j], n = st.from, half = n >> 1, src = st.src, weight = st.weight;
  let r = 0, g = 0, b = 0;
  for (let t = s; t < e; t++) {
    const px = from[at + step * src[t]], wt = weight[t];
    r += wt * (px & 0xFF);
    g += wt * ((px >>> 8) & 0xFF);
    b += wt * ((px >>> 16) & 0xFF);
  }
  // Whole numbers far below 2^31: | 0 floors them.
  return (0xFF << 24) | (((b + half) / n | 0) << 16) | (((g + half) / n | 0) << 8) | ((r + half) / n | 0);
}

/**
 * Pixels [j0, j1) of the stretch `st` of the row of `from` at `at`, into `to`
 * at `o`; the one pixel each covers where it covers one.
 * @param {Int32Array} from @param {number} at @param {Stretch} st
 * @param {number} j0 @param {number} j1 @param {Int32Array} to @param {number} o
 */
function mixRow(from, at, st, j0, j1, to, o) {
  const { start, count, src } = st;
  for (let j = j0; j < j1; j++) to[o + j] = count[j] === 1 ? from[at + src[start[j]]] : mixed(from, at, 1, st, j);
}

// Pixels as signed 32-bit words: opaque ones lie from -2^24 to -1, small
// integers to the engine, which would allocate a number for each one mixed.
/** @param {number} rgb 0xRRGGBB @returns {number} the pixel as ImageData holds it (r, g, b, a in memory order) */
const pixelOf = (rgb) => (0xFF << 24) | ((rgb & 0xFF) << 16) | (rgb & 0xFF00) | (rgb >> 16);

/**
 * @param {number} rgb 0xRRGGBB
 * @returns {string} the colour in CSS
 */
export const cssColour = (rgb) => '#' + rgb.toString(16).padStart(6, '0');
// The PC's usual text: light grey (7) on black (0).
const TEXT_FG = 7, TEXT_BG = 0;

/**
 * What drawing a `fromW` x `fromH` picture into `w` x `h` pixels takes: the
 * stretches, the picture stretched across with its rows as they are, and
 * the canvas's pixels (none when the sizes are the same).
 * @param {number} fromW @param {number} fromH @param {number} w @param {number} h
 * @returns {{ across: Stretch, down: Stretch, wide: Int32Array, out: ImageData | null }}
 */
function fitting(fromW, fromH, w, h) {
  const same = w === fromW && h === fromH;
  return { across: stretch(fromW, w), down: stretch(fromH, h),
    wide: new Int32Array(same ? 0 : w * fromH), out: same ? null : new ImageData(w, h) };
}

export class Screen {
  /**
   * @param {HTMLCanvasElement} canvas
   * @param {Uint8Array} glyphs 16 rows of 8 bits for each of the 256 characters
   * @param {number[]} palette 0xRRGGBB by colour number
   * @param {number} pageBytes
   * @param {() => Uint8Array} page the page to show
   * @param {(shown: Uint8Array) => boolean} differs whether the page is other than `shown`
   */
  constructor(canvas, glyphs, palette, pageBytes, page, differs) {
    const ctx = canvas.getContext('2d');
    if (!ctx) throw new Error('no 2d canvas');
    this.canvas = canvas;
    this.ctx = ctx;
    this.glyphs = glyphs;
    this.palette = palette;
    this.colours = palette.map(pixelOf);
    this.pageBytes = pageBytes;
    this.rows = pageBytes / (2 * COLUMNS);
    this.source = page;
    this.differs = differs;
    this.width = COLUMNS * CELL_W;
    this.height = this.rows * CELL_H;
    this.image = new ImageData(this.width, this.height);
    this.pixels = new Int32Array(this.image.data.buffer);
    canvas.width = this.width;
    canvas.height = this.height;
    this.fitted = fitting(this.width, this.height, this.width, this.height);
    this.shown = new Uint8Array(pageBytes).fill(0xFF);
    this.shownBlink = false;
    this.first = new Int32Array(this.rows);
    this.last = new Int32Array(this.rows);
    this.drawPending = false;
    this.blinkCells = false;
    this.blinkTimer = 0;
  }

  /**
   * Gives `root` the PC's usual text colours as --text-fg and --text-bg, for
   * the screen's surround and the program's own output beside it.
   * @param {HTMLElement} root
   */
  paintText(root) {
    root.style.setProperty('--text-fg', cssColour(this.palette[TEXT_FG]));
    root.style.setProperty('--text-bg', cssColour(this.palette[TEXT_BG]));
  }

  /** Forgets what is shown: the next draw paints every cell. */
  forget() { this.shown.fill(0xFF); }

  /** Draws at the next frame if the page changed (or blinks). */
  update() {
    if (this.blinkCells || this.differs(this.shown)) this.requestDraw();
  }
  requestDraw() {
    if (this.drawPending) return;
    this.drawPending = true;
    requestAnimationFrame(() => this.draw());
  }
  draw() {
    this.drawPending = false;
    const p = this.source();
    const blink = Math.floor(performance.now() / BLINK_MS) % 2 === 0;
    // The first and the last column that changed in each row (none: first > last).
    const { first, last } = this;
    first.fill(COLUMNS);
    last.fill(-1);
    this.blinkCells = false;
    for (let i = 0; i < this.pageBytes; i += 2) {
      const a = p[i + 1];
      if (a & 0x80) this.blinkCells = true;
      if (p[i] === this.shown[i] && a === this.shown[i + 1] && !((a & 0x80) && blink !== this.shownBlink)) continue;
      const cell = i >> 1, row = Math.floor(cell / COLUMNS), column = cell % COLUMNS;
      this.drawCell(cell, p[i], a, blink);
      if (column < first[row]) first[row] = column;
      last[row] = column;
    }
    this.shown = p;
    this.shownBlink = blink;
    // Only the cells that changed go to the canvas: for each run of rows
    // that changed, the columns from the first to the last changed in any.
    for (let r = 0; r < this.rows; r++) {
      if (last[r] < 0) continue;
      const top = r;
      let left = first[r], right = last[r];
      for (; r + 1 < this.rows && last[r + 1] >= 0; r++) {
        left = Math.min(left, first[r + 1]);
        right = Math.max(right, last[r + 1]);
      }
      this.show(top * CELL_H, (r + 1) * CELL_H, left * CELL_W, (right + 1) * CELL_W);
    }
    if (this.blinkCells && !this.blinkTimer) {
      this.blinkTimer = setTimeout(() => { this.blinkTimer = 0; this.requestDraw(); },
        BLINK_MS - (performance.now() % BLINK_MS));
    }
  }
  /** @param {number} cell @param {number} ch @param {number} attr @param {boolean} blink */
  drawCell(cell, ch, attr, blink) {
    const bg = this.colours[(attr >> 4) & 7];
    const fg = (attr & 0x80) && !blink ? bg : this.colours[attr & 15];
    const x0 = (cell % COLUMNS) * CELL_W, y0 = Math.floor(cell / COLUMNS) * CELL_H;
    const ninth = ch >= 0xC0 && ch <= 0xDF;
    for (let y = 0; y < CELL_H; y++) {
      const bits = this.glyphs[ch * CELL_H + y];
      let o = (y0 + y) * COLUMNS * CELL_W + x0;
      for (let x = 0; x < 8; x++) this.pixels[o++] = bits & (0x80 >> x) ? fg : bg;
      this.pixels[o] = ninth && (bits & 1) ? fg : bg;
    }
  }

  /**
   * The canvas's pixels for the picture's rows [y0, y1) and columns [x0, x1).
   * The stretched rows (`wide`) and the canvas's pixels (`out`) are kept:
   * outside what changed they hold what the picture stretches to.
   * @param {number} y0 @param {number} y1 @param {number} x0 @param {number} x1
   */
  show(y0, y1, x0, x1) {
    const { across, down, wide, out } = this.fitted, src = this.pixels, w = this.canvas.width, fromW = this.width;
    if (!out) {  // the same size: the picture itself
      this.ctx.putImageData(this.image, 0, 0, x0, y0, x1 - x0, y1 - y0);
      return;
    }
    // The canvas's columns and rows whose pixels cover those of the picture.
    const h = this.canvas.height, fromH = down.from;
    const i0 = Math.floor(x0 * w / fromW), i1 = Math.min(w, Math.ceil(x1 * w / fromW));
    const j0 = Math.floor(y0 * h / fromH), j1 = Math.min(h, Math.ceil(y1 * h / fromH));
    for (let y = y0; y < y1; y++) mixRow(src, y * fromW, across, i0, i1, wide, y * w);
    const d = new Int32Array(out.data.buffer);
    for (let j = j0; j < j1; j++) {
      if (down.count[j] === 1) {
        const from = down.src[down.start[j]] * w;
        d.set(wide.subarray(from + i0, from + i1), j * w + i0);
      } else {
        for (let x = i0; x < i1; x++) d[j * w + x] = mixed(wide, x, w, down, j);
      }
    }
    this.ctx.putImageData(out, 0, 0, i0, j0, i1 - i0, j1 - j0);
  }

  /**
   * Gives the canvas `w` x `h` device pixels.
   * @param {number} w
   * @param {number} h
   */
  size(w, h) {
    this.canvas.width = w;
    this.canvas.height = h;
    this.fitted = fitting(this.width, this.height, w, h);
    this.forget();
  }

  /**
   * Sizes the screen to the room, in CSS pixels, at the display's density.
   * @param {boolean} aspect 4:3, as a monitor showed it
   * @param {number} roomW
   * @param {number} roomH
   * @returns {number} the screen's width in CSS pixels
   */
  fit(aspect, roomW, roomH) {
    const dpr = window.devicePixelRatio || 1, h1 = aspect ? ASPECT_HEIGHT : this.height;
    let s = Math.max(0.1, Math.min(roomW * dpr / this.width, roomH * dpr / h1));
    if (Math.floor(s) >= 1 && Math.floor(s) / s >= WHOLE_SHARE) s = Math.floor(s);
    const w = Math.floor(this.width * s + 1e-9), h = Math.floor(h1 * s + 1e-9);
    if (w !== this.canvas.width || h !== this.canvas.height) {
      this.size(w, h);
      this.draw();  // at once: a canvas sized anew is blank until drawn
    }
    this.canvas.style.width = w / dpr + 'px';
    this.canvas.style.height = h / dpr + 'px';
    return w / dpr;
  }

  /**
   * The room for the screen in `box`, in CSS pixels: its width, and the
   * window's height less what lies under it of `below` (as long as the
   * screen keeps half of the window).
   * @param {HTMLElement} box
   * @param {HTMLElement[]} below
   * @returns {[number, number]}
   */
  static room(box, below) {
    const top = box.getBoundingClientRect().top + window.scrollY;
    let under = 0;
    for (const e of below) {
      const r = e.getBoundingClientRect();
      if (r.top + window.scrollY > top + 1) under += r.height + 8;
    }
    const padding = 2 * parseFloat(getComputedStyle(document.querySelector('main') || document.body).paddingTop);
    // A pixel to spare: the boxes around the screen round to fractions of one.
    return [box.clientWidth, Math.max(window.innerHeight - padding - under - 1, window.innerHeight / 2)];
  }

  /**
   * The picture as a PNG, 720x400 whatever the canvas's size.
   * @param {(png: Blob | null) => void} done
   */
  png(done) {
    const c = document.createElement('canvas');
    c.width = this.width;
    c.height = this.height;
    const ctx = c.getContext('2d');
    if (!ctx) { done(null); return; }
    ctx.putImageData(this.image, 0, 0);
    c.toBlob(done);
  }
}
