// @ts-check
// The page's clock as it paces the machine: virtual time, counted in clocks
// of the PC's timer, against the page's own (a speed times real time); the
// machine's waits and the timer that ends them; pause and speed; and a
// machine that breaks off. clock.js's Clock starts, seeks and steps runs on it.

import { Checkpoints } from './checkpoints.js';
import { decimal, quoted } from './values.js';

/** @typedef {import('./machine.js').Machine} Machine */
/** @typedef {'setup' | 'running' | 'paused' | 'ended'} RunState */

/**
 * What the rest of the page does when the clock moves.
 * @typedef {object} ClockHooks
 * @property {() => void} silence the speaker stops now: a pause, a dropped run
 * @property {() => void} sound running again: the speaker as it is now
 * @property {() => void} started a run has started from its start-up (or a seek)
 * @property {() => void} advanced the machine has run on
 * @property {(later: boolean) => void} settled after a run on; later: it goes on running, so the panels may wait
 * @property {() => void} status the figures around the screen
 * @property {() => void} choice a draw waits for an answer, or has had one
 * @property {() => void} failed the machine broke off (clock.failure says why): the run is over
 */

// A speed below 1/64 would make the run all but stand still.
export const MIN_SPEED = 0.015625, MAX_SPEED = 1024;
// The longest the page sleeps before looking at its clock again: a wait of
// a slow pace is many short sleeps, never one beyond setTimeout's range
// (which would fire at once, over and over).
export const MAX_WAIT_MS = 1000;
// Asleep through ticks that only count, the machine is still woken this
// often, so that the time shown around the screen moves on.
export const MAX_QUIET_MS = 500;

/** @param {number} seconds @param {number} hz @returns {number} clocks */
export const toClock = (seconds, hz) => Math.round(seconds * hz);

export class Pace {
  /** @param {Machine} machine @param {ClockHooks} hooks */
  constructor(machine, hooks) {
    this.machine = machine;
    this.hooks = hooks;
    /** @type {RunState} */
    this.state = 'setup';
    /** @type {Array<[number, number]>} [clock, byte] of this run, in order */
    this.keys = [];
    /** @type {number | null} */
    this.exitCode = null;
    /** @type {number[]} what the program wrote to standard output */
    this.stdoutBytes = [];
    this.speed = 1;
    this.untilClock = Infinity;   // pause there
    this.furthest = 0;            // virtual seconds the runs since the last begin reached
    this.anchorReal = 0;          // the page's clock: anchorClock at anchorReal
    this.anchorClock = 0;
    this.endClock = 0;
    /** @type {(() => void) | null} wakes the sleeping program */
    this.wake = null;
    /** @type {(() => void) | null} wakes the program at a draw once answered */
    this.choiceWake = null;
    this.choiceClock = 0;          // where virtual time stands while a draw waits
    this.waitNext = 0;             // the machine's next moment
    this.waitQuiet = 0;            // the first moment that may change what is shown
    this.timer = 0;
    this.catchingUp = false;
    this.checkpoints = new Checkpoints(machine.hz);
    /** @type {string | null} why the machine broke off (a module abort, out of memory); it is not run again */
    this.failure = null;
    machine.connect({
      // The machine waits only inside a wake-up of the page's, which sets the
      // timer once the machine is back (afterRun).
      wait: (next, quiet, wakeUp) => {
        this.wake = wakeUp;
        this.waitNext = next;
        this.waitQuiet = quiet;
      },
      choice: (wakeUp) => {
        this.choiceWake = wakeUp;
        // Time stands at the draw's own moment, not where the pace or a seek
        // had let the machine run to: the run's time at a choice is the run's.
        this.choiceClock = machine.now();
        hooks.silence();
        hooks.choice();
      },
      exit: (code) => {
        this.wake = null;
        this.exitCode = code;
        this.endClock = machine.now();
        this.state = 'ended';
      },
      stdout: (bytes) => { for (const b of bytes) this.stdoutBytes.push(b); },
    });
  }

  /** @param {number} clock @returns {number} virtual seconds */
  toSeconds(clock) { return clock / this.machine.hz; }

