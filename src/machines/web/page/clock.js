// @ts-check
// The page's clock: runs of the machine at the pace of pace.js, from their
// start-up or a seek, and what moves them on (a step to the next turn, a draw
// answered, a key). A seek is a run of its own with the keys before the
// moment, as fast as the machine goes, from the start-up or from the latest
// checkpoint of the machine before the moment that such a run passes through.

import { Pace, toClock } from './pace.js';
import { decimal, quoted } from './values.js';

/** @typedef {import('./machine.js').Machine} Machine */
/** @typedef {import('./machine.js').RunSettings} RunSettings */
/** @typedef {import('./checkpoints.js').Checkpoint} Checkpoint */
/** @typedef {import('./pace.js').RunState} RunState */
/** @typedef {import('./pace.js').ClockHooks} ClockHooks */

// A seek ahead runs the whole way at full speed (a virtual hour takes some
// 20 ms) and the run's record grows with it: a virtual day is the furthest
// any seek goes (the slider, zolt.seek, an embedding page's message).
export const MAX_SEEK_SECONDS = 86400;

export class Clock extends Pace {
  /** @param {Machine} machine @param {ClockHooks} hooks */
  constructor(machine, hooks) {
    super(machine, hooks);
    /** @type {RunSettings | null} */
    this.run = null;
    /** @type {number[]} the scheduler's draws this run was given */
    this.draws = [];
    this.chose = false;            // the user has answered a draw of this run
    this.startedFrom = 0;          // the clock of the checkpoint the run last started from, 0: the start-up
    /** @type {((bytes: number[]) => boolean) | null} takes a key at a waiting draw (choice.js), or leaves it */
    this.keyAtDraw = null;
    /** @type {((clock: number) => void) | null} after a seek to `clock` (a fork's second run follows it) */
    this.afterSeek = null;
  }

  // ---- Runs.
  /**
   * A new run from the start-up, at full speed to `at`, then paced (or paused there).
   * @param {RunSettings} settings
   * @param {number} at clock
   * @param {Array<[number, number]>} scripted [clock, byte] in order
   * @param {boolean} paused
   * @param {number[]} draws the scheduler's first draws
   */
  startRun(settings, at, scripted, paused, draws) {
    this.checkpoints.clear();
    this.runFrom(null, settings, at, scripted, paused, draws);
  }
  /**
   * As startRun, from the start-up or from a checkpoint (whose keys come first in `scripted`).
   * @param {Checkpoint | null} from @param {RunSettings} settings @param {number} at
   * @param {Array<[number, number]>} scripted @param {boolean} paused @param {number[]} draws
   */
  runFrom(from, settings, at, scripted, paused, draws) {
    if (this.failure) throw new Error(this.failure);
    this.abandon();
    this.run = settings;
    this.keys = scripted.slice();
    this.draws = draws.slice();
    this.chose = false;
    this.exitCode = null;
    this.state = 'running';
    this.catchingUp = true;
    this.startedFrom = from ? from.clock : 0;
    const intact = this.runs(() => {
      if (from) {
        this.stdoutBytes = from.stdout.slice();
        this.checkpoints.resume(this.machine, from, this.keys, this.draws);
      } else {
        this.stdoutBytes = /** @type {number[]} */ ([]);
        this.machine.prepare(settings, this.keys, this.draws);
        this.machine.start(Math.min(at, this.checkpoints.every));
      }
      // On to `at` a checkpoint's way at a time, taking those not taken yet.
      while (this.wake && /** @type {RunState} */ (this.state) === 'running' && this.machine.reached() < at) {
        this.checkpoint();
        this.machine.target(Math.min(at, this.checkpoints.next(this.machine.reached())));
        const w = this.wake;
        this.wake = null;
        w();
      }
      // A draw that waits on the way holds the run at its own moment; the
      // run goes on to `at` as its draws are answered.
      this.machine.target(at);
    });
    this.catchingUp = false;
    if (!intact) return;
    if (/** @type {RunState} */ (this.state) !== 'ended') {  // it may have ended on the way
      this.reanchor(at);
      if (paused) this.state = 'paused';
    }
    this.hooks.started();
    this.afterRun();
    this.hooks.settled(false);  // a new run shows everything at once
  }
  /** Drops the run, if one sleeps. */
  abandon() {
    clearTimeout(this.timer);
    this.timer = 0;
    this.wake = null;
    this.choiceWake = null;
    if (!this.failure) this.machine.abandon();
    this.hooks.silence();
  }
  /** Back to the setup form. */
  leave() {
    this.state = 'setup';
    this.abandon();
    this.run = null;
    this.checkpoints.clear();
  }

