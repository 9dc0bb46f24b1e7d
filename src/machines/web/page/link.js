// @ts-check
// The link: the URL parameters a run is set up from (pos, sample, seed, keys,
// scan, draws, mode, speed, until, autostart, lang), the fragment that carries one's own
// text (name, text or sha256), and the link that replays a run.

import { MAX_SPEED, MIN_SPEED, toClock } from './clock.js';
import { button, el, input, showMessage } from './dom.js';
import { MAX_TEXT_BYTES, looksUtf8, plainName, utf8ToCp866 } from './files.js';
import { decodeScan, encodeScan, fromBase64url, toBase64url } from './link_bytes.js';
import { onLangChange, pageLang, words } from './texts.js';
import { decimal, quoted } from './values.js';

// An own text up to this many bytes deflated travels in the fragment; a
// longer one is named by its SHA-256 and asked for when the link is opened.
export const TEXT_IN_LINK_BYTES = 4096;
// A message about the parameters names this many faults and counts the rest.
const SHOWN_FAULTS = 5;

/**
 * One's own text as a link names it: deflated in the link, or by its hash.
 * @typedef {object} OwnText
 * @property {string} name the file's name in the machine's folder
 * @property {Uint8Array | null} packed its bytes deflated; null: named by sha256, or no file
 * @property {string | null} sha256 of its bytes as the program read them, hex
 * @property {number | null} size of those bytes
 */

/**
 * The settings the URL asks for.
 * @typedef {object} Params
 * @property {string} pos
 * @property {string} sample
 * @property {string | null} seed
 * @property {Array<[number, number]>} keys [clock, byte] in order
 * @property {number} speed
 * @property {number | null} until virtual seconds
 * @property {boolean} autostart
 * @property {OwnText | null} own the run's own text, from the fragment
 * @property {string | null} lang the page's language, ru or en; null: the browser's
 * @property {number[]} draws the scheduler's first draws by hand, worker indexes (zolt-sim's --draws)
 * @property {boolean} scheduler scheduler mode: the draws beyond the list are the user's
 * @property {boolean} questions question mode: the run asks the seed's worksheet questions
 */

/**
 * What the parameters need of the machine.
 * @typedef {object} KeyScript
 * @property {number} hz clocks a virtual second
 * @property {number} keyReleaseSeconds
 * @property {number} latestSeconds the latest virtual second a run may name
 * @property {(name: string) => number} keyCode the make code of a key name, -1 when refused
 */

/** @param {string} s @returns {string} what is wrong with `s` as a seed (a whole number of 64 bits), '' when nothing */
export function seedError(s) {
  if (/^[0-9]{1,20}$/.test(s) && BigInt(s) < (1n << 64n)) return '';
  return 'seed: ' + quoted(s) + ' is not a whole number from 0 to 2^64 - 1';
}

/** @returns {string} */
export function randomSeed() {
  const a = new Uint32Array(1);
  crypto.getRandomValues(a);
  return String(a[0]);
}

/** @param {string[]} faults @returns {string} the first few, one a line, and how many more */
export function faultList(faults) {
  const shown = faults.slice(0, SHOWN_FAULTS);
  if (faults.length > SHOWN_FAULTS) shown.push('and ' + (faults.length - SHOWN_FAULTS) + ' more');
  return shown.join('\n');
}

/**
 * @param {string} search location.search
 * @param {Record<string, string>} samples name to file name
 * @param {KeyScript} m
 * @param {string} [hash] location.hash
 * @returns {{ p: Params, errors: string[] }}
 */