  /** @returns {number} the clock the page is at */
  clockNow() {
    if (this.state !== 'running') return this.anchorClock;
    if (this.choiceWake) return this.choiceClock;
    const c = this.anchorClock + Math.floor((performance.now() - this.anchorReal) * this.speed * this.machine.hz / 1000);
    return Math.min(c, this.untilClock);
  }
  /** @param {number} clock */
  reanchor(clock) {
    this.anchorReal = performance.now();
    this.anchorClock = clock;
  }
  /**
   * Virtual seconds the run is at: where the machine has run to or, asleep
   * through ticks that only count, where the page's clock is, short of the
   * next change (the page, the record and the sound are the same there).
   * @returns {number}
   */
  time() {
    if (this.state === 'setup') return 0;
    if (this.state === 'ended') return this.toSeconds(this.endClock);
    if (this.choiceWake) return this.toSeconds(this.choiceClock);
    const reached = this.machine.reached();
    if (this.state !== 'running' || !this.wake || this.catchingUp) return this.toSeconds(reached);
    return this.toSeconds(Math.max(reached, Math.min(this.clockNow(), this.waitQuiet - 1)));
  }

  // ---- The machine's waits.
  schedule() {
    clearTimeout(this.timer);
    this.timer = 0;
    if (!this.wake || this.state !== 'running') return;
    const now = this.clockNow();
    if (now >= this.untilClock && this.waitNext > this.untilClock) {
      this.setPaused(true);
      return;
    }
    // The wake-up comes when something shown may change: the ticks before
    // only count, and the machine runs them then. Rounded up and a
    // millisecond more: a timer that fires a little early would only set
    // another one.
    const due = Math.min(this.waitQuiet, this.untilClock,
      Math.max(this.waitNext, now + Math.floor(MAX_QUIET_MS * this.speed * this.machine.hz / 1000)));
    const ms = Math.min(MAX_WAIT_MS,
      Math.ceil(Math.max(0, (due - now) * 1000 / (this.machine.hz * this.speed))) + 1);
    this.timer = setTimeout(() => {
      this.timer = 0;
      if (this.clockNow() < due) this.schedule();
      else this.resume(this.clockNow());
    }, ms);
  }
  /**
   * Lets the machine run up to `clock`.
   * @param {number} clock
   */
  resume(clock) {
    this.machine.target(clock);
    const w = this.wake;
    this.wake = null;
    if (w && !this.runs(w)) return;
    this.afterRun();
  }
  /**
   * Runs the machine by `f`; a module that breaks off (an abort, out of
   * memory) ends the run with the reason, and no module call follows.
   * @param {() => void} f
   * @returns {boolean} whether the machine is sound
   */
  runs(f) {
    if (this.failure) return false;
    try {
      f();
      return true;
    } catch (e) {
      let at = this.anchorClock;
      try { at = this.machine.now(); } catch (_) { /* as far as the page knows */ }
      this.abandonAfterFailure(at, e instanceof Error ? e.message : String(e));
      return false;
    }
  }
  /** @param {number} at the clock it broke off at @param {string} why */
  abandonAfterFailure(at, why) {
    clearTimeout(this.timer);
    this.timer = 0;
    this.wake = null;
    this.choiceWake = null;
    this.catchingUp = false;
    this.failure = 'the machine broke off (' + why + '); reload the page to run again';
    this.exitCode = null;
    this.endClock = at;
    this.state = 'ended';
    this.hooks.silence();
    this.hooks.failed();
  }
  afterRun() {
    this.checkpoint();
    this.furthest = Math.max(this.furthest, this.time());
    this.hooks.advanced();
    const live = this.state === 'running' && this.wake !== null;
    if (live) this.schedule();
    this.hooks.settled(live);
  }

  /** Takes a checkpoint if one is due where the sleeping machine is. */
  checkpoint() {
    if (!this.wake || (this.state !== 'running' && this.state !== 'paused')) return;
    this.checkpoints.take(this.machine, { clock: this.machine.reached(), keys: this.keys.length,
      stdout: this.stdoutBytes, wake: this.wake });
  }

  /** @param {boolean} paused */
  setPaused(paused) {
    if (this.state !== 'running' && this.state !== 'paused') return;
    if (paused === (this.state === 'paused')) return;
    const c = this.clockNow();
    if (paused) {
      // Everything due by now is delivered, then time stands.
      this.state = 'paused';
      clearTimeout(this.timer);
      this.timer = 0;
      this.reanchor(c);
      this.resume(c);
      this.hooks.silence();
    } else {
      this.state = 'running';
      this.reanchor(c);
      if (this.untilClock <= c) this.untilClock = Infinity;
      if (!this.choiceWake) this.hooks.sound();  // a draw that waits keeps the music still
      this.schedule();
    }
    this.hooks.status();
  }

  /** @param {number | string} x */
  setSpeed(x) {
    const speed = decimal(x, MIN_SPEED, MAX_SPEED);
    if (speed === null) throw new RangeError('speed: ' + quoted(String(x)) + ' is not a speed from ' + MIN_SPEED + ' to ' + MAX_SPEED);
    this.reanchor(this.clockNow());
    this.speed = speed;
    this.schedule();
    this.hooks.status();
  }
}
