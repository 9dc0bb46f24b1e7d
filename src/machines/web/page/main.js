// @ts-check
// The page's start: the machine, the glyphs and the samples fetched, then
// the page (page.js); the language switch and the answers to an embedding
// page from the first moment.

import { showMessage } from './dom.js';
import { answerEmbedder } from './embed.js';
import { Machine } from './machine.js';
import { page } from './page.js';
import { paintLangSwitch } from './texts.js';

/** @param {string} url @returns {Promise<Uint8Array>} */
async function fetchBytes(url) {
  const r = await fetch(url);
  if (!r.ok) throw new Error(url + ': ' + r.status);
  return new Uint8Array(await r.arrayBuffer());
}

async function main() {
  const [samples, glyphs, machine] = await Promise.all([
    fetch('samples.json').then((r) => r.json()),
    fetchBytes('glyphs.bin'),
    Machine.load(),
  ]);
  // Every sample is fetched now, so that the page needs nothing more once loaded.
  /** @type {Record<string, Uint8Array>} */
  const sampleBytes = {};
  for (const name of Object.keys(samples)) sampleBytes[name] = await fetchBytes('samples/' + samples[name]);
  page(machine, glyphs, samples, sampleBytes);
  // Once loaded, the site is kept for visits without the server (sw.js).
  if ('serviceWorker' in navigator) navigator.serviceWorker.register('sw.js').catch((e) => console.warn(e));
}

paintLangSwitch();
answerEmbedder();

main().catch((e) => { showMessage('zolt could not load: ' + e.message); console.error(e); });
