// @ts-check
// The link: the URL parameters a run is set up from (pos, sample, seed, keys,
// speed, until, autostart, lang) and the link that replays a run.

import { MAX_SPEED, toClock } from './clock.js';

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
 * @property {string | null} lang the page's language, ru or en; null: the browser's
 */

/**
 * What the parameters need of the machine.
 * @typedef {object} KeyScript
 * @property {number} hz clocks a virtual second
 * @property {number} keyReleaseSeconds
 * @property {(name: string) => number} keyCode the make code of a key name, -1 when refused
 */

/** @param {string} s @returns {string} what is wrong with `s` as a seed (a whole number of 64 bits), '' when nothing */
export function seedError(s) {
  if (/^[0-9]{1,20}$/.test(s) && BigInt(s) < (1n << 64n)) return '';
  return 'seed: "' + s + '" is not a whole number from 0 to 2^64 - 1';
}

/** @returns {string} */
export function randomSeed() {
  const a = new Uint32Array(1);
  crypto.getRandomValues(a);
  return String(a[0]);
}

/**
 * @param {string} search location.search
 * @param {Record<string, string>} samples name to file name
 * @param {KeyScript} m
 * @returns {{ p: Params, errors: string[] }}
 */
export function parseParams(search, samples, m) {
  const q = new URLSearchParams(search);
  const errors = [];
  /** @type {Params} */
  const p = { pos: 'a', sample: Object.keys(samples)[0], seed: null, keys: [], speed: 1, until: null,
    autostart: q.get('autostart') === '1', lang: null };
  const pos = q.get('pos');
  if (pos !== null) {
    if (/^[abAB]$/.test(pos)) p.pos = pos;
    else errors.push('pos: "' + pos + '" is neither a nor b');
  }
  const sample = q.get('sample');
  if (sample !== null) {
    if (Object.prototype.hasOwnProperty.call(samples, sample)) p.sample = sample;
    else errors.push('sample: no sample named "' + sample + '"');
  }
  const seed = q.get('seed');
  if (seed !== null) {
    if (seedError(seed)) errors.push(seedError(seed));
    else p.seed = seed;
  }
  const keys = q.get('keys');
  if (keys) {
    for (const item of keys.split(',')) {
      const k = /^([0-9]+(?:\.[0-9]*)?):(.+)$/.exec(item);
      const make = k ? m.keyCode(k[2]) : -1;
      if (!k || make < 0 || make > 0xFF) { errors.push('keys: "' + item + '" is not T:NAME'); continue; }
      const t = Number(k[1]);
      p.keys.push([toClock(t, m.hz), make], [toClock(t + m.keyReleaseSeconds, m.hz), make | 0x80]);
    }
    p.keys.sort((x, y) => x[0] - y[0]);
  }
  const speed = q.get('speed');
  if (speed !== null) {
    const x = Number(speed);
    if (x > 0 && x <= MAX_SPEED) p.speed = x;
    else errors.push('speed: "' + speed + '" is not a speed above 0 and at most ' + MAX_SPEED);
  }
  const until = q.get('until');
  if (until !== null) {
    if (/^[0-9]+(\.[0-9]*)?$/.test(until)) p.until = Number(until);
    else errors.push('until: "' + until + '" is not a time of 0 seconds or more');
  }
  const lang = q.get('lang');
  if (lang !== null) {
    if (lang === 'ru' || lang === 'en') p.lang = lang;
    else errors.push('lang: "' + lang + '" is neither ru nor en');
  }
  return { p, errors };
}

/**
 * The link that starts the same run again with the same keys.
 * @param {import('./machine.js').RunSettings} run
 * @param {Array<[number, number]>} keys [clock, byte]
 * @param {number} hz
 * @param {Location} here
 * @returns {string}
 */
export function replayLink(run, keys, hz, here) {
  const q = new URLSearchParams();
  q.set('pos', run.pos);
  if (run.sample) q.set('sample', run.sample);
  q.set('seed', String(run.seed));
  const k = keys.filter(([, b]) => b < 0x80).map(([c, b]) =>
    String(Number((c / hz).toFixed(7))) + ':0x' + b.toString(16).padStart(2, '0'));
  if (k.length) q.set('keys', k.join(','));
  q.set('autostart', '1');
  return here.origin + here.pathname + '?' + q.toString();
}
