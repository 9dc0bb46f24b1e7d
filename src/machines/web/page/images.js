// @ts-check
// Images of the machine's memory while its run sleeps: the memory in pages,
// each page unchanged since the image it was compared with being that
// image's own, so that checkpoints share what they have in common.

/**
 * A copy of the machine while its run sleeps at a wait: the memory in pages
 * (a page unchanged since the image it was compared with is that image's
 * own), what lives outside it, and the draws made so far.
 * @typedef {object} MachineImage
 * @property {Int32Array[]} pages
 * @property {ZoltSleep} sleep
 * @property {number} made how many draws had been made
 * @property {Float64Array} steered the indexes of those the list or the user chose, in order
 * @property {Uint8Array} chosen the workers they chose
 * @property {Float64Array} [kept] the record's buffers that only grow, as zolt_kept_spans() has them
 */

/** Bytes of a page of memory in an image. */
export const IMAGE_PAGE_BYTES = 16384;
const PAGE_WORDS = IMAGE_PAGE_BYTES / 4;
const ZERO_PAGE = new Int32Array(PAGE_WORDS);

/**
 * @param {Int32Array} heap @param {number} base @param {Int32Array} page
 * @returns {boolean} whether the page at word `base` holds `page`
 */
function sameWords(heap, base, page) {
  // Four words a test: a fifth less time than one.
  for (let i = 0, j = base; i < PAGE_WORDS; i += 4, j += 4) {
    if ((heap[j] ^ page[i]) | (heap[j + 1] ^ page[i + 1]) | (heap[j + 2] ^ page[i + 2]) | (heap[j + 3] ^ page[i + 3])) {
      return false;
    }
  }
  return true;
}

/** @param {Int32Array} heap @param {number} base @returns {boolean} whether the page at word `base` is all zero */
function zeroWords(heap, base) {
  // One stream to read, not two: half the time of sameWords against ZERO_PAGE.
  for (let j = base, end = base + PAGE_WORDS; j < end; j += 8) {
    if (heap[j] | heap[j + 1] | heap[j + 2] | heap[j + 3] | heap[j + 4] | heap[j + 5] | heap[j + 6] | heap[j + 7]) {
      return false;
    }
  }
  return true;
}

/** Numbers of each buffer in zolt_kept_spans(): address, bytes that stay, bytes in use, bytes held. */
const SPAN_FIELDS = 4;

/**
 * @param {Uint8Array} marks pages, 1 for each page that lies wholly in `from` to `to` (bytes)
 * @param {number} from @param {number} to
 */
function markPages(marks, from, to) {
  for (let p = Math.ceil(from / IMAGE_PAGE_BYTES); (p + 1) * IMAGE_PAGE_BYTES <= to && p < marks.length; p++) marks[p] = 1;
}

/**
 * Marks the room the buffers hold beyond what they use: they write it
 * before they read it, so what it holds does not matter.
 * @param {Uint8Array} marks @param {Float64Array} spans as zolt_kept_spans() has them
 */
function markRoom(marks, spans) {
  for (let i = 0; i + SPAN_FIELDS <= spans.length; i += SPAN_FIELDS) markPages(marks, spans[i] + spans[i + 2], spans[i] + spans[i + 3]);
}

/**
 * Marks the pages that hold nothing but what a buffer that only grows held
 * both then and now, at the same address: unchanged in between.
 * @param {Uint8Array} marks @param {Float64Array} now @param {Float64Array} then
 */
function markKept(marks, now, then) {
  for (let i = 0; i + SPAN_FIELDS <= now.length && i + SPAN_FIELDS <= then.length; i += SPAN_FIELDS) {
    // Moved since: its old bytes may hold anything now.
    if (then[i] === now[i]) markPages(marks, now[i], now[i] + Math.min(now[i + 1], then[i + 1]));
  }
}

/** @param {ZoltModule} mod @returns {Float64Array} the record's buffers as zolt_kept_spans() has them now */
function spansOf(mod) {
  const at = mod._zolt_kept_spans() / 8;
  return mod.HEAPF64.slice(at, at + SPAN_FIELDS * mod._zolt_kept_span_count());
}

/**
 * An image of the module's memory; only while its run sleeps at a wait.
 * @param {ZoltModule} mod
 * @param {MachineImage | null} like an earlier image of the same run, whose pages it shares where unchanged
 * @returns {MachineImage}
 */
export function imageOf(mod, like) {
  const heap = mod.HEAP32, count = Math.ceil(mod._zolt_memory_top() / IMAGE_PAGE_BYTES);
  // Taken from `like` without a look: the room, and what stayed as it was.
  const kept = spansOf(mod), taken = new Uint8Array(count);
  markRoom(taken, kept);
  if (like && like.kept) markKept(taken, kept, like.kept);
  /** @type {Int32Array[]} */
  const pages = new Array(count);
  for (let p = 0; p < count; p++) {
    const base = p * PAGE_WORDS;
    const old = like && p < like.pages.length ? like.pages[p] : ZERO_PAGE;
    if (taken[p]) pages[p] = old;
    else {
      pages[p] = (old === ZERO_PAGE ? zeroWords(heap, base) : sameWords(heap, base, old)) ? old
        : zeroWords(heap, base) ? ZERO_PAGE : heap.slice(base, base + PAGE_WORDS);
    }
  }
  const s = mod._zolt_made_steered() / 8, steered = mod.HEAPF64.slice(s, s + mod._zolt_made_steered_count());
  return { pages, sleep: mod.zoltSleeping(), made: mod._zolt_made_count(), steered,
    chosen: Uint8Array.from(steered, (i) => mod._zolt_made_worker(i)), kept };
}

/**
 * Writes the image's pages back into the module's memory, but for the room
 * its buffers hold beyond what they use, and for the pages the memory holds
 * as `resident` had them that are the image's own too. The memory only
 * grows, so they always fit; above them is memory the image's run never
 * handed out.
 * @param {ZoltModule} mod @param {MachineImage} image
 * @param {MachineImage | null} resident the image the memory was last taken in or put back from, if the run in
 *   it has only gone on since
 */
export function writeBack(mod, image, resident) {
  const heap = mod.HEAP32, { pages } = image, room = new Uint8Array(pages.length);
  if (image.kept) markRoom(room, image.kept);
  const held = resident && resident.kept ? new Uint8Array(Math.min(pages.length, resident.pages.length)) : null;
  if (held && resident && resident.kept) markKept(held, spansOf(mod), resident.kept);
  for (let p = 0; p < pages.length; p++) {
    if (room[p] || (held && held[p] && resident && resident.pages[p] === pages[p])) continue;
    if (pages[p] === ZERO_PAGE) heap.fill(0, p * PAGE_WORDS, (p + 1) * PAGE_WORDS);
    else heap.set(pages[p], p * PAGE_WORDS);
  }
}
