// @ts-check
// One's own text in a link: what the fragment says of it when a link is
// made, and the text again when a link is opened.

import { el, input, showMessage } from './dom.js';
import { MAX_TEXT_BYTES, looksUtf8, utf8ToCp866 } from './files.js';
import { toBase64url } from './link_bytes.js';
import { quoted } from './values.js';

/** @typedef {import('./link.js').OwnText} OwnText */

// An own text up to this many bytes deflated travels in the fragment; a
// longer one is named by its SHA-256 and asked for when the link is opened.
export const TEXT_IN_LINK_BYTES = 4096;

/** @typedef {new (format: string) => TransformStream<Uint8Array, Uint8Array>} StreamMaker */
const streams = /** @type {{ CompressionStream: StreamMaker, DecompressionStream: StreamMaker }} */ (
  /** @type {unknown} */ (globalThis));

/** @param {Uint8Array} bytes @param {TransformStream<Uint8Array, Uint8Array>} through @returns {Promise<Uint8Array>} */
async function pipe(bytes, through) {
  const out = new Response(new Blob([bytes]).stream().pipeThrough(through));
  return new Uint8Array(await out.arrayBuffer());
}

/** @param {Uint8Array} bytes @returns {Promise<Uint8Array>} deflated, as a link carries a file */
export const pack = (bytes) => pipe(bytes, new streams.CompressionStream('deflate-raw'));

/**
 * A link's text= (or a teacher's file) unpacked, piece by piece: beyond the
 * bytes a text may have it stops there.
 * @param {Uint8Array} packed
 * @param {string} [param] the link's parameter that carries it
 * @param {string} [noun] what it is
 * @returns {Promise<Uint8Array>} rejected with what is wrong, the parameter named
 */
export async function unpackText(packed, param = 'text', noun = 'text') {
  const reader = new Blob([packed]).stream().pipeThrough(new streams.DecompressionStream('deflate-raw')).getReader();
  /** @type {Uint8Array[]} */
  const parts = [];
  let n = 0;
  try {
    for (let got = await reader.read(); !got.done; got = await reader.read()) {
      n += got.value.length;
      if (n > MAX_TEXT_BYTES) {
        reader.cancel().catch(() => {});
        throw new RangeError(param + ': the ' + noun + ' in the link is over ' + MAX_TEXT_BYTES + ' bytes, the most a ' +
          noun + ' may have.');
      }
      parts.push(got.value);
    }
  } catch (e) {
    throw e instanceof RangeError ? e
      : new Error(param + ': the ' + noun + ' in the link cannot be unpacked; the link is damaged.');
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

/**
 * What the fragment says of an own text: text=, or size= and sha256=; made
 * once for each text.
 * @param {Uint8Array} bytes @returns {Promise<string>}
 */
export function textPart(bytes) {
  let made = makingParts.get(bytes);
  if (!made) {
    made = pack(bytes).then(async (packed) =>
      (packed.length <= TEXT_IN_LINK_BYTES ? 'text=' + toBase64url(packed)
        : 'size=' + bytes.length + '&sha256=' + await sha256Hex(bytes)));
    made.then((part) => textParts.set(bytes, part), () => {});
    makingParts.set(bytes, made);
  }
  return made;
}
/** @param {Uint8Array} bytes @returns {string | undefined} textPart's once made */
export const madeTextPart = (bytes) => textParts.get(bytes);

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
