// @ts-check
// The link: the URL parameters a run is set up from (pos, sample, seed, keys,
// scan, draws, mode, speed, until, autostart, lang, student, the program's
// constants a variant changes: pause, quanta, paces, policy; and fork and
// versus for a pair to compare) and the fragment that
// names one's own text (name, text or sha256). own_text.js opens that text;
// replay.js makes the link that replays a run.

import { MAX_SPEED, MIN_SPEED, toClock } from './pace.js';
import { MAX_TEXT_BYTES, plainName } from './files.js';
import { langOf, notALang } from './languages.js';
import { readChanges } from './changes.js';
import { MAX_SEEK_SECONDS } from './clock.js';
import { decodeScan, fromBase64url } from './link_bytes.js';
import { studentError } from './student.js';
import { decimal, quoted } from './values.js';

// A message about the parameters names this many faults and counts the rest.
const SHOWN_FAULTS = 5;
// versus= is a small JSON object: a fork's keys and draws.
export const MAX_VERSUS_CHARS = 4096;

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
 * @property {import('./languages.js').Lang | null} lang the page's language; null: the browser's
 * @property {number[]} draws the scheduler's first draws by hand, worker indexes (zolt-sim's --draws)
 * @property {boolean} scheduler scheduler mode: the draws beyond the list are the user's
 * @property {boolean} questions question mode: the run asks the seed's worksheet questions
 * @property {string | null} student the student's name, for the saved solutions and the per-student seeds
 * @property {import('./machine_variant.js').Variant} variant the program's constants the run changes (zolt-sim's --pause ...)
 * @property {{ seconds: number, changes: import('./changes.js').Changes } | null} fork the pair to compare: run B
 *   forked at `seconds` with `changes` (fork= and versus=)
 */

/**
 * What the parameters need of the machine.
 * @typedef {object} KeyScript
 * @property {number} hz clocks a virtual second
 * @property {number} keyReleaseSeconds
 * @property {number} latestSeconds the latest virtual second a run may name
 * @property {(name: string) => number} keyCode the make code of a key name, -1 when refused
 * @property {string[]} constantNames the program's constants a link may change
 * @property {(name: string, value: string) => string} constantFault what is wrong with a constant's value, '' when nothing
 * @property {(name: string) => boolean} forkTakes whether a fork's second run may change the constant from its moment on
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
 * A link being read: its query, what the parameters need of the machine, the
 * settings so far and the faults found.
 * @typedef {object} Reading
 * @property {URLSearchParams} q
 * @property {KeyScript} m
 * @property {Params} p
 * @property {string[]} errors
 */

/** @param {Reading} r @param {string} s @returns {number | null} seconds from 0 to the latest, null when not */
const seconds = (r, s) => decimal(s, 0, r.m.latestSeconds);

/** @param {Reading} r @param {Record<string, string>} samples pos=, sample= and seed= */
function readRun({ q, p, errors }, samples) {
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
}

/** @param {Reading} r keys= and scan=, in time order */
function readKeys(r) {
  const { q, m, p, errors } = r, latest = m.latestSeconds;
  // keys=T:NAME,... as zolt-sim's --key: a press held for keyReleaseSeconds.
  const keys = q.get('keys');
  if (keys) {
    for (const item of keys.split(',')) {
      const k = /^([^:]*):(.+)$/.exec(item);
      const make = k ? m.keyCode(k[2]) : -1;
      const t = k ? seconds(r, k[1]) : null;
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
}

/** @param {Reading} r draws= and mode= */
function readModes({ q, p, errors }) {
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
}

/** @param {Reading} r speed= and until= */
function readPace(r) {
  const { q, p, errors } = r;
  const speed = q.get('speed');
  if (speed !== null) {
    const x = decimal(speed, MIN_SPEED, MAX_SPEED);
    if (x !== null) p.speed = x;
    else errors.push('speed: ' + quoted(speed) + ' is not a speed from ' + MIN_SPEED + ' to ' + MAX_SPEED);
  }
  const until = q.get('until');
  if (until !== null) {
    p.until = seconds(r, until);
    if (p.until === null) errors.push('until: ' + quoted(until) + ' is not a time from 0 to ' + r.m.latestSeconds + ' s');
  }
}

/** @param {Reading} r pause=, quanta=, paces= and policy=, as zolt-sim's options take them */
function readVariant({ q, m, p, errors }) {
  for (const name of m.constantNames) {
    const value = q.get(name);
    if (value === null) continue;
    const fault = m.constantFault(name, value);
    if (fault) errors.push(name + ': ' + quoted(value) + ' ' + fault);
    else p.variant[name] = value;
  }
}

/** @param {Reading} r @param {string} hash the fragment's own text: name=, and text= or sha256= and size= */
function readOwnText({ p, errors }, hash) {
  const f = new URLSearchParams(hash.replace(/^#/, ''));
  const name = f.get('name');
  if (name === null) return;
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

/** @param {Reading} r fork= and versus=: the moment of the fork and what B changes */
function readFork(r) {
  const { q, p, errors } = r, fork = q.get('fork'), versus = q.get('versus');
  if (fork === null) {
    if (versus !== null) errors.push('versus: goes with fork=');
    return;
  }
  const seconds = decimal(fork, 0, MAX_SEEK_SECONDS);
  if (seconds === null) {
    errors.push('fork: ' + quoted(fork) + ' is not a time from 0 to ' + MAX_SEEK_SECONDS + ' s');
    return;
  }
  let changes = {};
  if (versus !== null) {
    if (versus.length > MAX_VERSUS_CHARS) {
      errors.push('versus: longer than ' + MAX_VERSUS_CHARS + ' characters');
      return;
    }
    try {
      changes = JSON.parse(versus);
    } catch (e) {
      errors.push('versus: ' + quoted(versus) + ' is not JSON');
      return;
    }
  }
  const read = readChanges(changes, r.m, toClock(seconds, r.m.hz));
  if (typeof read === 'string') errors.push('versus: ' + read);
  else p.fork = { seconds, changes: read.given };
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
  /** @type {Reading} */
  const r = { q, m, errors: [], p: { pos: 'a', sample: Object.keys(samples)[0], seed: null, keys: [], speed: 1,
    until: null, autostart: q.get('autostart') === '1', own: null, lang: null, draws: [], scheduler: false,
    questions: false, student: null, variant: {}, fork: null } };
  readRun(r, samples);
  readKeys(r);
  readModes(r);
  readPace(r);
  readVariant(r);
  readOwnText(r, hash);
  readFork(r);
  const lang = q.get('lang');
  if (lang !== null) {
    r.p.lang = langOf(lang);
    if (r.p.lang === null) r.errors.push('lang: ' + quoted(lang) + ' is ' + notALang());
  }
  const name = q.get('student');
  if (name !== null) {
    if (studentError(name)) r.errors.push(studentError(name));
    else r.p.student = name;
  }
  return { p: r.p, errors: r.errors };
}
