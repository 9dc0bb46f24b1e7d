// @ts-check
// The page's own words, in the page's languages (languages.js), and their
// place on the page. The 80x25 screen, the statistics and the program's
// messages are the program's and stay Russian whatever the page speaks;
// wherever the page names a thing of the screen it quotes it, marked as Russian.

import { LANGUAGES, LANGS, NAMES_LANG, SCREEN_LANG, chooseLang } from './languages.js';
import { timeKeys } from './program_controls.js';
import { STATE_WORDS, WORDS, threadLabels } from './words.js';

export { STATE_WORDS };
/** @typedef {import('./languages.js').Lang} Lang */
/** @typedef {import('./words.js').Rich} Rich */
/** @typedef {import('./words.js').Region} Region */
/** @typedef {import('./words.js').Facts} Facts */

/**
 * Every part of the screen by the name explain.js gives it, in the page's language.
 * @param {Facts} f
 * @returns {Record<string, Region>}
 */
export function regions(f) {
  const w = words(), labels = threadLabels(f), r = w.panels(f);
  labels.forEach((label, i) => { r['state' + (i + 1)] = w.stateField(i, w.who[i], label); });
  timeKeys().forEach(([down, up], i) => {
    r['time' + (i + 1)] = w.timeField(i, w.who[i + 2] || '', labels[i + 2] || '', down, up, f);
  });
  f.buffers.forEach((b, i) => { r['buffer' + (i + 1)] = w.bufferField(i, b, f.capacity); });
  return r;
}

let lang = chooseLang(null, navigator.language);
/** @type {Array<() => void>} */
const listeners = [];

/** @returns {Lang} */
export const pageLang = () => lang;
// A table of words for each of the page's languages, or the check of types fails.
/** @type {Record<Lang, typeof WORDS.en>} */
const TABLES = WORDS;
/** @returns {typeof WORDS.en} the words in the page's language */
export const words = () => TABLES[lang];

/**
 * Puts `text` into `e` in place of what it holds; pieces in a language other
 * than the page's become spans that say theirs.
 * @param {Element} e @param {Rich} text
 */
export function fill(e, text) {
  e.replaceChildren(...(typeof text === 'string' ? [text] : text).map((piece) => {
    if (typeof piece === 'string') return piece;
    if (piece[0] === lang) return piece[1];
    const s = document.createElement('span');
    s.lang = piece[0];
    s.textContent = piece[1];
    return s;
  }));
}
/** @param {Rich} text @returns {string} */
export const plain = (text) =>
  (typeof text === 'string' ? text : text.map((p) => (typeof p === 'string' ? p : p[1])).join(''));

/**
 * The message box with a heading in the page's language and lines in
 * NAMES_LANG (the link's parameter errors), each marked as such.
 * @param {string} heading @param {string[]} named
 */
export function showMessage(heading, named) {
  const m = document.getElementById('message');
  if (!m) return;
  m.lang = lang;
  /** @type {Array<[Lang, string]>} */
  const lines = named.map((line, i) => [NAMES_LANG, (i || heading ? '\n' : '') + line]);
  fill(m, [heading, ...lines]);
  m.hidden = !heading && !named.length;
}

/** @param {string} selector */
const $ = (selector) => document.querySelector(selector);
/**
 * The first text of `e` itself (not of its children) that is more than blanks.
 * @param {Element | null} e
 * @returns {Text | null}
 */
function ownText(e) {
  if (!e) return null;
  for (const n of e.childNodes) if (n instanceof Text && n.data.trim()) return n;
  return null;
}
/**
 * Gives the text node of `e` the words, keeping its blanks on either side.
 * @param {Element | null} e @param {string} text
 */
function putOwnText(e, text) {
  const n = ownText(e);
  if (!n) return;
  const [, before, , after] = /^(\s*)([^]*?)(\s*)$/.exec(n.data) || ['', '', '', ''];
  n.data = before + text + after;
}

/** The static words of the page, in the page's language. */
function apply() {
  const w = words();
  document.documentElement.lang = lang;
  document.title = w.title;
  /** @type {Array<[string, string]>} the element whose own text, or whose label's, the words are */
  const owned = [
    ['#pos', w.header], ['#sample', w.text], ['#file', w.file], ['#convert', w.convert], ['#seed', w.seed],
    ['#speed', w.speed], ['#volume', w.volume], ['#mute', w.mute],
  ];
  for (const [sel, text] of owned) putOwnText($(sel)?.closest('label') || null, text);
  /** @type {Array<[string, string]>} */
  const whole = [
    ['#setup legend', w.form], ['#pos option[value="a"]', w.top], ['#pos option[value="b"]', w.bottom],
    ['#sample option[value=""]', w.ownFile], ['#start', w.start], ['#step', w.step], ['#restart', w.restart],
    ['#reseed', w.reseed], ['#trace', w.trace], ['#png', w.png], ['#link', w.link], ['#again', w.again],
    ['#legend .in-turn', w.legend.inTurn], ['#legend .ready', w.legend.ready],
    ['#legend .waiting', w.legend.waiting], ['#legend .stopped', w.legend.stopped],
    ['#words-title', w.heading],
  ];
  for (const [sel, text] of whole) { const e = $(sel); if (e) e.textContent = text; }
  putOwnText($('#seed-shown')?.parentElement || null, w.seedShown);
  putOwnText($('#variant-shown')?.parentElement || null, w.variantShown);
  const legend = $('#legend'), rest = legend && [...legend.childNodes].filter((n) => n instanceof Text).pop();
  if (rest instanceof Text) rest.data = w.legend.rest;
  /** @type {Array<[string, string]>} */
  const labelled = [['#slider', w.time], ['#screen', w.screen], ['#timeline', w.timeline],
    ['#words-lang', w.langGroup]];
  for (const [sel, text] of labelled) $(sel)?.setAttribute('aria-label', text);
  // The program's own words are Russian on a page of any language.
  for (const sel of ['#stats', '#stdout']) $(sel)?.setAttribute('lang', SCREEN_LANG);
  for (const l of LANGS) $('#lang-' + l)?.setAttribute('aria-pressed', String(l === lang));
}

/**
 * Sets the page's language and keeps the address saying it, so that a reload
 * or a copied address keeps it.
 * @param {Lang} to
 */
export function setLang(to) {
  lang = to;
  apply();
  const url = new URL(location.href);
  if (url.searchParams.get('lang') !== null || to !== chooseLang(null, navigator.language)) {
    url.searchParams.set('lang', to);
    history.replaceState(history.state, '', url);
  }
  for (const f of listeners) f();
}

/**
 * The language switch: a button for each of the page's languages, named in
 * itself; initTexts makes them work.
 */
export function paintLangSwitch() {
  const group = $('#words-lang');
  group?.replaceChildren(...LANGUAGES.flatMap(({ code, name }, i) => {
    const b = document.createElement('button');
    b.type = 'button';
    b.id = 'lang-' + code;
    b.lang = code;
    b.textContent = name;
    return i ? [' ', b] : [b];
  }));
}

/**
 * The page in the language the link asks for (else the browser's), and the
 * switch between its languages.
 * @param {string | null} asked
 * @param {() => void} changed redraws what the page writes as it runs
 */
export function initTexts(asked, changed) {
  lang = chooseLang(asked, navigator.language);
  listeners.push(changed);
  for (const l of LANGS) $('#lang-' + l)?.addEventListener('click', () => setLang(l));
  apply();
  // What was wired before the language was known speaks it now.
  for (const f of listeners) f();
}

/** @param {() => void} f called after every change of language */
export const onLangChange = (f) => { listeners.push(f); };
