// @ts-check
// The machine: zolt.wasm, the virtual-time PC with the program in it. Only it
// (and machine_teaching.js, for what teachers write) touches the wasm module
// and its memory; the rest of the page sees named operations, plain values and copies.
import { imageOf, writeBack } from './images.js';
import { inEachLang } from './languages.js';
import { readControls } from './program_controls.js';
import { useVariant } from './machine_variant.js';
/**
 * What the machine tells the page while it runs.
 * @typedef {object} MachineHooks
 * @property {(next: number, quiet: number, wakeUp: () => void) => void} wait the program sleeps until clock
 *   `next` or a key; until `quiet` nothing shown changes (the ticks before it only count)
 * @property {(wakeUp: () => void) => void} choice the program sleeps at a draw until the page answers it
 * @property {(code: number) => void} exit the process ended; its stack is abandoned
 * @property {(bytes: Uint8Array) => void} stdout code page 866 bytes the program wrote
 */

/**
 * What a run starts from.
 * @typedef {object} RunSettings
 * @property {string} pos where the header is: a or b (any case)
 * @property {string} name the text file's name in the machine's folder
 * @property {Uint8Array | null} bytes its contents; null: there is no such file
 * @property {string | null} sample the bundled sample it is, if one
 * @property {string} seed decimal digits
 * @property {import('./machine_variant.js').Variant} [variant] the program's constants it changes; none: the program as written
 */

/** @typedef {import('./machine_facts.js').EntryKind} EntryKind */
/** @typedef {import('./machine_facts.js').TimelineEntry} TimelineEntry */
/** @typedef {import('./machine_facts.js').PendingDraw} PendingDraw */
/** @typedef {import('./machine_facts.js').Question} Question */
/** @typedef {import('./machine_facts.js').WorkerWhy} WorkerWhy */
/** @typedef {import('./machine_facts.js').Challenge} Challenge */
/** @typedef {import('./languages.js').Lang} Lang */
/** @typedef {import('./images.js').MachineImage} MachineImage */

/** @type {EntryKind[]} web_main.cpp's What, in order */
const KINDS = ['activity', 'buffer', 'key', 'drain', 'end'];
const FOLDER = 'text';

/**
 * @param {number} key a make code, 0x100 | code for an E0h key, -1 for none
 * @returns {{ press: number[], release: number[] } | null}
 */
function bytesOf(key) {
  if (key < 0) return null;
  const make = key & 0xFF;
  return key & 0x100 ? { press: [0xE0, make], release: [0xE0, make | 0x80] } : { press: [make], release: [make | 0x80] };
}

export class Machine {
  /**
   * Loads zolt.js's module.
   * @returns {Promise<Machine>}
   */
  static async load() {
    /** @type {MachineHooks | null} */
    let hooks = null;
    const connected = () => {
      if (!hooks) throw new Error('the machine runs with nobody connected');
      return hooks;
    };
    const mod = await createZolt({
      zoltWait: (next, quiet, wakeUp) => connected().wait(next, quiet, wakeUp),
      zoltChoiceWait: (wakeUp) => connected().choice(wakeUp),
      zoltExit: (code) => connected().exit(code),
      zoltStdout: (bytes) => connected().stdout(bytes),
      print: (t) => console.log(t),
      printErr: (t) => console.warn(t),
    });
    return new Machine(mod, (h) => { hooks = h; });
  }

  /**
   * @param {ZoltModule} mod
   * @param {(hooks: MachineHooks) => void} connect
   */
  constructor(mod, connect) {
    this.mod = mod;
    /** Connects the one who paces the machine. */
    this.connect = connect;
    this.idleStack = mod.stackSave();
    /** Clocks of the PC's timer a virtual second. */
    this.hz = mod._zolt_clock_hz();
    this.pageBytes = mod._zolt_page_bytes();
    this.bufferCapacity = mod._zolt_buffer_capacity();
    readControls(mod);  // for the page's keys and words (program_controls.js)
    /** The CGA colours by colour number, as 0xRRGGBB. */
    this.palette = Array.from({ length: mod._zolt_colour_count() }, (_, i) => mod._zolt_colour(i));
    this.workerNames = Array.from({ length: mod._zolt_worker_count() },
      (_, i) => mod.UTF8ToString(mod._zolt_worker_name(i)));
    this.bufferNames = Array.from({ length: mod._zolt_buffer_count() },
      (_, i) => mod.UTF8ToString(mod._zolt_buffer_name(i)));
    this.keysName = mod.UTF8ToString(mod._zolt_keys_name());
    /** Seconds a key of a script is held down. */
    this.keyReleaseSeconds = mod._zolt_key_release_seconds();
    /** The latest virtual second a run may be asked to reach. */
    this.latestSeconds = mod._zolt_latest_seconds();
    /** Scheduler mode, as last set. */
    this.scheduler = false;
    /** @type {MachineImage | null} the image the memory was last taken in or put back from; none in a new run */
    this.resident = null;
  }