export function parseParams(search, samples, m, hash = '') {
  const q = new URLSearchParams(search);
  const errors = [];
  const latest = m.latestSeconds;
  /** @param {string} s @returns {number | null} seconds from 0 to the latest, null when not */
  const seconds = (s) => decimal(s, 0, latest);
  /** @type {Params} */
  const p = { pos: 'a', sample: Object.keys(samples)[0], seed: null, keys: [], speed: 1, until: null,
    autostart: q.get('autostart') === '1', own: null, lang: null, draws: [], scheduler: false,
    questions: false };
  const pos = q.get('pos');
  if (pos !== null) {
    if (/^[abAB]$/.test(pos)) p.pos = pos;
    else errors.push('pos: ' + quoted(pos) + ' is neither a nor b');
  }
  const sample = q.get('sample');
  if (sample !== null) {
    if (Object.prototype.hasOwnProperty.call(samples, sample)) p.sample = sample;
    else errors.push('sample: no sample named ' + quoted(sample));
  }
  const seed = q.get('seed');
  if (seed !== null) {
    if (seedError(seed)) errors.push(seedError(seed));
    else p.seed = seed;
  }
  // keys=T:NAME,... as zolt-sim's --key: a press held for keyReleaseSeconds.
  const keys = q.get('keys');
  if (keys) {
    for (const item of keys.split(',')) {
      const k = /^([^:]*):(.+)$/.exec(item);
      const make = k ? m.keyCode(k[2]) : -1;
      const t = k ? seconds(k[1]) : null;
      if (!k || make < 0 || make > 0xFF) { errors.push('keys: ' + quoted(item) + ' is not T:NAME'); continue; }
      if (t === null) { errors.push('keys: ' + quoted(item) + ' is not at a time from 0 to ' + latest + ' s'); continue; }
      p.keys.push([toClock(t, m.hz), make], [toClock(t + m.keyReleaseSeconds, m.hz), make | 0x80]);
    }
  }
  const scan = q.get('scan');
  if (scan) {
    const got = decodeScan(scan, toClock(latest, m.hz));
    if (typeof got === 'string') errors.push('scan: ' + quoted(scan) + ' is not a key record: ' + got);
    else p.keys = p.keys.concat(got);
  }
  p.keys.sort((x, y) => x[0] - y[0]);
  // draws=0,3,1 as zolt-sim's --draws; the drain's refusal of 0 or 2 comes at its draw.
  const draws = q.get('draws');
  if (draws) {
    draws.split(',').forEach((entry, i) => {
      if (/^[0-3]$/.test(entry)) p.draws.push(Number(entry));
      else errors.push('draws: entry ' + (i + 1) + ' (' + quoted(entry) + ') is not a worker index from 0 to 3');
    });
  }
  const mode = q.get('mode');
  if (mode !== null) {
    if (mode === 'scheduler') p.scheduler = true;
    else if (mode === 'questions') p.questions = true;
    else errors.push('mode: ' + quoted(mode) + ' is neither scheduler nor questions');
  }
  const speed = q.get('speed');
  if (speed !== null) {
    const x = decimal(speed, MIN_SPEED, MAX_SPEED);
    if (x !== null) p.speed = x;
    else errors.push('speed: ' + quoted(speed) + ' is not a speed from ' + MIN_SPEED + ' to ' + MAX_SPEED);
  }
  const until = q.get('until');
  if (until !== null) {
    p.until = seconds(until);
    if (p.until === null) errors.push('until: ' + quoted(until) + ' is not a time from 0 to ' + latest + ' s');
  }
  const f = new URLSearchParams(hash.replace(/^#/, ''));
  const name = f.get('name');
  if (name !== null) {
    const text = f.get('text'), sha256 = f.get('sha256'), size = f.get('size');
    const packed = text === null ? null : fromBase64url(text);
    // A refused hash or size is not kept: no file is asked for by it.
    const hashOk = sha256 !== null && /^[0-9a-f]{64}$/.test(sha256);
    const sizeOk = size !== null && /^[0-9]+$/.test(size) && decimal(size, 0, MAX_TEXT_BYTES) !== null;
    if (text !== null && !packed) errors.push('text: ' + quoted(text) + ' is not base64url');
    if (sha256 !== null && !hashOk) errors.push('sha256: ' + quoted(sha256) + ' is not a SHA-256');
    if (size !== null && !sizeOk) errors.push('size: ' + quoted(size) + ' is not a size from 0 to ' + MAX_TEXT_BYTES + ' bytes');
    p.own = { name: plainName(name), packed, sha256: packed || !hashOk ? null : sha256, size: sizeOk ? Number(size) : null };
  }
  const lang = q.get('lang');
  if (lang !== null) {
    if (lang === 'ru' || lang === 'en') p.lang = lang;
    else errors.push('lang: ' + quoted(lang) + ' is neither ru nor en');
  }
  return { p, errors };
}

// ---- One's own text.
/** @typedef {new (format: string) => TransformStream<Uint8Array, Uint8Array>} StreamMaker */
const streams = /** @type {{ CompressionStream: StreamMaker, DecompressionStream: StreamMaker }} */ (
  /** @type {unknown} */ (globalThis));

/** @param {Uint8Array} bytes @param {TransformStream<Uint8Array, Uint8Array>} through @returns {Promise<Uint8Array>} */
async function pipe(bytes, through) {
  const out = new Response(new Blob([bytes]).stream().pipeThrough(through));
  return new Uint8Array(await out.arrayBuffer());
}

/**
 * A link's text= unpacked, piece by piece: beyond the bytes a text may have
 * it stops there.
 * @param {Uint8Array} packed
 * @returns {Promise<Uint8Array>} rejected with what is wrong, the parameter named
 */
export async function unpackText(packed) {
  const reader = new Blob([packed]).stream().pipeThrough(new streams.DecompressionStream('deflate-raw')).getReader();
  /** @type {Uint8Array[]} */
  const parts = [];
  let n = 0;
  try {
    for (let got = await reader.read(); !got.done; got = await reader.read()) {
      n += got.value.length;
      if (n > MAX_TEXT_BYTES) {
        reader.cancel().catch(() => {});
        throw new RangeError('text: the text in the link is over ' + MAX_TEXT_BYTES + ' bytes, the most a text may have.');
      }
      parts.push(got.value);
    }
  } catch (e) {
    throw e instanceof RangeError ? e : new Error('text: the text in the link cannot be unpacked; the link is damaged.');
  }
  const out = new Uint8Array(n);
  parts.reduce((at, part) => (out.set(part, at), at + part.length), 0);
  return out;
}
/** @param {Uint8Array} bytes @returns {Promise<string>} */
async function sha256Hex(bytes) {
  if (!crypto.subtle) throw new Error('the page can check a file only where it is served securely (https or localhost)');
  const h = new Uint8Array(await crypto.subtle.digest('SHA-256', bytes));
  return Array.from(h, (b) => b.toString(16).padStart(2, '0')).join('');
}

/** @type {WeakMap<Uint8Array, string>} what the fragment says of each own text once made: text=, or size= and sha256= */
const textParts = new WeakMap();
/** @type {WeakMap<Uint8Array, Promise<string>>} */
const makingParts = new WeakMap();

/** @param {Uint8Array} bytes @returns {Promise<string>} */
function textPart(bytes) {
  let made = makingParts.get(bytes);
  if (!made) {
    made = pipe(bytes, new streams.CompressionStream('deflate-raw')).then(async (packed) =>
      (packed.length <= TEXT_IN_LINK_BYTES ? 'text=' + toBase64url(packed)
        : 'size=' + bytes.length + '&sha256=' + await sha256Hex(bytes)));
    made.then((part) => textParts.set(bytes, part), () => {});
    makingParts.set(bytes, made);
  }
  return made;
}

/**
 * The link that starts the same run again with the same scan-code bytes;
 * null while what it says of its own text is being made.
 * @param {import('./machine.js').RunSettings} run
 * @param {Array<[number, number]>} keys [clock, byte]
 * @param {Location} here
 * @param {{ list: number[] | null, scheduler: boolean, questions?: boolean, challenge?: string | null }} [draws]
 *   the scheduler's draws so far, where chosen, the page's mode and the challenge played
 * @returns {string | null}
 */
export function replayLink(run, keys, here, draws = { list: null, scheduler: false }) {
  let fragment = '';
  if (!run.sample) {
    fragment = '#' + new URLSearchParams({ name: run.name }).toString();
    if (run.bytes) {
      const part = textParts.get(run.bytes);
      if (part === undefined) {
        textPart(run.bytes).catch(() => {});
        return null;
      }
      fragment += '&' + part;
    }
  }
  const q = new URLSearchParams();
  q.set('pos', run.pos);
  if (run.sample) q.set('sample', run.sample);
  q.set('seed', String(run.seed));
  if (keys.length) q.set('scan', encodeScan(keys));
  if (draws.list) q.set('draws', draws.list.join(','));
  if (draws.scheduler) q.set('mode', 'scheduler');
  else if (draws.questions) q.set('mode', 'questions');
  if (draws.challenge) q.set('challenge', draws.challenge);
  q.set('autostart', '1');
  // The page's language goes with the link: a teacher's link opens in it.
  q.set('lang', pageLang());
  return here.origin + here.pathname + '?' + q.toString() + fragment;
}

/**
 * The link box under the controls: the link, read-only, and its copy button.
 * @param {() => { run: import('./machine.js').RunSettings, keys: Array<[number, number]>,
 *   draws: { list: number[] | null, scheduler: boolean, questions?: boolean, challenge?: string | null } }} now
 *   the run shown
 */
export function wireLinkBox(now) {
  const box = el('link-box'), field = input('link-text'), copy = button('link-copy'), copied = el('link-copied');
  // The box's words follow the page's language, also when it is switched.
  const label = () => {
    copy.textContent = words().copy;
    if (copied.textContent) copied.textContent = words().copied;
  };
  label();
  onLangChange(label);
  button('link').addEventListener('click', async () => {
    const { run, keys, draws } = now();
    copied.textContent = '';
    try {
      if (!run.sample && run.bytes) await textPart(run.bytes);
    } catch (e) {
      showMessage('No link: ' + (e instanceof Error ? e.message : String(e)));
      return;
    }
    field.value = replayLink(run, keys, location, draws) || '';
    box.hidden = false;
    field.select();
  });
  copy.addEventListener('click', async () => {
    copied.textContent = '';
    try {
      await navigator.clipboard.writeText(field.value);
    } catch (e) {
      // No clipboard for the page: the link stays selected for a copy by hand.
      field.select();
      return;
    }
    copied.textContent = words().copied;
  });
}

/**
 * Opens the own text a link names: unpacked from the link, or asked for and
 * checked by its hash. A wrong or unreadable file is refused with a message.
 * @param {OwnText} own
 * @param {(bytes: Uint8Array | null) => void} start
 */
export function openOwnText(own, start) {
  if (own.packed) {
    unpackText(own.packed).then(start, (e) => showMessage(e.message));
    return;
  }
  const sha256 = own.sha256;
  if (sha256 === null) { start(null); return; }
  const asking = 'This link replays a run on your own file ' + quoted(own.name) +
    (own.size === null ? '' : ' (' + own.size + ' bytes)') + ', too long for the link: choose it to start.';
  showMessage(asking);
  const box = el('link-file'), picker = input('link-file-input');
  box.hidden = false;
  picker.addEventListener('change', async () => {
    const f = picker.files?.[0];
    if (!f) return;
    if (f.size > MAX_TEXT_BYTES) {
      showMessage(quoted(f.name) + ' is not the file of this link: it is over ' + MAX_TEXT_BYTES + ' bytes.\n' + asking);
      return;
    }
    try {
      const raw = new Uint8Array(await f.arrayBuffer());
      // The run may have read the file converted from UTF-8.
      for (const bytes of looksUtf8(raw) ? [raw, utf8ToCp866(raw)] : [raw]) {
        if (await sha256Hex(bytes) === sha256) {
          box.hidden = true;
          showMessage('');
          start(bytes);
          return;
        }
      }
      showMessage(quoted(f.name) + ' is not the file of this link: its SHA-256 differs.\n' + asking);
    } catch (e) {
      showMessage(quoted(f.name) + ' cannot be checked: ' + (e instanceof Error ? e.message : String(e)) + '\n' + asking);
    }
  });
}
