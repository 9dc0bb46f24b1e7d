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

/** @param {string} name @returns {string} one plain name in the machine's folder, whatever the file was called */
export const plainName = (name) => (/^\.*$/.test(name) ? 'text' : name.replace(/[/\0]/g, '_'));
