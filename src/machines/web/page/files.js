// @ts-check
// Files from the computer: a text is code page 866 bytes; a UTF-8 text may be
// converted.

const ibm866 = new TextDecoder('ibm866');
/** @type {Map<string, number>} */
const FROM_UNICODE = new Map();
for (let b = 255; b >= 0; b--) FROM_UNICODE.set(ibm866.decode(new Uint8Array([b])), b);

/** @param {Uint8Array | number[]} bytes @returns {string} */
export const fromCp866 = (bytes) => ibm866.decode(new Uint8Array(bytes));

/** @param {Uint8Array} bytes @returns {Uint8Array} the text in code page 866, ? for what it lacks */
export function utf8ToCp866(bytes) {
  const text = new TextDecoder('utf-8').decode(bytes);
  const out = [];
  for (const ch of text) out.push(FROM_UNICODE.get(ch) ?? 0x3F);
  return new Uint8Array(out);
}

/** @param {Uint8Array} bytes @returns {boolean} whether the bytes are UTF-8 beyond ASCII */
export function looksUtf8(bytes) {
  if (!bytes.some((b) => b >= 0x80)) return false;
  try { new TextDecoder('utf-8', { fatal: true }).decode(bytes); return true; } catch (e) { return false; }
}

// The most bytes a text of one's own may have, from the computer or a link.
export const MAX_TEXT_BYTES = 1 << 20;
// The most bytes of UTF-8 a file system takes for a file's name.
const NAME_BYTES = 255;

/**
 * @param {string} name @param {string} [ending] ASCII kept whole at the end, the name cut before it
 * @returns {string} one plain name in the machine's folder, whatever the file was called
 */
export function plainName(name, ending = '') {
  let cut = '', bytes = ending.length;
  for (const ch of name) {
    const c = /** @type {number} */ (ch.codePointAt(0));
    bytes += c < 0x80 ? 1 : c < 0x800 ? 2 : c < 0x10000 ? 3 : 4;
    if (bytes > NAME_BYTES) break;
    cut += ch;
  }
  return (/^\.*$/.test(cut) ? 'text' : cut.replace(/[/\0]/g, '_')) + ending;
}