  // ---- Runs.
  /**
   * Sets up a run from the start-up: its text file, arguments, seed and keys.
   * @param {RunSettings} settings
   * @param {Array<[number, number]>} scripted [clock, byte] in time order
   * @param {number[]} draws the scheduler's first draws, worker indexes 0 to 3
   */
  prepare(settings, scripted, draws) {
    const { mod } = this;
    // The machine's folder holds the run's text file alone, if it has one.
    mod.zoltFiles = new Map(settings.bytes ? [[FOLDER + '/' + settings.name, settings.bytes.slice()]] : []);
    mod._zolt_reset();
    this.resident = null;
    this.withString(mod._zolt_arg, settings.pos);
    this.withString(mod._zolt_arg, FOLDER + '/' + settings.name);
    this.withString(mod._zolt_seed, settings.seed);
    for (const [c, b] of scripted) mod._zolt_scan(c, b);
    for (const w of draws) mod._zolt_draw(w);
    useVariant(this, settings.variant ?? {});
  }
  /**
   * Runs the prepared program until it would wait beyond `clock`.
   * @param {number} clock
   */
  start(clock) { this.mod._zolt_start(clock); }
  /** @param {number} clock lets the program run up to it once it is woken */
  target(clock) { this.mod._zolt_target(clock); }
  /** Lets the program run on to where the next turn begins. */
  step() { this.mod._zolt_step(); }
  /**
   * A scan-code byte at `clock`: into the script before a run, fed during one.
   * @param {number} clock @param {number} byte
   */
  scan(clock, byte) { this.mod._zolt_scan(clock, byte); }
  /** @returns {number} the clock the program is at */
  now() { return this.mod._zolt_now(); }
  /** @returns {number} the clock up to which every interrupt is delivered */
  reached() { return this.mod._zolt_reached(); }
  /** @returns {number} the bytes of the module's memory (it only grows) */
  memoryBytes() { return this.mod.HEAPU8.length; }
  /** Drops the run whose stack sleeps. */
  abandon() { this.mod.zoltAbandon(this.idleStack); }

  /**
   * An image of the machine; only while its run sleeps at a wait.
   * @param {MachineImage | null} like an earlier image, whose pages it shares where unchanged
   * @returns {MachineImage}
   */
  image(like) { return (this.resident = imageOf(this.mod, like)); }
  /**
   * Puts the machine back as the image has it, its run sleeping at the same
   * wait, with the draws' list `draws` and the scheduler mode as set now.
   * @param {MachineImage} image @param {number[]} draws
   */
  restore(image, draws) {
    const { mod } = this;
    writeBack(mod, image, this.resident);
    this.resident = image;
    mod.zoltSleepAgain(image.sleep);
    mod._zolt_rewound();
    for (const w of draws) mod._zolt_draw(w);
    mod._zolt_scheduler(this.scheduler ? 1 : 0);
  }

  // ---- The scheduler's draws.
  /** @param {boolean} on scheduler mode: a draw beyond the run's list waits for the page's answer */
  setScheduler(on) {
    this.scheduler = on;
    this.mod._zolt_scheduler(on ? 1 : 0);
  }
  /** @returns {PendingDraw | null} the draw that waits, if one */
  pendingDraw() {
    const { mod } = this, kind = mod._zolt_pending_kind();
    if (kind < 0) return null;
    return { kind: kind === 0 ? 'run' : 'drain', place: mod._zolt_pending_place(),
      workers: Array.from({ length: mod._zolt_pending_count() }, (_, i) => mod._zolt_pending_worker(i)),
      seeded: mod._zolt_pending_seeded(), refused: mod._zolt_pending_refused() !== 0 };
  }
  /**
   * Answers the pending draw; the run goes on once woken.
   * @param {number} worker one it can take, or -1 for the generator's draw
   * @returns {boolean} whether it was taken
   */
  choose(worker) { return this.mod._zolt_choose(worker) !== 0; }
  /** @returns {number} how many draws the run has made */
  madeCount() { return this.mod._zolt_made_count(); }
  /** @param {number} upTo a clock @returns {number[]} the workers of the draws made by then, in order */
  madeDraws(upTo) {
    const { mod } = this;
    return Array.from({ length: mod._zolt_made_before(upTo) }, (_, i) => mod._zolt_made_worker(i));
  }

