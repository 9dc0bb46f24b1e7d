// @ts-check
// A fork: run B, a second machine that starts from an image of the run
// shown (run A) at its moment, then differs in its changes (changes.js). B
// follows A's clock: it runs as far as A has, it seeks where A seeks. The
// pair's first difference is the first entry of their records that is not
// the same, or the moment their pages were first seen to differ.

import { readChanges } from './changes.js';
import { Clock } from './clock.js';
import { Machine } from './machine.js';
import { figuresAt, makeRoom } from './machine_pair.js';
import { forkVariant, linkFacts } from './machine_variant.js';

/** @typedef {import('./changes.js').ReadChanges} ReadChanges */
/** @typedef {import('./machine_pair.js').Figures} Figures */
/**
 * What compare() gives.
 * @typedef {object} Comparison
 * @property {number | null} first_difference virtual seconds; null while the two have not differed
 * @property {Figures | null} a
 * @property {Figures | null} b
 */

/** @param {import('./machine_facts.js').TimelineEntry} x @param {import('./machine_facts.js').TimelineEntry} y */
const same = (x, y) => x.kind === y.kind && x.subject === y.subject && x.value === y.value && x.seconds === y.seconds;

export class Pair {
  /**
   * @param {Clock} a the clock of run A
   * @param {{ changed: () => void, settled: () => void }} hooks the pair began or ended; B has followed A
   */
  constructor(a, hooks) {
    this.a = a;
    this.hooks = hooks;
    /** @type {Machine | null} B's module, loaded at the first fork */
    this.machine = null;
    /** @type {Clock | null} */
    this.b = null;
    this.on = false;
    this.forkClock = 0;
    /** @type {ReadChanges | null} */
    this.changes = null;
    /** @type {import('./checkpoints.js').Checkpoint | null} B at the fork's moment, its constants changed as it wakes */
    this.forkPoint = null;
    /** @type {number | null} virtual seconds */
    this.difference = null;
    this.compared = 0;  // entries of the two records found the same
    a.afterSeek = (clock) => this.seek(clock);
  }

  /** @returns {Machine} */
  get machineB() {
    if (!this.machine) throw new Error('no second run');
    return this.machine;
  }

  /**
   * Forks the run shown at its moment into B with `changes`.
   * @param {unknown} changes
   * @returns {Promise<void>}
   */
  async fork(changes) {
    const m = this.machine || (this.machine = await Machine.load());
    const a = this.a;
    if (!a.run || !a.wake || a.choiceWake || (a.state !== 'running' && a.state !== 'paused')) {
      throw new Error('fork: the run shown must be going, not ended nor waiting at a draw');
    }
    const at = a.machine.reached(), read = readChanges(changes, linkFacts(m), at);
    if (typeof read === 'string') throw new RangeError(read);
    const last = a.keys.length ? a.keys[a.keys.length - 1][0] : 0;
    if (read.keys.length && read.keys[0][0] < last) {
      throw new RangeError('keys: none may come before the last key the run has, at ' + a.toSeconds(last) + ' s');
    }
    this.close();
    const b = this.b || (this.b = new Clock(m, { silence: () => {}, sound: () => {}, started: () => {},
      advanced: () => {}, settled: () => {}, status: () => {}, choice: () => {}, failed: () => {} }));
    // B's draws beyond its list are the generator's: the user answers A's.
    m.setScheduler(false);
    const image = a.machine.image(null);
    // B sleeps at a wait of its own once, for a wake-up that puts the image's run back.
    b.startRun(a.run, 0, [], true, []);
    if (!b.wake) throw new Error('fork: the second run did not start');
    makeRoom(m, image);
    b.checkpoints.clear();
    // The constants change as B wakes at the fork's moment, before anything after it.
    const wake = b.wake, cp = { clock: at, keys: a.keys.length, stdout: a.stdoutBytes, image,
      wake: () => { forkVariant(m, read.constants); wake(); } };
    this.forkPoint = cp;
    // B's list: the draws made so far, then its own, then what is left of A's.
    const made = a.machine.madeDraws(Infinity);
    const draws = made.concat(read.draws, a.draws.slice(made.length + read.draws.length));
    b.runFrom(cp, a.run, at, a.keys.concat(read.keys), true, draws);
    b.furthest = a.furthest;
    this.on = true;
    this.forkClock = at;
    this.changes = read;
    this.difference = null;
    this.compared = Math.min(a.machine.timelineCount(), m.timelineCount());
    this.hooks.changed();
    this.follow();
  }

