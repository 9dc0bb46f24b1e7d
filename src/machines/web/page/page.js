// @ts-check
// The page's parts, made and joined once the machine, the glyphs and the
// samples are there, and the start the link asks for. The machine runs until
// it would wait beyond the moment the page's clock allows and then sleeps
// until the clock (or a key) wakes it.

import { publishApi } from './api.js';
import { wireChallenge } from './challenge.js';
import { keyAtDraw, wireChoice } from './choice.js';
import { Clock } from './clock.js';
import { wirePair } from './compare_view.js';
import { showSpeed, wireControls } from './controls.js';
import { byId, el, input, select, showMessage } from './dom.js';
import { initExplain } from './explain.js';
import { figuresOf, fitScreen, runStarted, settled, showStatus } from './figures.js';
import { wireForm } from './form.js';
import { wireKeys } from './keys.js';
import { connectLms, followLms, lmsStudent } from './lms.js';
import { faultList, parseParams, randomSeed } from './link.js';
import { openOwnText } from './own_text.js';
import { toClock } from './pace.js';
import { wireQuestions } from './questions.js';
import { wireTeacher } from './teacher.js';
import { Screen } from './screen.js';
import { Sound } from './sound.js';
import { studentSeed } from './machine_teaching.js';
import { linkFacts, variantText } from './machine_variant.js';
import { setLinkStudent } from './student.js';
import { wireStudentForm } from './student_form.js';
import { initTexts, showMessage as showWords, words } from './texts.js';
import { Timeline } from './timeline.js';

/** @typedef {import('./machine.js').Machine} Machine */
/** @typedef {import('./machine.js').RunSettings} RunSettings */
/** @typedef {import('./figures.js').Figures} Figures */
/** @typedef {import('./form.js').Form} Form */
/**
 * The page's parts, made once.
 * @typedef {object} Parts
 * @property {Machine} machine
 * @property {Clock} clock
 * @property {HTMLCanvasElement} canvas the screen's
 * @property {() => Uint8Array} shownPage the page the screen shows
 * @property {Screen} screen
 * @property {Sound} sound
 * @property {Timeline} timeline
 * @property {ReturnType<typeof wireKeys>} keys
 * @property {ReturnType<typeof wireChoice>} choice
 * @property {ReturnType<typeof wireQuestions>} quest
 * @property {ReturnType<typeof wireChallenge>} challenge
 * @property {import('./teacher.js').TeacherFiles} teacher a teacher's files
 * @property {(settings: RunSettings, scripted: Array<[number, number]>, draws?: number[]) => void} begin
 *   a run started and shown; draws: the scheduler's first draws
 * @property {() => RunSettings} current the settings of the run shown
 * @property {() => import('./replay.js').Played} played what a replay link carries of the run's draws and modes
 * @property {(aspect: boolean, w: number, h: number) => number} fitScreens the screen, or the pair's two, fitted
 *   to the room; the width the timelines take
 * @property {() => import('./pair.js').Pair} pair the comparison with a fork of the run
 * @property {import('./lms.js').Lms | null} lms the LMS that launched the page, null outside one
 */

/**
 * @param {Parts} parts @param {RunSettings} settings @param {Array<[number, number]>} scripted
 * @param {number[]} draws
 */
function begin(parts, settings, scripted, draws) {
  const { clock, screen, quest, canvas } = parts;
  if (clock.failure) { location.reload(); return; }
  const shown = !el('run').hidden;
  el('setup').hidden = true;
  el('run').hidden = false;
  el('seed-shown').textContent = settings.seed;
  input('seed').value = settings.seed;
  screen.forget();
  parts.pair().close();
  clock.furthest = 0;
  // A view just shown is fitted by the ResizeObserver once it has its
  // layout: asked for here, the layout would hold up the first picture.
  if (shown) fitScreen(parts);
  quest.restart();
  clock.startRun(settings, 0, scripted, false, draws);
  // Once started: a challenge's own constants are the run's.
  const variant = variantText(parts.machine);
  el('variant').hidden = !variant;
  el('variant-shown').textContent = variant;
  // The screen at the top of the view, after the first picture: it is
  // fitted so that the controls under it are in view too.
  requestAnimationFrame(() => setTimeout(() => {
    canvas.focus({ preventScroll: true });
    el('screen-box').scrollIntoView({ block: 'start' });
  }, 0));
}

/**
 * The start the link asks for: its settings in the form, and a run started
 * at once if it says so (or waits for its own text); or the faults it has.
 * @param {Parts} parts @param {Figures} figures @param {Form} form
 * @param {{ errors: string[], challenge: number }} files what the fragment's teacher's files gave
 */
