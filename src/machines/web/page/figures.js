// @ts-check
// The figures around the screen: the time, the pause and step buttons, the
// slider, a run's end (its status, standard output and statistics), the keys'
// indicator, the challenge and the workers' causes; the timeline; how often
// they are drawn; and the screen fitted to the room the page has.

import { MAX_SEEK_SECONDS } from './clock.js';
import { button, el, input, put } from './dom.js';
import { fromCp866 } from './files.js';
import { Screen } from './screen.js';
import { words } from './texts.js';

/** @typedef {import('./page.js').Parts} Parts */

// The figures beside the screen follow twice a second, the timeline (a
// minute across its width) once a second: redrawing costs the page more than
// running the machine. Each frame the page renders has a cost of its own, so
// due figures wait a little for a frame the screen draws anyway.
const PANEL_MS = 500, PANEL_WAIT_MS = 300, TIMELINE_MS = 1000;

/**
 * The figures' state.
 * @typedef {object} Figures
 * @property {Parts} parts
 * @property {HTMLInputElement} slider
 * @property {HTMLElement} stats
 * @property {number} panelsDrawn when they were last drawn (performance.now())
 * @property {number} timelineDrawn
 * @property {(more: boolean) => void} speakSoon the screen's figures in words, told again (explain.js)
 * @property {(shown: boolean) => void} showWhy the workers' causes while the run stands (explain.js)
 * @property {(timeline: boolean) => void} drawn the panels were drawn, the timeline with them or not: a
 *   compare's own figures change in the same frame (compare_view.js)
 */

/** @param {Parts} parts @returns {Figures} */
export const figuresOf = (parts) => ({ parts, slider: input('slider'), stats: el('stats'), panelsDrawn: -Infinity,
  timelineDrawn: -Infinity, speakSoon: () => {}, showWhy: () => {}, drawn: () => {} });

/** @param {Figures} f a run starts: its statistics come at its end */
export function runStarted(f) {
  f.stats.textContent = '';
}

/** @param {Figures} f the figures as the run stands */
export function showStatus(f) {
  const { clock, machine, quest, keys, challenge } = f.parts, { slider, stats } = f;
  const { state } = clock, t = clock.time(), pause = button('pause');
  put(el('clock'), 'textContent', words().seconds(t));
  put(pause, 'textContent', state === 'paused' ? words().resume : words().pause);
  // A question that waits holds the run until it is answered.
  put(pause, 'disabled', state === 'ended' || quest.holds());
  put(button('step'), 'disabled', state !== 'paused' || quest.holds());
  put(slider, 'max', String(Math.min(Math.max(MAX_SEEK_SECONDS, clock.furthest), Math.max(60, Math.ceil(clock.furthest * 1.25)))));
  if (document.activeElement !== slider) put(slider, 'value', String(Math.round(t * 10) / 10));
  put(el('ended'), 'hidden', state !== 'ended');
  if (clock.failure) {
    put(el('exit-status'), 'textContent', clock.failure);
    return;  // the module is not asked again
  }
  if (state === 'ended') put(el('exit-status'), 'textContent', words().exitStatus(clock.exitCode));
  keys.show();
  challenge.show();
  put(el('stdout'), 'hidden', clock.stdoutBytes.length === 0);
  if (clock.stdoutBytes.length) put(el('stdout'), 'textContent', fromCp866(clock.stdoutBytes));
  f.showWhy(state === 'paused' || state === 'ended');
  put(stats, 'hidden', state !== 'ended');
  if (state === 'ended' && !stats.textContent) put(stats, 'textContent', machine.stats());
}

/** @param {Figures} f the figures, and the timeline when due */
function drawPanels(f) {
  const { clock, timeline } = f.parts, at = performance.now();
  f.panelsDrawn = at;
  const drawTimeline = clock.state !== 'running' || at - f.timelineDrawn >= TIMELINE_MS - PANEL_MS / 2;
  if (drawTimeline) {
    f.timelineDrawn = at;
    if (clock.state !== 'setup') timeline.draw(clock.time());
  }
  showStatus(f);
  f.drawn(drawTimeline);
  f.speakSoon(clock.state === 'running' && clock.wake !== null);
}

/**
 * After the machine has run on. Running, the panels wait for a frame the
 * screen draws anyway, or for a later wake-up of the machine: no timer task
 * of their own.
 * @param {Figures} f @param {boolean} later the run goes on, so the panels may wait
 */
export function settled(f, later) {
  const since = performance.now() - f.panelsDrawn;
  if (!later || (f.parts.screen.drawPending && since >= PANEL_MS) || since >= PANEL_MS + PANEL_WAIT_MS) drawPanels(f);
}

/** @param {Parts} parts the screen and the timeline as large as the room allows */
export function fitScreen({ timeline, clock, fitScreens }) {
  const [w, h] = Screen.room(el('screen-box'), [el('side'), el('controls')]);
  if (!w) return;  // not shown: the setup form
  timeline.fit(fitScreens(input('aspect').checked, w, h));
  if (clock.state !== 'setup') timeline.draw(clock.time());
}
