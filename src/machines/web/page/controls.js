// @ts-check
// The controls under the screen: pause, step, speed, the time slider, restart,
// a new seed, run again, the screen's aspect, the volume, the downloads and
// the replay link.

import { button, download, el, input, select, showMessage } from './dom.js';
import { fitScreen } from './figures.js';
import { randomSeed } from './link.js';
import { wireLinkBox } from './replay.js';
import { words } from './texts.js';

/** @typedef {import('./page.js').Parts} Parts */

/** @param {number} speed shown in the menu, when it is one of the menu's */
export function showSpeed(speed) {
  const menu = select('speed');
  if (Array.from(menu.options, (o) => Number(o.value)).includes(speed)) menu.value = String(speed);
}

/** @param {Parts} parts @param {number | string} x the clock's speed from now on */
export function setSpeed({ clock }, x) {
  clock.setSpeed(x);
  showSpeed(clock.speed);
}

/** @param {Parts} parts */
function setVolume({ sound }) {
  sound.setVolume(input('mute').checked ? 0 : Number(input('volume').value) / 100);
}

/** @param {Parts} parts the controls of time: pause, speed, the slider, step */
function wireTime(parts) {
  const { clock } = parts, speedMenu = select('speed'), slider = input('slider');
  button('pause').addEventListener('click', () => clock.setPaused(clock.state === 'running'));
  speedMenu.addEventListener('change', () => setSpeed(parts, speedMenu.value));
  slider.addEventListener('change', () => {
    try { clock.seek(parts.quest.seekTo(slider.value)); } catch (e) { showMessage(e instanceof Error ? e.message : String(e)); }
  });
  slider.addEventListener('input', () => { el('clock').textContent = words().seconds(Number(slider.value)); });
  button('step').addEventListener('click', () => clock.step());
}

/** @param {Parts} parts the controls' events */
export function wireControls(parts) {
  const { canvas, clock, sound, machine, screen, current } = parts;
  canvas.addEventListener('pointerdown', () => canvas.focus());
  document.addEventListener('pointerdown', () => sound.start(), { capture: true });
  document.addEventListener('keydown', () => sound.start(), { capture: true });
  wireTime(parts);
  button('restart').addEventListener('click', () => parts.begin(current(), []));
  button('reseed').addEventListener('click', () => parts.begin({ ...current(), seed: randomSeed() }, []));
  button('again').addEventListener('click', () => {
    clock.leave();
    el('run').hidden = true;
    el('setup').hidden = false;
    input('seed').value = randomSeed();
  });
  const fit = () => fitScreen(parts);
  input('aspect').addEventListener('change', fit);
  window.addEventListener('resize', fit);
  new ResizeObserver(fit).observe(el('screen-box'));
  input('volume').addEventListener('input', () => setVolume(parts));
  input('mute').addEventListener('change', () => setVolume(parts));
  setVolume(parts);
  /** @param {string} ext */
  const name = (ext) => 'zolt-' + current().seed + ext;
  button('trace').addEventListener('click', () =>
    download(name('.json'), new Blob([machine.trace()], { type: 'application/json' })));
  button('png').addEventListener('click', () => screen.png((b) => { if (b) download(name('.png'), b); }));
  wireLinkBox(() => ({ run: current(), keys: clock.keys, draws: parts.played() }));
}