  /** Ends the pair: B stops and is hidden. */
  close() {
    if (!this.on) return;
    this.on = false;
    if (this.b) this.b.leave();
    this.hooks.changed();
  }

  /**
   * The moment A is at: where its machine has run to or, at a draw that
   * waits, the draw's moment (the pace may have let it run beyond).
   * @returns {number} a clock
   */
  moment() { return this.a.choiceWake ? this.a.choiceClock : this.a.machine.reached(); }

  /** After A has run on: B runs as far, and the two are held side by side. */
  follow() {
    const { a, b } = this;
    if (!this.on || !b || a.failure || b.failure) return;
    const to = this.moment(), at = this.forkClock, constants = this.changes ? this.changes.constants : {};
    // From before the fork (a seek went back) B stops at its moment to change its constants there.
    if (b.wake && b.machine.reached() < at && to >= at && Object.keys(constants).length) {
      b.resume(at);
      if (/** @type {(() => void) | null} */ (b.wake)) forkVariant(b.machine, constants);
    }
    if (b.wake && b.machine.reached() < to) b.resume(to);
    this.scan();
    this.hooks.settled();
  }

  /**
   * A has sought `clock`: B goes where A now is (a draw that waits on the
   * way holds A short of it), keeping its own keys after it.
   * @param {number} sought
   */
  seek(sought) {
    const b = this.b;
    if (!this.on || !b || b.failure) return;
    const clock = Math.min(sought, this.moment());
    if (b.machine.reached() > clock || b.state === 'ended') {
      const mine = this.changes ? this.changes.keys.filter(([k]) => k > clock) : [];
      const cp = this.forkPoint, keys = b.keys.filter(([k]) => k <= clock);
      if (cp && clock >= cp.clock && keys.length >= cp.keys && b.run) {
        // After the fork, B goes from its own checkpoints or from the fork's
        // moment: a run from the start-up would not change its constants there.
        b.checkpoints.keysCut(keys.length);
        const near = b.checkpoints.before(clock);
        b.runFrom(near && near.clock >= cp.clock ? near : cp, b.run, clock, keys, true, b.draws);
      } else {
        b.seek(b.toSeconds(clock));
      }
      for (const [c, byte] of mine) {
        b.keys.push([c, byte]);
        b.machine.scan(c, byte);
      }
      // What came after the moment is run again, and may come otherwise.
      if (this.difference !== null && this.difference > b.toSeconds(clock)) this.difference = null;
      this.compared = Math.min(this.compared, this.a.machine.timelineCount(), b.machine.timelineCount());
    }
    this.follow();
  }

  /**
   * Compares what the two records hold since they were last compared, and
   * with `pages` the pages they show (a page is not compared at every moment).
   * @param {boolean} [pages]
   */
  scan(pages = false) {
    const ma = this.a.machine, b = this.b;
    if (!b || this.difference !== null) return;
    const mb = b.machine, na = ma.timelineCount(), nb = mb.timelineCount(), both = Math.min(na, nb);
    for (; this.compared < both; this.compared++) {
      const x = ma.timelineEntry(this.compared), y = mb.timelineEntry(this.compared);
      if (!same(x, y)) {
        this.difference = Math.min(x.seconds, y.seconds);
        return;
      }
    }
    // An entry only one has, or pages that differ, count where both runs stand
    // at the same moment; at a draw that waits, A has yet to make the rest of it.
    const at = this.moment();
    if (this.a.choiceWake || (mb.reached() !== at && !(this.a.state === 'ended' || b.state === 'ended'))) return;
    if (na !== nb) this.difference = (na > nb ? ma : mb).timelineEntry(both).seconds;
    else if (pages && mb.pageDiffers(ma.page())) this.difference = this.a.toSeconds(Math.min(at, mb.reached()));
  }

  /** @returns {Comparison | null} the pair's first difference and figures; null without a pair */
  compare() {
    const b = this.b;
    if (!this.on || !b) return null;
    this.scan(true);
    return { first_difference: this.difference, a: figuresAt(this.a.machine, this.moment()),
      b: figuresAt(b.machine, b.machine.reached()) };
  }

  /** @returns {{ seconds: number, changes: import('./changes.js').Changes } | null} what a link says of the pair */
  linkPart() {
    return this.on && this.changes ? { seconds: this.a.toSeconds(this.forkClock), changes: this.changes.given } : null;
  }
}
