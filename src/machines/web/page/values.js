// @ts-check
// Values users give the page (link parameters, calls, messages), as zolt-sim
// takes its own (src/platform/user_values.h): a number is DIGITS or
// DIGITS.DIGITS (no sign, space, exponent or other base) in a range that is
// checked, never clamped to; and how a message quotes a value.

const QUOTED_CHARS = 40;

/** @param {string} s @returns {string} s in quotes, cut short when long */
export const quoted = (s) => '"' + (s.length > QUOTED_CHARS ? s.slice(0, QUOTED_CHARS) + '…' : s) + '"';

/** @param {string} a @param {string} b decimals as the grammar has them @returns {number} their order, exactly */
function compare(a, b) {
  const [ai, af = ''] = a.replace(/^0+(?=[0-9])/, '').split('.'), [bi, bf = ''] = b.replace(/^0+(?=[0-9])/, '').split('.');
  if (ai.length !== bi.length) return ai.length - bi.length;
  const n = Math.max(af.length, bf.length), x = ai + af.padEnd(n, '0'), y = bi + bf.padEnd(n, '0');
  return x < y ? -1 : x > y ? 1 : 0;
}

/**
 * A number from `min` to `max` (bounds whose String() is a plain decimal),
 * compared as the text says it, not as it rounds. A text must follow the
 * grammar; a number given as one (a call, a message) need only be finite.
 * @param {unknown} value
 * @param {number} min
 * @param {number} max
 * @returns {number | null} null: not such a number
 */
export function decimal(value, min, max) {
  if (typeof value === 'number') return value >= min && value <= max ? value : null;
  if (typeof value !== 'string' || !/^[0-9]+(\.[0-9]+)?$/.test(value)) return null;
  return compare(value, String(min)) >= 0 && compare(value, String(max)) <= 0 ? Number(value) : null;
}
