// @ts-check
// The page in another site's frame: it answers the embedding page's
// messages (doc/browser.md). Any origin may drive it; a message is
// only ever data, checked field by field, and each answer goes back to the
// window that asked, for its origin alone.

import { MAX_SEEK_SECONDS } from './clock.js';
import { fromBase64url } from './link_bytes.js';
import { unpackText } from './own_text.js';

// A replay link is a query of a few keys a second; longer is not one.
const MAX_LINK = 65536;

/**
 * What every answer carries: the page as window.zolt reports it ('loading'
 * before the page is up), and `error` when the message was refused.
 * @param {string} kind
 * @returns {{ zolt: string, time: number, state: string, exitCode: number | null }}
 */
function status(kind) {
  const z = window.zolt;
  if (!z || !z.ready) return { zolt: kind, time: 0, state: 'loading', exitCode: null };
  return { zolt: kind, time: z.time(), state: z.state(), exitCode: z.exitCode() };
}

/** @returns {ZoltApi} the page's interface, once it is up */
function api() {
  const z = window.zolt;
  if (!z || !z.ready) throw new Error('the page is loading');
  return z;
}

/**
 * Goes to the run of a replay link: its query and fragment on this page,
 * once its own text, if it carries one, is known to unpack.
 * @param {unknown} link
 */
async function load(link) {
  if (typeof link !== 'string' || link.length > MAX_LINK) throw new TypeError('link must be a string of at most ' + MAX_LINK + ' characters');
  const u = new URL(link, location.href);  // throws on a malformed link
  const text = new URLSearchParams(u.hash.slice(1)).get('text'), packed = text === null ? null : fromBase64url(text);
  if (packed) await unpackText(packed);
  const to = location.pathname + u.search + u.hash;
  const reloads = u.search !== location.search;
  location.replace(to);
  // Only the fragment changed: the page reads its parameters on loading.
  if (!reloads) location.reload();
}

/**
 * @param {Record<string, unknown>} m
 * @returns {string | Promise<string>} an error, '' when done
 */
function act(m) {
  switch (m.zolt) {
    case 'state':
      return '';
    case 'pause':
      api().pause();
      return '';
    case 'resume':
      api().resume();
      return '';
    case 'seek': {
      const { t } = m;
      if (typeof t !== 'number') return 't must be a number of seconds from 0 to ' + MAX_SEEK_SECONDS;
      api().seek(t);  // the clock's bound, and its message
      return '';
    }
    case 'load':
      return load(m.link).then(() => '');
    default:
      return 'no such message';
  }
}

/** @param {MessageEvent} e */
async function onMessage(e) {
  const m = e.data;
  if (typeof m !== 'object' || m === null || typeof m.zolt !== 'string') return;  // not for us
  const source = e.source;
  // Windows only, and those whose origin can be named.
  if (!source || source instanceof MessagePort || (typeof ServiceWorker !== 'undefined' && source instanceof ServiceWorker)
      || !/^https?:\/\//.test(e.origin)) return;
  let error;
  try {
    error = await act(m);
  } catch (err) {
    error = err instanceof Error ? err.message : String(err);
  }
  const answer = error ? { ...status(m.zolt), error } : status(m.zolt);
  if (m.zolt === 'load' && !error) answer.state = 'loading';
  /** @type {Window} */ (source).postMessage(answer, e.origin);
}

/** Answers messages from now on, before the page is up too. */
export function answerEmbedder() {
  window.addEventListener('message', onMessage);
}
