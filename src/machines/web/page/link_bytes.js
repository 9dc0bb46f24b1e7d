// @ts-check
// The bytes a link carries: base64url without padding, and the key record of
// a run (every scan-code byte it got, at its clock).

// ---- Bytes in a link: base64url, without padding.
/** @param {Uint8Array} bytes @returns {string} */
export function toBase64url(bytes) {
  let s = '';
  for (let i = 0; i < bytes.length; i += 0x8000) s += String.fromCharCode(...bytes.subarray(i, i + 0x8000));
  return btoa(s).replace(/\+/g, '-').replace(/\//g, '_').replace(/=+$/, '');
}
/** @param {string} text @returns {Uint8Array | null} null: not base64url */
export function fromBase64url(text) {
  if (!/^[A-Za-z0-9_-]*$/.test(text) || text.length % 4 === 1) return null;
  const s = atob(text.replace(/-/g, '+').replace(/_/g, '/'));
  return Uint8Array.from(s, (c) => c.charCodeAt(0));
}

// ---- The key record: every scan-code byte the run got, as the time since
// the byte before (clocks, LEB128) and the byte, in base64url.
/** @param {Array<[number, number]>} keys [clock, byte] in order @returns {string} */
export function encodeScan(keys) {
  /** @type {number[]} */
  const out = [];
  let last = 0;
  for (const [c, b] of keys) {
    for (let d = c - last; ; d = Math.floor(d / 128)) {
      if (d < 128) { out.push(d); break; }
      out.push(d % 128 + 128);
    }
    out.push(b);
    last = c;
  }
  return toBase64url(new Uint8Array(out));
}
/**
 * @param {string} text
 * @param {number} latest the latest clock a byte may come at
 * @returns {Array<[number, number]> | string} the bytes, or what is wrong
 */
export function decodeScan(text, latest) {
  const bytes = fromBase64url(text);
  if (!bytes) return 'it is not base64url';
  /** @type {Array<[number, number]>} */
  const keys = [];
  let c = 0;
  for (let i = 0; i < bytes.length;) {
    let d = 0;
    for (let scale = 1; ; scale *= 128) {
      if (i >= bytes.length || scale > 2 ** 56) return 'it breaks off after ' + keys.length + ' bytes';
      const x = bytes[i++];
      d += (x & 127) * scale;
      if (x < 128) break;
    }
    if (i >= bytes.length) return 'it breaks off after ' + keys.length + ' bytes';
    c += d;
    if (c > latest) return 'its byte ' + (keys.length + 1) + ' comes after the latest second';
    keys.push([c, bytes[i++]]);
  }
  return keys;
}