function startFromLink(parts, figures, form, files) {
  const { machine, clock, choice, quest, challenge, teacher, canvas } = parts, { samples, sampleBytes } = form;
  const { p, errors } = parseParams(location.search, samples, linkFacts(machine), location.hash);
  form.variant = p.variant;
  initTexts(p.lang, () => showStatus(figures));
  choice.setMode(p.scheduler);
  quest.setMode(p.questions || quest.on());
  const played = challenge.fromLink(location.search);
  if (played.error) errors.push(played.error);
  errors.push(...files.errors);
  // A teacher's challenge in the fragment is played unless the link names another.
  if (played.index < 0 && !played.error) played.index = files.challenge;
  // The figures call the explanations' speakSoon and showWhy from now on.
  Object.assign(figures, initExplain({ canvas, page: parts.shownPage,
    running: () => clock.state !== 'setup', why: () => machine.explain(),
    timeline: byId('timeline', HTMLCanvasElement), whyPanel: el('why'),
    headerRow: () => (clock.run && /^[bB]$/.test(clock.run.pos) ? 25 : 1),
    // A timer tick is 65536 clocks: the PC's timer left at its slowest rate.
    facts: { capacity: machine.bufferCapacity, workers: machine.workerNames, buffers: machine.bufferNames,
      ticks: (machine.hz / 65536).toFixed(1) } }));
  select('pos').value = p.pos.toLowerCase();
  select('sample').value = p.sample;
  // Inside an LMS the learner is the student, over a link's.
  const learner = parts.lms && lmsStudent(parts.lms);
  if (learner) p.student = learner;
  setLinkStudent(p.student);
  wireStudentForm();
  // A student's questions are their own: not the way to another's answers by the same seed.
  input('seed').value = p.questions && p.student !== null ? studentSeed(machine, '', p.student) : p.seed || randomSeed();
  challenge.play(played.index);  // its fixed seed over the link's
  teacher.applySeed();  // and a teacher's set's
  showSpeed(p.speed);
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
    openOwnText(own, (bytes) => parts.begin({ pos: p.pos, name: own.name, bytes, sample: null,
      seed: input('seed').value, variant: p.variant }, p.keys, p.draws));
    return;
  }
  // A per-student challenge waits for the name at the form's start.
  if (p.autostart && !challenge.needsName() && !teacher.needsName()) {
    parts.begin({ pos: p.pos, name: samples[p.sample], bytes: sampleBytes[p.sample], sample: p.sample,
      seed: input('seed').value, variant: p.variant }, p.keys, p.draws);
    if (p.fork) forkFromLink(parts, p.fork);
  } else {
    form.pendingKeys = p.keys;
    form.pendingDraws = p.draws;
    el('setup').hidden = false;
  }
}

/**
 * The pair a link asks for: B forked at its moment with its changes, both
 * running on from there.
 * @param {Parts} parts @param {{ seconds: number, changes: object }} fork
 */
function forkFromLink(parts, fork) {
  const { clock } = parts;
  clock.setPaused(true);
  clock.seek(fork.seconds);
  parts.pair().fork(fork.changes).then(() => clock.setPaused(false),
    (e) => showMessage(e instanceof Error ? e.message : String(e)));
}

/**
 * The page once the machine, the glyphs and the samples are there.
 * @param {Machine} machine
 * @param {Uint8Array} glyphs
 * @param {Record<string, string>} samples name to file name
 * @param {Record<string, Uint8Array>} sampleBytes
 */
export function page(machine, glyphs, samples, sampleBytes) {
  const canvas = byId('screen', HTMLCanvasElement);
  /** @type {Clock} */
  const clock = new Clock(machine, {
    silence: () => sound.silence(),
    sound: () => sound.sync(),
    started: () => {
      sound.rewind();
      timeline.reset();
      runStarted(figures);
      challenge.started();
    },
    advanced: () => sound.play(),
    settled: (later) => {
      screen.update();
      // B first: the panels show both runs at the same moment.
      pairView.follow();
      settled(figures, later);
      quest.follow();
      challenge.follow();
      if (parts.lms) followLms(parts.lms, parts);
    },
    status: () => showStatus(figures),
    choice: () => { choice.show(); challenge.show(); },
    failed: () => {
      showStatus(figures);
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
    restart: () => parts.begin(parts.current(), []) });
  // A key at a waiting draw takes its moment, but not once the verdict is in: it would come before it.
  clock.keyAtDraw = (bytes) => !challenge.state()?.verdict && keyAtDraw(clock, bytes);
  // Ahead of the form's start, as the challenge is: a set's seed goes into the form first.
  const teacher = wireTeacher({ machine, challenge, quest });
  /** @type {Parts} */
  const parts = { machine, clock, canvas, shownPage, screen, sound, timeline, keys, choice, quest, challenge, teacher,
    begin: (settings, scripted, draws = []) => begin(parts, settings, scripted, draws),
    current: () => {
      if (!clock.run) throw new Error('no run');
      return clock.run;
    },
    played: () => ({ list: clock.drawsMade(), scheduler: input('scheduler').checked, questions: quest.on(),
      challenge: challenge.state()?.id ?? null, files: teacher.carried(), fork: pairView.pair.linkPart() }),
    lms: connectLms(),
    fitScreens: (aspect, w, h) => pairView.fit(aspect, w, h),
    pair: () => pairView.pair };
  const pairView = wirePair(parts, glyphs);
  const figures = figuresOf(parts);
  figures.drawn = pairView.panelsDrawn;
  publishApi(parts);
  const form = wireForm(parts, samples, sampleBytes);
  wireControls(parts);
  teacher.fromLink(location.hash).then((files) => startFromLink(parts, figures, form, files))
    .catch((e) => showMessage(e instanceof Error ? e.message : String(e)));
}
