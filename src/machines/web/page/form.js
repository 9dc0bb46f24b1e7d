// @ts-check
// The setup form: the header's place, the text (a sample, or a file of one's
// own, converted from UTF-8 if asked), the seed, and the start of a run from it.

import { el, input, select, showMessage } from './dom.js';
import { MAX_TEXT_BYTES, looksUtf8, plainName, utf8ToCp866 } from './files.js';
import { randomSeed, seedError } from './link.js';
import { showMessage as showWords, words } from './texts.js';
import { quoted } from './values.js';

/** @typedef {import('./page.js').Parts} Parts */
/**
 * The form's state.
 * @typedef {object} Form
 * @property {Parts} parts
 * @property {Record<string, string>} samples name to file name
 * @property {Record<string, Uint8Array>} sampleBytes
 * @property {{ name: string, bytes: Uint8Array | null, utf8: boolean } | null} userFile null: none chosen;
 *   bytes null: unreadable
 * @property {Array<[number, number]>} pendingKeys keys of the URL, for the first start from the form
 * @property {number[]} pendingDraws draws of the URL, likewise
 * @property {import('./machine_variant.js').Variant} variant the URL's variant, for every start from the form
 */

/** @param {Form} f starts the run the form sets up */
function startFromForm(f) {
  const choice = select('sample').value, pos = select('pos').value, { userFile } = f;
  let settings;
  const seed = input('seed').value.trim() || randomSeed();
  if (choice === '') {
    if (!userFile) { showWords(words().chooseFile, []); return; }
    const bytes = userFile.bytes && input('convert').checked ? utf8ToCp866(userFile.bytes) : userFile.bytes;
    settings = { pos, name: userFile.name, bytes, sample: null, seed, variant: f.variant };
  } else {
    settings = { pos, name: f.samples[choice], bytes: f.sampleBytes[choice], sample: choice, seed, variant: f.variant };
  }
  if (seedError(seed)) {
    showWords('', [seedError(seed)]);
    return;
  }
  showMessage('');
  f.parts.begin(settings, f.pendingKeys, f.pendingDraws);
  f.pendingKeys = [];
  f.pendingDraws = [];
}

/** @param {Form} f takes the file chosen, if a text may have its size */
function chooseFile(f) {
  const file = input('file').files?.[0];
  if (!file) return;
  const name = plainName(file.name);
  if (file.size > MAX_TEXT_BYTES) {
    f.userFile = null;
    showMessage(quoted(file.name) + ' is over ' + MAX_TEXT_BYTES + ' bytes, the most a text may have.');
    return;
  }
  file.arrayBuffer().then((buf) => {
    const bytes = new Uint8Array(buf);
    const chosen = { name, bytes, utf8: looksUtf8(bytes) };
    f.userFile = chosen;
    input('convert').checked = chosen.utf8;
    el('convert-label').hidden = !chosen.utf8;
  }, () => {
    // Unreadable: the program is given a name it cannot open, as it would be.
    f.userFile = { name, bytes: null, utf8: false };
  });
}

/**
 * The form's list of texts and its events.
 * @param {Parts} parts
 * @param {Record<string, string>} samples
 * @param {Record<string, Uint8Array>} sampleBytes
 * @returns {Form}
 */
export function wireForm(parts, samples, sampleBytes) {
  /** @type {Form} */
  const f = { parts, samples, sampleBytes, userFile: null, pendingKeys: [], pendingDraws: [], variant: {} };
  const sel = select('sample');
  for (const name of Object.keys(samples)) sel.add(new Option(name, name));
  sel.add(new Option('a file from this computer…', ''));
  el('setup').addEventListener('submit', (e) => { e.preventDefault(); startFromForm(f); });
  sel.addEventListener('change', () => {
    const own = sel.value === '';
    el('file-label').hidden = !own;
    el('convert-label').hidden = !own || !f.userFile || !f.userFile.utf8;
  });
  input('file').addEventListener('change', () => chooseFile(f));
  return f;
}
