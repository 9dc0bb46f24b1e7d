// @ts-check
// The page's own words, a table for each language of languages.js
// (words_ru.js, words_en.js) and what they are made of (words_shared.js).
// texts.js puts them on the page.
import { en } from './words_en.js';
import { ruWords } from './words_ru.js';

export { STATE_WORDS, threadLabels } from './words_shared.js';
/** @typedef {import('./words_shared.js').Lang} Lang */
/** @typedef {import('./words_shared.js').Rich} Rich */
/** @typedef {import('./words_shared.js').Region} Region */
/** @typedef {import('./words_shared.js').Facts} Facts */

/** @type {Record<Lang, typeof en>} */
export const WORDS = { ru: ruWords, en };
