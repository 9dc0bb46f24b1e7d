// @ts-check
// The page's languages, in the one list that the page reads: its switch, the
// link's lang=, the choice by the browser's language and the module's texts,
// which it takes by code. The module's texts come by the language's place in
// its own list (teaching/languages.h), held to this one by a test. A language
// more is an entry here and in that list, and its table of words (words.js).
// The 80x25 screen and the program's own messages stay in SCREEN_LANG
// whatever the page speaks; names of the command line, of links and ids, and
// the page's messages about a link's values, in NAMES_LANG.

export const LANGUAGES = /** @type {const} */ ([
  { code: 'ru', name: 'Русский' },
  { code: 'en', name: 'English' },
]);
/** @typedef {typeof LANGUAGES[number]['code']} Lang */

/** @type {Lang[]} the codes, in the list's order */
export const LANGS = LANGUAGES.map((l) => l.code);
/** @type {Lang} the page's language when the browser's is none of the list */
export const FALLBACK_LANG = 'en';
/** @type {Lang} the screen's words and the program's */
export const SCREEN_LANG = 'ru';
/** @type {Lang} names in Latin letters (keys, ids, zolt-sim's) and the page's messages about a link */
export const NAMES_LANG = 'en';

/**
 * A text of the module's in each language: `get(k)` gives it in the language
 * at place k of the list, the module's list being the same (teaching/languages.h).
 * @param {(place: number) => string} get @returns {Record<Lang, string>}
 */
export const inEachLang = (get) => /** @type {Record<Lang, string>} */ (Object.fromEntries(LANGS.map((l, k) => [l, get(k)])));

/** @param {string | null} s @returns {Lang | null} s when it is the code of one of the page's languages */
export const langOf = (s) => LANGS.find((l) => l === s) ?? null;

/**
 * The page's language: the one asked for, else the browser's if the page
 * has it, else FALLBACK_LANG.
 * @param {string | null} asked @param {string} browser navigator.language
 * @returns {Lang}
 */
export function chooseLang(asked, browser) {
  return langOf(asked) ?? LANGS.find((l) => new RegExp('^' + l + '\\b', 'i').test(browser)) ?? FALLBACK_LANG;
}

/** @returns {string} what a code that is none of the page's is: "neither ru nor en" */
export const notALang = () =>
  (LANGS.length === 2 ? 'neither ' + LANGS[0] + ' nor ' + LANGS[1] : 'none of ' + LANGS.join(', '));

/**
 * A text of the module's in a language: its field `F_code` (the worksheet's
 * text_ru, an explanation's why_en).
 * @template {string} F
 * @param {{ [K in `${F}_${Lang}`]: string }} record @param {F} field @param {Lang} lang
 * @returns {string}
 */
export const inLang = (record, field, lang) => record[/** @type {`${F}_${Lang}`} */ (field + '_' + lang)];
