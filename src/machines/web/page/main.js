// @ts-check
// The page's wiring: the setup form, the controls, the keys, the figures
// around the screen and window.zolt. The machine runs until it would wait
// beyond the moment the page's clock allows and then sleeps until the clock
// (or a key) wakes it.

import { Clock, MAX_SEEK_SECONDS, toClock } from './clock.js';
import { wireChallenge } from './challenge.js';
import { keyAtDraw, wireChoice } from './choice.js';
import { button, byId, download, el, input, put, select, showMessage } from './dom.js';
import { answerEmbedder } from './embed.js';
import { initExplain } from './explain.js';
import { MAX_TEXT_BYTES, fromCp866, looksUtf8, plainName, utf8ToCp866 } from './files.js';
import { wireKeys } from './keys.js';
import { faultList, openOwnText, parseParams, randomSeed, replayLink, seedError, wireLinkBox } from './link.js';
import { Machine } from './machine.js';
import { wireQuestions } from './questions.js';
import { Screen } from './screen.js';
import { Sound, tonesOf } from './sound.js';
import { initTexts, showMessage as showWords, words } from './texts.js';
import { Timeline } from './timeline.js';
import { quoted } from './values.js';

/** @typedef {import('./machine.js').RunSettings} RunSettings */

// The figures beside the screen follow twice a second, the timeline (a
// minute across its width) once a second: redrawing costs the page more than
// running the machine. Each frame the page renders has a cost of its own, so
// due figures wait a little for a frame the screen draws anyway.
const PANEL_MS = 500, PANEL_WAIT_MS = 300, TIMELINE_MS = 1000;

/** @param {string} url @returns {Promise<Uint8Array>} */
async function fetchBytes(url) {
  const r = await fetch(url);
  if (!r.ok) throw new Error(url + ': ' + r.status);
  return new Uint8Array(await r.arrayBuffer());
}

/**
 * The page once the machine, the glyphs and the samples are there.
 * @param {Machine} machine
 * @param {Uint8Array} glyphs
 * @param {Record<string, string>} samples name to file name
 * @param {Record<string, Uint8Array>} sampleBytes
 */