  /**
   * Goes to virtual second t, up to a day or as far as the run has been;
   * keys after it are dropped.
   * @param {number | string} t
   */
  seek(t) {
    if (!this.run || this.failure) throw new Error('no run to seek in');
    // Where the run has been, a seek goes back to from a checkpoint on the way.
    const furthest = Math.max(MAX_SEEK_SECONDS, this.furthest), seconds = decimal(t, 0, furthest);
    if (seconds === null) throw new RangeError('time: ' + quoted(String(t)) + ' is not a number of seconds from 0 to ' + furthest);
    const c = toClock(seconds, this.machine.hz);
    // The user's answers up to the moment are kept: the seek replays them.
    const before = this.chose ? this.machine.madeDraws(c) : [];
    const draws = this.chose && before.length > this.draws.length ? before : this.draws, chose = this.chose;
    const from = this.checkpoints.forSeek(c, this.keys, draws, this.machine.scheduler);
    this.runFrom(from, this.run, c, this.keys.filter(([k]) => k <= c), this.state !== 'running', draws);
    this.chose = chose && draws === before;
    if (this.afterSeek) this.afterSeek(c);
  }

  /**
   * Answers the draw that waits; the run goes on from where time stood.
   * @param {number} worker one the draw can take, or -1 for the generator's draw
   * @returns {boolean} whether it was taken
   */
  choose(worker) {
    const w = this.choiceWake, draw = this.machine.pendingDraw();
    if (!w || !draw || !this.machine.choose(worker)) return false;
    this.checkpoints.answered(draw.place);
    this.choiceWake = null;
    if (worker >= 0) this.chose = true;
    if (this.state === 'running') {
      // From where the machine was let run to: a seek's moment, past the draw.
      this.reanchor(Math.max(this.choiceClock, this.machine.reached()));
      this.hooks.sound();
    }
    if (!this.runs(w)) return true;
    this.hooks.choice();
    this.afterRun();
    return true;
  }

  /**
   * The scheduler's draws so far as a list that replays them, or null when
   * the generator drew them all.
   * @returns {number[] | null}
   */
  drawsMade() {
    if (!this.chose && !this.draws.length) return null;
    return this.machine.madeDraws(Infinity);
  }

  /** Paused: runs on to where the next turn begins. */
  step() {
    if (this.state !== 'paused' || !this.wake) return;
    this.machine.step();
    const w = this.wake;
    this.wake = null;
    if (!this.runs(w)) return;
    if (this.state === 'paused') this.reanchor(this.machine.reached());
    this.afterRun();
  }

  /**
   * Feeds scan-code bytes now (a key of the keyboard or of the page).
   * @param {number[]} bytes
   */
  feedKey(bytes) {
    if ((!this.wake && !this.choiceWake) || (this.state !== 'running' && this.state !== 'paused')) return;
    if (this.choiceWake && this.keyAtDraw && this.keyAtDraw(bytes)) return;
    let c = Math.max(this.clockNow(), this.machine.reached());
    if (this.keys.length) c = Math.max(c, this.keys[this.keys.length - 1][0]);
    // At a waiting draw not taken there (a verdict is in) the key comes a
    // clock after the draw's moment, so that a replay takes it after too.
    if (this.choiceWake) c = Math.max(c, this.machine.now() + 1);
    this.checkpoints.keyAt(c);
    for (const b of bytes) {
      this.keys.push([c, b]);
      this.machine.scan(c, b);
    }
    if (this.wake) this.resume(c);
  }
}
