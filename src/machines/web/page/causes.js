// @ts-check
// Why each worker is where it is, in the page's language: a worker's cause,
// and the panel of the four causes while the run stands.

import { make } from './dom.js';
import { SCREEN_LANG, inLang } from './languages.js';
import { pageLang, words } from './texts.js';

/** @typedef {import('./machine.js').WorkerWhy} WorkerWhy */
/** @typedef {import('./explain.js').ExplainDeps} ExplainDeps */

/**
 * A worker's cause in the page's language.
 * @param {WorkerWhy[]} all @param {number} worker
 * @returns {string}
 */
export const causeOf = (all, worker) => {
  const w = all[worker];
  return w ? inLang(w, 'why', pageLang()) : '';
};

/**
 * Writes a cause into `e`: the screen's own words in it, quoted «so», are
 * Russian on a page of another language too.
 * @param {HTMLElement} e @param {string} cause
 */
export function putCause(e, cause) {
  e.replaceChildren(...cause.split(/(«[^»]*»)/).map((part, i) => {
    if (i % 2 === 0 || pageLang() === SCREEN_LANG) return part;
    const span = make('span');
    span.lang = SCREEN_LANG;
    span.textContent = part;
    return span;
  }));
}

/**
 * While the run stands, the four workers' causes under their names.
 * @param {ExplainDeps} d
 * @param {boolean} shown
 */
export function showWhy(d, shown) {
  const panel = d.whyPanel;
  const all = shown && d.running() ? d.why() : [];
  panel.hidden = all.length === 0;
  if (panel.hidden) return;
  const text = all.map((_, i) => causeOf(all, i)).join('\n');
  if (panel.dataset.text === text) return;
  panel.dataset.text = text;
  const h = make('h2');
  h.id = 'why-title';
  h.textContent = words().whyTitle;
  const dl = make('dl');
  all.forEach((_, i) => {
    const dt = make('dt'), dd = make('dd');
    dt.textContent = d.facts.workers[i];
    dt.lang = SCREEN_LANG;
    putCause(dd, causeOf(all, i));
    dl.append(dt, dd);
  });
  panel.replaceChildren(h, dl);
}

/** @param {ExplainDeps} d the panel in the new language, if it is shown */
export function retellWhy(d) {
  if (d.whyPanel.hidden) return;
  d.whyPanel.dataset.text = '';
  showWhy(d, true);
}