  // ---- Challenges, from the module's table; the module's judge decides.
  /** @returns {Challenge[]} */
  challenges() {
    const { mod } = this, text = (/** @type {ZoltPointer} */ at) => mod.UTF8ToString(at);
    return Array.from({ length: mod._zolt_challenge_count() }, (_, i) => ({ id: text(mod._zolt_challenge_id(i)),
      goal: inEachLang((k) => text(mod._zolt_challenge_goal(i, k))),
      maxChoices: mod._zolt_challenge_max_choices(i), maxKeys: mod._zolt_challenge_max_keys(i),
      seconds: mod._zolt_challenge_seconds(i), seed: text(mod._zolt_challenge_seed(i)) || null,
      perStudent: mod._zolt_challenge_per_student(i) === 1 }));
  }
  /** @param {number} i the challenge the runs from now on play, -1 none */
  playChallenge(i) { this.mod._zolt_challenge_play(i); }
  /** @returns {{ passed: boolean, why: Record<Lang, string>, seconds: number } | null} once decided; its reason in each */
  challengeVerdict() {
    const { mod } = this, v = mod._zolt_challenge_verdict();
    const why = inEachLang((k) => mod.UTF8ToString(mod._zolt_challenge_why(k)));
    return v < 0 ? null : { passed: v === 1, why, seconds: mod._zolt_challenge_decided() };
  }
  /** @param {number} code a make code @returns {string} its name as zolt-sim's --key takes it, '' for none */
  keyName(code) { return this.mod.UTF8ToString(this.mod._zolt_key_name(code)); }

  // ---- The cell page.
  /** @returns {Uint8Array} a copy of the page */
  page() {
    const at = this.mod._zolt_page();
    return this.mod.HEAPU8.slice(at, at + this.pageBytes);
  }
  /** @param {Uint8Array} shown @returns {boolean} whether the page is other than `shown` */
  pageDiffers(shown) {
    const h = this.mod.HEAPU8, at = this.mod._zolt_page();
    for (let i = 0; i < this.pageBytes; i++) if (h[at + i] !== shown[i]) return true;
    return false;
  }

  // ---- The record.
  /** @returns {number} how many changes the speaker has had */
  toneCount() { return this.mod._zolt_tone_count(); }
  /** @param {number} i @returns {[number, number]} the speaker's ith change: virtual seconds, Hz or 0 for off */
  tone(i) {
    const d = this.mod._zolt_tone_divisor(i);
    return [this.mod._zolt_tone_time(i) / this.hz, d ? this.hz / d : 0];
  }
  /** @returns {number} */
  timelineCount() { return this.mod._zolt_timeline_count(); }
  /** @param {number} i @returns {TimelineEntry} */
  timelineEntry(i) {
    const { mod } = this;
    return { kind: KINDS[mod._zolt_timeline_what(i)], subject: mod._zolt_timeline_subject(i),
      value: mod._zolt_timeline_value(i), seconds: mod._zolt_timeline_seconds(i) };
  }
  /** @returns {string} the trace so far as a JSON document */
  trace() { return this.mod.UTF8ToString(this.mod._zolt_trace()); }
  /** @returns {string} the statistics once the run has ended, '' before */
  stats() { return this.mod.UTF8ToString(this.mod._zolt_stats()); }
  /** @returns {WorkerWhy[]} why each worker is where it is, at the moment the machine has reached */
  explain() {
    const json = this.mod.UTF8ToString(this.mod._zolt_explain());
    return json ? JSON.parse(json) : [];
  }

  // ---- The run's worksheet questions (question mode).
  /** @returns {Question[]} the questions of the run's seed; none before a run */
  runQuestions() {
    const json = this.mod.UTF8ToString(this.mod._zolt_run_questions());
    return json ? JSON.parse(json).questions : [];
  }
  /** @param {number} i @returns {string} the answer to question i as JSON, once the run has shown it; '' before */
  questionAnswer(i) { return this.mod.UTF8ToString(this.mod._zolt_question_answer(i)); }

  // ---- Keys, by the machine's one key table.
  /** @param {string} name a key name as zolt-sim's --key takes it @returns {number} its make code, -1 when refused */
  keyCode(name) { return this.withString(this.mod._zolt_key_code, name); }
  /**
   * The scan-code bytes of a KeyboardEvent.code going down and coming up;
   * null for a key the PC has not.
   * @param {string} code
   * @returns {{ press: number[], release: number[] } | null}
   */
  eventKey(code) { return bytesOf(this.withString(this.mod._zolt_key_for_event_code, code)); }
  /** @param {string} name as zolt-sim's --key takes it @returns {{ press: number[], release: number[] } | null} its bytes */
  namedKey(name) { return bytesOf(this.keyCode(name)); }

  /**
   * Calls `fn` with `text` as a NUL-ended UTF-8 string in the module's memory.
   * @template T
   * @param {(at: ZoltPointer) => T} fn
   * @param {string} text
   * @returns {T}
   */
  withString(fn, text) {
    const bytes = new TextEncoder().encode(text + '\0');
    const p = this.mod._malloc(bytes.length);
    this.mod.HEAPU8.set(bytes, p);
    try {
      return fn(p);
    } finally {
      this.mod._free(p);
    }
  }
}
