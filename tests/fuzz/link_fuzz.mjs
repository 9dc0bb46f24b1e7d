// The page's link parameters (parseParams in the page's link.js) under
// node, fed links mutated from a corpus: by parameter (hostile values, keys
// such as __proto__, long lists, random scan and text bytes, long names) and
// by character. Deterministic per seed: the same seed makes the same inputs.
// Every input is checked for what the page relies on: no throw, bounded
// time, short message lines, keys in time order within the run, draws 0..3,
// speed and until in range, a name the file system takes, and
// Object.prototype untouched. An input with a fault that reads differently
// from any before (values and digits aside) joins the pool that later
// inputs grow from.
//
// Usage: node link_fuzz.mjs [--seed N] [--runs N] [--seconds S] [--crash-dir DIR] [CORPUS_DIR...]
// With neither --runs nor --seconds it runs 2000 inputs. Exit 1 on the
// first input that breaks a property (the input is printed, and written to
// DIR when given), 2 when it cannot start.

import { readFileSync, readdirSync, writeFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';

const here = dirname(fileURLToPath(import.meta.url));
const top = join(here, '..', '..');
const PAGE = join(top, 'src', 'machines', 'web', 'page');

// ---- Options.
const args = process.argv.slice(2);
let seed = 1, runs = null, seconds = null, crashDir = null;
const corpusDirs = [];
for (let i = 0; i < args.length; i++) {
  const a = args[i], v = () => {
    if (i + 1 >= args.length) { console.error('link_fuzz: ' + a + ' needs a value'); process.exit(2); }
    return args[++i];
  };
  const whole = (s) => {
    if (!/^[0-9]{1,10}$/.test(s) || Number(s) >= 2 ** 32) { console.error('link_fuzz: ' + a + ' takes a whole number below 2^32, not "' + s.slice(0, 40) + '"'); process.exit(2); }
    return Number(s);
  };
  if (a === '--seed') seed = whole(v());
  else if (a === '--runs') runs = whole(v());
  else if (a === '--seconds') seconds = whole(v());
  else if (a === '--crash-dir') crashDir = v();
  else if (a.startsWith('-')) { console.error('link_fuzz: no option ' + a); process.exit(2); }
  else corpusDirs.push(a);
}
if (runs === null && seconds === null) runs = 2000;
if (corpusDirs.length === 0) corpusDirs.push(join(here, 'corpus', 'link'));

// ---- The page's modules, with what they read of the browser at load.
Object.defineProperty(globalThis, 'navigator', { value: { language: 'en' }, configurable: true });
const { parseParams, faultList } = await import(join(PAGE, 'link.js'));
const { MIN_SPEED, MAX_SPEED, toClock } = await import(join(PAGE, 'pace.js'));
const { MAX_TEXT_BYTES } = await import(join(PAGE, 'files.js'));

// ---- The machine's KeyScript as the module gives it: the key names of the
// platform's key table, taken as --key takes them (as written, all small or
// all capitals, or 0xNN).
const NAMES = new Map();
for (const [, code, name] of readFileSync(join(top, 'src', 'platform', 'key_names.h'), 'utf8')
  .matchAll(/\{0x([0-9A-Fa-f]{2}), "([^"]+)"/g)) NAMES.set(name, parseInt(code, 16));
if (!NAMES.has('Esc') || !NAMES.has('L')) { console.error('link_fuzz: no key names read from key_names.h'); process.exit(2); }
/** @param {string} typed */
function keyCode(typed) {
  if (typed.length > 2 && typed.startsWith('0x')) {
    const digits = typed.slice(2).replace(/^0+(?=.)/, '');
    return /^[0-9A-Fa-f]{1,2}$/.test(digits) && /^[0-9A-Fa-f]+$/.test(typed.slice(2)) ? parseInt(digits, 16) : -1;
  }
  for (const [name, code] of NAMES) {
    if (typed === name || typed === name.toLowerCase() || typed === name.toUpperCase()) return code;
  }
  return -1;
}
// The program's constants: the module checks their values; a stand-in here
// takes short digits, commas and words, so that both outcomes are fuzzed.
const constantNames = ['pause', 'quanta', 'paces', 'policy'];
/** @param {string} name @param {string} value */
const constantFault = (name, value) => (/^[0-9a-z,-]{1,20}$/.test(value) ? '' : 'is not a value of ' + name);
const forkTakes = (name) => name === 'pause' || name === 'policy';
const m = { hz: 1193182, keyReleaseSeconds: 0.05, latestSeconds: 1e9, keyCode, constantNames, constantFault, forkTakes };
const SAMPLES = { threads: 'threads.txt' };
const LATEST_CLOCK = toClock(m.latestSeconds + m.keyReleaseSeconds, m.hz);
// A parse of an input of up to MAX_INPUT characters takes milliseconds; this
// is far beyond, for a parse that went quadratic or backtracks.
const MAX_INPUT = 256 * 1024, MAX_MS = 5000;
// Values are quoted cut at 40 characters: a line of a message stays short.
const MAX_LINE = 300;

// ---- Object.prototype and Array.prototype as they were.
const guarded = [Object.prototype, Array.prototype, Function.prototype, String.prototype];
const snapshot = (o) => Reflect.ownKeys(o).map((k) => [k, Object.getOwnPropertyDescriptor(o, k)]);
const before = guarded.map(snapshot);
function prototypesUntouched() {
  return guarded.every((o, i) => {
    const now = snapshot(o), was = before[i];
    return now.length === was.length && now.every(([k, d], j) => {
      const [wk, wd] = was[j];
      return k === wk && d.value === wd.value && d.get === wd.get && d.set === wd.set && d.writable === wd.writable;
    });
  });
}

const utf8Bytes = (s) => Buffer.byteLength(s, 'utf8');

/** @param {string} link @returns {string} the property it breaks, '' when none */
function check(link) {
  const cut = link.indexOf('#');
  const search = cut < 0 ? link : link.slice(0, cut), hash = cut < 0 ? '' : link.slice(cut);
  const t0 = performance.now();
  let got;
  try {
    got = parseParams(search, SAMPLES, m, hash);
  } catch (e) {
    return 'it threw: ' + (e instanceof Error ? e.stack : String(e));
  }
  const ms = performance.now() - t0;
  if (ms > MAX_MS) return 'it took ' + Math.round(ms) + ' ms';
  if (!prototypesUntouched()) return 'a prototype changed';
  const { p, errors } = got;
  if (!Array.isArray(errors) || !errors.every((e) => typeof e === 'string')) return 'errors are not strings';
  for (const line of [...errors, faultList(errors)].flatMap((e) => e.split('\n'))) {
    if (line.length > MAX_LINE) return 'a message line of ' + line.length + ' characters: ' + line.slice(0, 200);
  }
  if (Object.getPrototypeOf(p) !== Object.prototype) return 'the settings are not a plain object';
  if (!['a', 'b', 'A', 'B'].includes(p.pos)) return 'pos ' + String(p.pos);
  if (!Object.prototype.hasOwnProperty.call(SAMPLES, p.sample)) return 'sample ' + String(p.sample);
  if (p.seed !== null && !(/^[0-9]{1,20}$/.test(p.seed) && BigInt(p.seed) < (1n << 64n))) return 'seed ' + p.seed;
  let last = 0;
  for (const k of p.keys) {
    if (!Array.isArray(k) || k.length !== 2) return 'a key is not [clock, byte]';
    const [c, b] = k;
    if (!Number.isSafeInteger(c) || c < last || c > LATEST_CLOCK) return 'key clock ' + c + ' after ' + last;
    if (!Number.isInteger(b) || b < 0 || b > 0xFF) return 'key byte ' + b;
    last = c;
  }
  if (!p.draws.every((d) => d === 0 || d === 1 || d === 2 || d === 3)) return 'a draw beyond 0..3';
  if (typeof p.speed !== 'number' || !(p.speed >= MIN_SPEED && p.speed <= MAX_SPEED)) return 'speed ' + p.speed;
  if (p.until !== null && !(p.until >= 0 && p.until <= m.latestSeconds)) return 'until ' + p.until;
  if (p.lang !== null && p.lang !== 'ru' && p.lang !== 'en') return 'lang ' + p.lang;
  if (typeof p.autostart !== 'boolean' || typeof p.scheduler !== 'boolean' || typeof p.questions !== 'boolean') {
    return 'a switch is not a boolean';
  }
  if (p.scheduler && p.questions) return 'both modes';
  if (p.fork !== null) {
    const { seconds, changes: c } = p.fork;
    if (typeof seconds !== 'number' || !(seconds >= 0 && seconds <= 86400)) return 'fork ' + seconds;
    if (Object.getPrototypeOf(c) !== Object.prototype) return 'the changes are not a plain object';
    const known = ['keys', 'draws', 'pause', 'policy'];
    if (!Object.keys(c).every((k) => known.includes(k))) return 'changes ' + Object.keys(c).join(',');
    if (c.draws !== undefined && !c.draws.every((d) => d === 0 || d === 1 || d === 2 || d === 3)) return 'a fork draw beyond 0..3';
  }
  if (p.own !== null) {
    const { name, packed, sha256, size } = p.own;
    if (typeof name !== 'string' || name === '' || utf8Bytes(name) > 255) return 'a name of ' + utf8Bytes(name) + ' bytes';
    if (/[/\0]/.test(name) || /^\.*$/.test(name)) return 'name ' + JSON.stringify(name.slice(0, 80));
    if (packed !== null && !(packed instanceof Uint8Array)) return 'packed is not bytes';
    if (sha256 !== null && !/^[0-9a-f]{64}$/.test(sha256)) return 'a refused sha256 kept';
    if (size !== null && !(Number.isInteger(size) && size >= 0 && size <= MAX_TEXT_BYTES)) return 'size ' + size;
  }
  return '';
}

// ---- Deterministic randomness (mulberry32).
let state = seed >>> 0;
function rand() {
  state = (state + 0x6D2B79F5) >>> 0;
  let t = state;
  t = Math.imul(t ^ (t >>> 15), t | 1);
  t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
  return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
}
const below = (n) => Math.floor(rand() * n);
const pick = (a) => a[below(a.length)];
const chance = (p) => rand() < p;

const PARAMS = ['pos', 'sample', 'seed', 'keys', 'scan', 'draws', 'mode', 'speed', 'until', 'autostart', 'lang', 'fork', 'versus',
  'challenge', 'name', 'text', 'sha256', 'size', '__proto__', 'constructor', 'prototype', 'toString',
  'hasOwnProperty', '__proto__[polluted]', 'valueOf'];
const NUMBERS = ['0', '1', '0.05', '1.5', '21', '1000000000', '1000000000.0000000001', '999999999.99999999999',
  '1000000001', '5.', '.5', '0x10', '1e3', '1e-300', '-1', '+1', ' 2 ', '%202%20', 'NaN', 'Infinity', '0.015625',
  '0.015624', '1024', '1024.0000001', '00000000000000000000000000001', '9'.repeat(400), '1.' + '0'.repeat(400) + '1',
  '18446744073709551615', '18446744073709551616', '١٢', '1_000', '', '0.'];
const WORDS = ['a', 'b', 'B', 'c', 'threads', 'scheduler', 'questions', 'ru', 'en', 'de', 'Esc', 'esc', 'ESC', 'eSc',
  'L', 'l', '0x01', '0xFF', '0x100', '0x0000001', '0x', 'Up', 'ArrowUp', '__proto__', 'constructor', 'toString',
  'drain-held', '..', '.', '/', '\0', '%00', '%ed%a0%80', '%F0%9F%98%80', '%', '%%', '%zz', '&', '=', '#', ',', ':',
  '1:', ':Esc', '::', '\u{1F600}', '\uD800', 'я', 'ё'.repeat(200), 'A'.repeat(5000), '/'.repeat(300)];
const CHARS = 'abcdefABCDEF0123456789.:,;&=#%+-_/\\?\0 \t\n\'"<>{}[]()~`^|!@$*' + 'яЖё€\u00a0\u200b\uD800\uDC00\u{1F600}';

function number() {
  if (chance(0.5)) return pick(NUMBERS);
  const i = String(below(chance(0.5) ? 100 : 2e9));
  return chance(0.4) ? i + '.' + String(below(1e6)).padStart(chance(0.5) ? 6 : 1, '0') : i;
}
function base64url(n) {
  const a = 'ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_';
  let s = '';
  for (let i = 0; i < n; i++) s += a[below(64)];
  return s;
}
function scanBytes() {
  // LEB128 gaps and bytes, as a record is; some gaps huge, some unfinished.
  const n = chance(0.1) ? 20000 + below(130000) : below(40);
  const out = new Uint8Array(n);
  for (let i = 0; i < n; i++) out[i] = chance(0.7) ? below(128) : 128 + below(128);
  if (chance(0.3)) for (let i = 0; i < Math.min(n, 9); i++) out[i] = 0xFF;
  return Buffer.from(out).toString('base64url');
}
function keyList() {
  const n = chance(0.1) ? 1000 + below(20000) : 1 + below(8);
  const items = [];
  for (let i = 0; i < n; i++) items.push(chance(0.9) ? number() + ':' + pick(WORDS) : pick(WORDS));
  return items.join(',');
}
function drawList() {
  const n = chance(0.1) ? 1000 + below(50000) : 1 + below(10);
  const items = [];
  for (let i = 0; i < n; i++) items.push(chance(0.9) ? String(below(4)) : chance(0.5) ? number() : pick(WORDS));
  return items.join(',');
}
function longName() {
  let s = '';
  const n = chance(0.5) ? below(600) : below(20);
  for (let i = 0; i < n; i++) s += chance(0.5) ? pick(CHARS.split('')) : String.fromCodePoint(below(0x110000));
  return encodeURIComponent(s.replace(/[\uD800-\uDFFF]/g, 'x'));
}
/** @returns {string} a fork's changes as JSON, or something like them */
function changes() {
  const parts = [];
  for (let n = below(4); n > 0; n--) {
    const name = pick(['keys', 'draws', 'pause', 'policy', 'quanta', '__proto__', 'constructor', 'x']);
    const v = pick(['[' + keyList().split(',').map((k) => JSON.stringify(k)).join(',') + ']',
      '[' + drawList() + ']', JSON.stringify(pick(WORDS)), number(), '{}', 'null', '[[1]]', '"' + '9'.repeat(below(50)) + '"']);
    parts.push(JSON.stringify(name) + ':' + v);
  }
  const text = '{' + parts.join(',') + '}';
  return chance(0.9) ? text : text.slice(0, below(text.length + 1));
}

/** @param {string} key */
function value(key) {
  switch (chance(0.8) ? key : pick(PARAMS)) {
    case 'keys': return keyList();
    case 'draws': return drawList();
    case 'scan': return chance(0.8) ? scanBytes() : base64url(below(200));
    case 'text': return chance(0.8) ? base64url(chance(0.1) ? 100000 + below(100000) : below(300)) : pick(WORDS);
    case 'name': return longName();
    case 'sha256': return chance(0.5) ? base64url(64).toLowerCase() : '9f86d081884c7d659a2feaa0c55ad015a3bf4f1b2b0b822cd15d6c15b0f00a08';
    case 'speed': case 'until': case 'size': case 'seed': case 'fork': return number();
    case 'versus': return encodeURIComponent(changes().replace(/[\uD800-\uDFFF]/g, 'x'));
    default: return chance(0.5) ? pick(WORDS) : number();
  }
}

/** @param {string} link @returns {string} */
function mutateParams(link) {
  const cut = link.indexOf('#');
  const parts = [link.slice(0, cut < 0 ? link.length : cut).replace(/^\?/, ''), cut < 0 ? '' : link.slice(cut + 1)]
    .map((s) => (s === '' ? [] : s.split('&')));
  const side = parts[chance(0.7) ? 0 : 1];
  const op = below(5);
  if (op === 0 || side.length === 0) side.push(pick(PARAMS) + '=' + value(pick(PARAMS)));
  else if (op === 1) { const i = below(side.length); side[i] = side[i].split('=')[0] + '=' + value(side[i].split('=')[0]); }
  else if (op === 2) side.splice(below(side.length), 1);
  else if (op === 3) side.push(pick(side));
  else { const i = below(side.length); side[i] = pick(PARAMS) + '=' + (side[i].split('=')[1] ?? ''); }
  return '?' + parts[0].join('&') + (parts[1].length || cut >= 0 ? '#' + parts[1].join('&') : '');
}
/** @param {string} s @returns {string} */
function mutateChars(s) {
  const i = below(s.length + 1);
  switch (below(6)) {
    case 0: return s.slice(0, i) + pick(CHARS.split('')) + s.slice(i);
    case 1: return s.slice(0, i) + s.slice(i + 1 + below(8));
    case 2: { const n = 1 + below(16); return s.slice(0, i) + s.slice(i, i + n).repeat(1 + below(chance(0.1) ? 5000 : 8)) + s.slice(i + n); }
    case 3: return s.slice(0, i) + '%' + pick(['00', 'ff', 'e2%80%8b', 'ed%a0%80', 'c0%af', '2C', '26', '3D', '23', 'z']) + s.slice(i);
    case 4: return s.slice(0, i) + pick(WORDS) + s.slice(i);
    default: return s.slice(0, i) + String.fromCharCode(below(0x10000)) + s.slice(i + 1);
  }
}

// ---- The corpus, and the pool it grows into.
const pool = [];
for (const dir of corpusDirs) {
  let names;
  try { names = readdirSync(dir).sort(); } catch (e) { console.error('link_fuzz: cannot read ' + dir + ': ' + e.message); process.exit(2); }
  for (const n of names) pool.push(readFileSync(join(dir, n), 'utf8'));
}
if (pool.length === 0) pool.push('?autostart=1&seed=1');
const POOL_MAX = 2000;
const shapes = new Set();
/** @param {string} link @returns {string[]} its faults, each with values and numbers left out */
function shapesOf(link) {
  const cut = link.indexOf('#');
  try {
    const { errors } = parseParams(cut < 0 ? link : link.slice(0, cut), SAMPLES, m, cut < 0 ? '' : link.slice(cut));
    // A message quotes one value: what stands around it is the fault's kind.
    return errors.map((e) => (e.includes('"') ? e.slice(0, e.indexOf('"')) + 'Q' + e.slice(e.lastIndexOf('"') + 1) : e)
      .replace(/[0-9]+/g, 'N'));
  } catch (e) { return ['threw']; }
}

function fail(n, link, why) {
  console.error('link_fuzz: input ' + n + ' (seed ' + seed + ') breaks a property: ' + why);
  console.error('input (' + link.length + ' characters): ' + JSON.stringify(link.slice(0, 2000)) + (link.length > 2000 ? ' …' : ''));
  if (crashDir) {
    const file = join(crashDir, 'crash-link-seed' + seed + '-' + n);
    writeFileSync(file, link);
    console.error('written to ' + file);
  }
  process.exit(1);
}

const start = performance.now();
let n = 0;
for (const link of pool.slice()) {
  const why = check(link);
  if (why) fail(n, link, why);
  for (const shape of shapesOf(link)) shapes.add(shape);
  n++;
}
while ((runs === null || n < runs) && (seconds === null || performance.now() - start < seconds * 1000)) {
  let link = pick(pool);
  if (chance(0.1)) {
    const other = pick(pool);
    link = link.slice(0, below(link.length + 1)) + other.slice(below(other.length + 1));
  }
  for (let k = 1 + below(4); k > 0; k--) link = chance(0.6) ? mutateParams(link) : mutateChars(link);
  if (link.length > MAX_INPUT) link = link.slice(0, MAX_INPUT);
  const why = check(link);
  if (why) fail(n, link, why);
  const fresh = shapesOf(link).filter((shape) => !shapes.has(shape));
  if (fresh.length || chance(0.01)) {
    for (const shape of fresh) shapes.add(shape);
    if (link.length < 4096) pool.length < POOL_MAX ? pool.push(link) : (pool[below(POOL_MAX)] = link);
  }
  n++;
}
console.log('link_fuzz: seed ' + seed + ', ' + shapes.size + ' kinds of fault seen in ' +
  Math.round((performance.now() - start) / 1000) + ' s');
// Not in the test runners' closing form: the run's own summary line comes last.
console.log('link_fuzz: ' + n + ' inputs, every property held');
