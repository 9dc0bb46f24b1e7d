// @ts-check
// The screen: the cell page on a canvas in VGA text mode, 9x16 cells from the
// glyph table, the ninth column repeating the eighth for line drawing, bit 7
// of the attribute blinking the foreground.

export const CELL_W = 9, CELL_H = 16, COLUMNS = 80;
const BLINK_MS = 229;        // half of 32 frames at 70 Hz

/** @param {number} rgb 0xRRGGBB @returns {number} the pixel as ImageData holds it (r, g, b, a in memory order) */
const pixelOf = (rgb) => ((0xFF << 24) | ((rgb & 0xFF) << 16) | (rgb & 0xFF00) | (rgb >> 16)) >>> 0;

/**
 * @param {number} rgb 0xRRGGBB
 * @returns {string} the colour in CSS
 */
export const cssColour = (rgb) => '#' + rgb.toString(16).padStart(6, '0');
// The PC's usual text: light grey (7) on black (0).
const TEXT_FG = 7, TEXT_BG = 0;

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
    canvas.width = COLUMNS * CELL_W;
    canvas.height = this.rows * CELL_H;
    this.image = ctx.createImageData(canvas.width, canvas.height);
    this.pixels = new Uint32Array(this.image.data.buffer);
    this.shown = new Uint8Array(pageBytes).fill(0xFF);
    this.shownBlink = false;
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
    const rowBytes = 2 * COLUMNS;
    let top = this.rows, bottom = -1;
    this.blinkCells = false;
    for (let i = 0; i < this.pageBytes; i += 2) {
      const a = p[i + 1];
      if (a & 0x80) this.blinkCells = true;
      if (p[i] === this.shown[i] && a === this.shown[i + 1] && !((a & 0x80) && blink !== this.shownBlink)) continue;
      this.drawCell(i >> 1, p[i], a, blink);
      const row = Math.floor(i / rowBytes);
      top = Math.min(top, row);
      bottom = row;
    }
    this.shown = p;
    this.shownBlink = blink;
    // Only the rows that changed go to the canvas.
    if (bottom >= 0)
      this.ctx.putImageData(this.image, 0, 0, 0, top * CELL_H, COLUMNS * CELL_W, (bottom - top + 1) * CELL_H);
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
   * The largest whole scale that fits the room.
   * @param {boolean} aspect 4:3, as a monitor showed it
   * @param {number} roomW
   * @param {number} roomH
   */
  fit(aspect, roomW, roomH) {
    const w = COLUMNS * CELL_W, h = this.rows * CELL_H;
    const scale = Math.max(1, Math.min(Math.floor(roomW / w), Math.floor(roomH / (aspect ? w * 3 / 4 : h))));
    this.canvas.style.width = w * scale + 'px';
    this.canvas.style.height = (aspect ? w * scale * 3 / 4 : h * scale) + 'px';
  }
}
