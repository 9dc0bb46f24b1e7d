// @ts-check
// The link that replays a run (its settings, keys, draws, mode, challenge, a
// teacher's files, the student's name and the page's language), and the box under the controls that shows it.

import { button, el, input, showMessage } from './dom.js';
import { encodeScan } from './link_bytes.js';
import { madeTextPart, textPart } from './own_text.js';
import { student } from './student.js';
import { onLangChange, pageLang, words } from './texts.js';

/**
 * What a replay link carries beside the run's settings and keys.
 * @typedef {object} Played
 * @property {number[] | null} list the scheduler's draws so far, where the user or a list chose them
 * @property {boolean} scheduler scheduler mode
 * @property {boolean} [questions] question mode
 * @property {string | null} [challenge] the challenge played
 * @property {string[]} [files] what the fragment says of a teacher's files (teacher.js)
 * @property {{ seconds: number, changes: import('./changes.js').Changes } | null} [fork] the pair compared, if one
 */

/**
 * The link that starts the same run again with the same scan-code bytes;
 * null while what it says of its own text is being made.
 * @param {import('./machine.js').RunSettings} run
 * @param {Array<[number, number]>} keys [clock, byte]
 * @param {Location} here
 * @param {Played} [draws]
 * @returns {string | null}
 */
export function replayLink(run, keys, here, draws = { list: null, scheduler: false }) {
  let fragment = '';
  if (!run.sample) {
    fragment = '#' + new URLSearchParams({ name: run.name }).toString();
    if (run.bytes) {
      const part = madeTextPart(run.bytes);
      if (part === undefined) {
        textPart(run.bytes).catch(() => {});
        return null;
      }
      fragment += '&' + part;
    }
  }
  // A teacher's challenge or set travels with the link.
  const files = (draws.files ?? []).join('&');
  if (files) fragment += (fragment ? '&' : '#') + files;
  const q = new URLSearchParams();
  q.set('pos', run.pos);
  if (run.sample) q.set('sample', run.sample);
  q.set('seed', String(run.seed));
  for (const [name, value] of Object.entries(run.variant ?? {})) q.set(name, value);
  if (keys.length) q.set('scan', encodeScan(keys));
  if (draws.list) q.set('draws', draws.list.join(','));
  if (draws.scheduler) q.set('mode', 'scheduler');
  else if (draws.questions) q.set('mode', 'questions');
  if (draws.challenge) q.set('challenge', draws.challenge);
  if (draws.fork) {
    q.set('fork', draws.fork.seconds.toFixed(9).replace(/\.?0+$/, ''));
    q.set('versus', JSON.stringify(draws.fork.changes));
  }
  const name = student();
  if (name !== null) q.set('student', name);
  q.set('autostart', '1');
  // The page's language goes with the link: a teacher's link opens in it.
  q.set('lang', pageLang());
  return here.origin + here.pathname + '?' + q.toString() + fragment;
}

/**
 * The link box under the controls: the link, read-only, and its copy button.
 * @param {() => { run: import('./machine.js').RunSettings, keys: Array<[number, number]>, draws: Played }} now
 *   the run shown
 */
export function wireLinkBox(now) {
  const box = el('link-box'), field = input('link-text'), copy = button('link-copy'), copied = el('link-copied');
  // The box's words follow the page's language, also when it is switched.
  const label = () => {
    copy.textContent = words().copy;
    if (copied.textContent) copied.textContent = words().copied;
  };
  label();
  onLangChange(label);
  button('link').addEventListener('click', async () => {
    const { run, keys, draws } = now();
    copied.textContent = '';
    try {
      if (!run.sample && run.bytes) await textPart(run.bytes);
    } catch (e) {
      showMessage('No link: ' + (e instanceof Error ? e.message : String(e)));
      return;
    }
    field.value = replayLink(run, keys, location, draws) || '';
    box.hidden = false;
    field.select();
  });
  copy.addEventListener('click', async () => {
    copied.textContent = '';
    try {
      await navigator.clipboard.writeText(field.value);
    } catch (e) {
      // No clipboard for the page: the link stays selected for a copy by hand.
      field.select();
      return;
    }
    copied.textContent = words().copied;
  });
}