function page(machine, glyphs, samples, sampleBytes) {
  const canvas = byId('screen', HTMLCanvasElement);
  const speedMenu = select('speed'), slider = input('slider'), stats = el('stats');
  const speeds = Array.from(speedMenu.options, (o) => Number(o.value));
  /** @type {{ name: string, bytes: Uint8Array | null, utf8: boolean } | null} null: none chosen; bytes null: unreadable */
  let userFile = null;
  /** @type {Array<[number, number]>} keys of the URL, for the first start from the form */
  let pendingKeys = [];
  /** @type {number[]} draws of the URL, likewise */
  let pendingDraws = [];
  let panelsDrawn = -Infinity, timelineDrawn = -Infinity;
  /** @type {(more: boolean) => void} the screen's figures in words, told again (explain.js) */
  let speakSoon = () => {};
  /** @type {(shown: boolean) => void} the workers' causes while the run stands (explain.js) */
  let showWhy = () => {};

  /** @type {Clock} */
  const clock = new Clock(machine, {
    silence: () => sound.silence(),
    sound: () => sound.sync(),
    started: () => {
      sound.rewind();
      timeline.reset();
      stats.textContent = '';
      challenge.started();
    },
    advanced: () => sound.play(),
    settled: (later) => {
      screen.update();
      // Running, the panels wait for a frame the screen draws anyway, or for
      // a later wake-up of the machine: no timer task of their own.
      const since = performance.now() - panelsDrawn;
      if (!later || (screen.drawPending && since >= PANEL_MS) || since >= PANEL_MS + PANEL_WAIT_MS) drawPanels();
      quest.follow();
      challenge.follow();
    },
    status: showStatus,
    choice: () => { choice.show(); challenge.show(); },
    failed: () => {
      showStatus();
      showMessage('The run stopped: ' + clock.failure + '.');
    },
  });
  const shownPage = () => (clock.state === 'setup' ? new Uint8Array(machine.pageBytes) : machine.page());
  const screen = new Screen(canvas, glyphs, machine.palette, machine.pageBytes, shownPage,
    (shown) => machine.pageDiffers(shown));
  /** @type {Sound} */
  const sound = new Sound(machine, clock);
  const timeline = new Timeline(byId('timeline', HTMLCanvasElement), machine);
  timeline.paintLegend(el('legend'));
  const keys = wireKeys(machine, clock, { screen: canvas, panel: el('keys'), indicator: el('keys-to'),
    controls: el('controls') });
  screen.paintText(document.documentElement);
  const choice = wireChoice(machine, clock, shownPage, { panel: el('choice'), mode: input('scheduler'),
    modeLabel: el('scheduler-label') });
  const quest = wireQuestions(machine, clock, { panel: el('question'), mode: input('questions'),
    modeLabel: el('questions-label'), screen: canvas });
  const challenge = wireChallenge(machine, clock, { picker: select('challenge'), pickerLabel: el('challenge-label'),
    panel: el('challenge-panel'), seed: input('seed'), setScheduler: choice.setMode, hold: choice.hold,
    restart: () => begin(current(), []) });
  // A key at a waiting draw takes its moment, but not once the verdict is in: it would come before it.
  clock.keyAtDraw = (bytes) => !challenge.state()?.verdict && keyAtDraw(clock, bytes);
  /** @returns {{ list: number[] | null, scheduler: boolean, questions: boolean, challenge: string | null }} what a replay link carries */
  const drawsOfRun = () => ({ list: clock.drawsMade(), scheduler: input('scheduler').checked, questions: quest.on(),
    challenge: challenge.state()?.id ?? null });

  function drawPanels() {
    const at = performance.now();
    panelsDrawn = at;
    if (clock.state !== 'running' || at - timelineDrawn >= TIMELINE_MS - PANEL_MS / 2) {
      timelineDrawn = at;
      if (clock.state !== 'setup') timeline.draw(clock.time());
    }
    showStatus();
    speakSoon(clock.state === 'running' && clock.wake !== null);
  }

  function showStatus() {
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
    showWhy(state === 'paused' || state === 'ended');
    put(stats, 'hidden', state !== 'ended');
    if (state === 'ended' && !stats.textContent) put(stats, 'textContent', machine.stats());
  }

  function fitScreen() {
    const [w, h] = Screen.room(el('screen-box'), [el('side'), el('controls')]);
    if (!w) return;  // not shown: the setup form
    timeline.fit(screen.fit(input('aspect').checked, w, h));
    if (clock.state !== 'setup') timeline.draw(clock.time());
  }
  function setVolume() {
    sound.setVolume(input('mute').checked ? 0 : Number(input('volume').value) / 100);
  }
  /** @param {number | string} x */
  function setSpeed(x) {
    clock.setSpeed(x);
    if (speeds.includes(clock.speed)) speedMenu.value = String(clock.speed);
  }

  /**
   * @param {RunSettings} settings @param {Array<[number, number]>} scripted
   * @param {number[]} [draws] the scheduler's first draws
   */
  function begin(settings, scripted, draws = []) {
    if (clock.failure) { location.reload(); return; }
    const shown = !el('run').hidden;
    el('setup').hidden = true;
    el('run').hidden = false;
    el('seed-shown').textContent = settings.seed;
    input('seed').value = settings.seed;
    screen.forget();
    clock.furthest = 0;
    // A view just shown is fitted by the ResizeObserver once it has its
    // layout: asked for here, the layout would hold up the first picture.
    if (shown) fitScreen();
    quest.restart();
    clock.startRun(settings, 0, scripted, false, draws);
    // The screen at the top of the view, after the first picture: it is
    // fitted so that the controls under it are in view too.
    requestAnimationFrame(() => setTimeout(() => {
      canvas.focus({ preventScroll: true });
      el('screen-box').scrollIntoView({ block: 'start' });
    }, 0));
  }
  /** @returns {RunSettings} the settings of the run shown */
  const current = () => {
    if (!clock.run) throw new Error('no run');
    return clock.run;
  };

  function startFromForm() {
    const choice = select('sample').value, pos = select('pos').value;
    let settings;
    const seed = input('seed').value.trim() || randomSeed();
    if (choice === '') {
      if (!userFile) { showWords(words().chooseFile, []); return; }
      const bytes = userFile.bytes && input('convert').checked ? utf8ToCp866(userFile.bytes) : userFile.bytes;
      settings = { pos, name: userFile.name, bytes, sample: null, seed };
    } else {
      settings = { pos, name: samples[choice], bytes: sampleBytes[choice], sample: choice, seed };
    }
    if (seedError(seed)) {
      showWords('', [seedError(seed)]);
      return;
    }
    showMessage('');
    begin(settings, pendingKeys, pendingDraws);
    pendingKeys = [];
    pendingDraws = [];
  }

  function wire() {
    el('setup').addEventListener('submit', (e) => { e.preventDefault(); startFromForm(); });
    select('sample').addEventListener('change', () => {
      const own = select('sample').value === '';
      el('file-label').hidden = !own;
      el('convert-label').hidden = !own || !userFile || !userFile.utf8;
    });
    input('file').addEventListener('change', () => {
      const f = input('file').files?.[0];
      if (!f) return;
      const name = plainName(f.name);
      if (f.size > MAX_TEXT_BYTES) {
        userFile = null;
        showMessage(quoted(f.name) + ' is over ' + MAX_TEXT_BYTES + ' bytes, the most a text may have.');
        return;
      }
      f.arrayBuffer().then((buf) => {
        const bytes = new Uint8Array(buf);
        userFile = { name, bytes, utf8: looksUtf8(bytes) };
        input('convert').checked = userFile.utf8;
        el('convert-label').hidden = !userFile.utf8;
      }, () => {
        // Unreadable: the program is given a name it cannot open, as it would be.
        userFile = { name, bytes: null, utf8: false };
      });
    });
    canvas.addEventListener('pointerdown', () => canvas.focus());
    document.addEventListener('pointerdown', () => sound.start(), { capture: true });
    document.addEventListener('keydown', () => sound.start(), { capture: true });
    button('pause').addEventListener('click', () => clock.setPaused(clock.state === 'running'));
    speedMenu.addEventListener('change', () => setSpeed(speedMenu.value));
    slider.addEventListener('change', () => {
      try { clock.seek(slider.value); } catch (e) { showMessage(e instanceof Error ? e.message : String(e)); }
    });
    slider.addEventListener('input', () => { el('clock').textContent = words().seconds(Number(slider.value)); });
    button('restart').addEventListener('click', () => begin(current(), []));
    button('reseed').addEventListener('click', () => begin({ ...current(), seed: randomSeed() }, []));
    button('again').addEventListener('click', () => {
      clock.leave();
      el('run').hidden = true;
      el('setup').hidden = false;
      input('seed').value = randomSeed();
    });
    input('aspect').addEventListener('change', fitScreen);
    window.addEventListener('resize', fitScreen);
    new ResizeObserver(fitScreen).observe(el('screen-box'));
    input('volume').addEventListener('input', setVolume);
    input('mute').addEventListener('change', setVolume);
    setVolume();
    button('step').addEventListener('click', () => clock.step());
    /** @param {string} ext */
    const name = (ext) => 'zolt-' + current().seed + ext;
    button('trace').addEventListener('click', () =>
      download(name('.json'), new Blob([machine.trace()], { type: 'application/json' })));
    button('png').addEventListener('click', () => screen.png((b) => { if (b) download(name('.png'), b); }));
    wireLinkBox(() => ({ run: current(), keys: clock.keys, draws: drawsOfRun() }));
  }

  window.zolt = {
    page: shownPage,
    time: () => clock.time(),
    state: () => clock.state,
    exitCode: () => clock.exitCode,
    seed: () => (clock.run ? clock.run.seed : null),
    tones: (from) => tonesOf(machine, clock, from),
    pause: () => clock.setPaused(true),
    resume: () => { if (!quest.holds()) clock.setPaused(false); },
    seek: (t) => clock.seek(t),
    setSpeed,
    step: () => { if (!quest.holds()) clock.step(); },
    stats: () => (clock.state === 'ended' ? machine.stats() : ''),
    explain: () => (clock.run ? machine.explain() : []),
    trace: () => (clock.run ? machine.trace() : ''),
    replayLink: () => (clock.run ? replayLink(clock.run, clock.keys, location, drawsOfRun()) : null),
    pendingChoice: () => choice.pending(),
    choose: (i) => choice.choose(i),
    questions: () => quest.questions(),
    pendingQuestion: () => quest.pending(),
    answer: (text) => quest.answer(text),
    grades: () => quest.grades(),
    challenge: () => challenge.state(),
    solution: () => challenge.solution(),
    checkpoints: () => ({ seconds: clock.checkpoints.list.map((c) => clock.toSeconds(c.clock)),
      bytes: clock.checkpoints.bytes, from: clock.toSeconds(clock.startedFrom) }),
    ready: false,
  };

  const sel = select('sample');
  for (const name of Object.keys(samples)) sel.add(new Option(name, name));
  sel.add(new Option('a file from this computer…', ''));
  wire();

  const { p, errors } = parseParams(location.search, samples, machine, location.hash);
  initTexts(p.lang, showStatus);
  choice.setMode(p.scheduler);
  quest.setMode(p.questions);
  const played = challenge.fromLink(location.search);
  if (played.error) errors.push(played.error);
  // A timer tick is 65536 clocks: the PC's timer left at its slowest rate.
  ({ speakSoon, showWhy } = initExplain({ canvas, page: shownPage, running: () => clock.state !== 'setup',
    why: () => machine.explain(), timeline: byId('timeline', HTMLCanvasElement), whyPanel: el('why'),
    headerRow: () => (clock.run && /^[bB]$/.test(clock.run.pos) ? 25 : 1),
    facts: { capacity: machine.bufferCapacity, workers: machine.workerNames, buffers: machine.bufferNames,
      ticks: (machine.hz / 65536).toFixed(1) } }));
  select('pos').value = p.pos.toLowerCase();
  sel.value = p.sample;
  input('seed').value = p.seed || randomSeed();
  challenge.play(played.index);  // its fixed seed over the link's
  if (speeds.includes(p.speed)) speedMenu.value = String(p.speed);
  clock.speed = p.speed;
  window.zolt.ready = true;
  if (errors.length) {
    showWords(words().cannotStart, faultList(errors).split('\n'));
    el('setup').hidden = false;
    return;
  }
  if (p.until !== null) clock.untilClock = toClock(p.until, machine.hz);
  const own = p.own;
  if (own) {
    openOwnText(own, (bytes) => begin({ pos: p.pos, name: own.name, bytes, sample: null, seed: input('seed').value },
      p.keys, p.draws));
    return;
  }
  if (p.autostart) {
    begin({ pos: p.pos, name: samples[p.sample], bytes: sampleBytes[p.sample], sample: p.sample,
      seed: input('seed').value }, p.keys, p.draws);
  } else {
    pendingKeys = p.keys;
    pendingDraws = p.draws;
    el('setup').hidden = false;
  }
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

answerEmbedder();

main().catch((e) => { showMessage('zolt could not load: ' + e.message); console.error(e); });
