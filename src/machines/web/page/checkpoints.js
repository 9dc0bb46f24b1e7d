// @ts-check
// Checkpoints of a run: images of the machine taken while it sleeps, one in
// every so many virtual minutes, so that going back starts from the nearest
// one at or before the moment instead of from the start-up. An image holds
// what the run had been given by then (keys, draws); whatever would make a
// straight run differ from it at its moment drops it.

/** @typedef {import('./machine.js').Machine} Machine */
/** @typedef {import('./machine.js').MachineImage} MachineImage */
/**
 * @typedef {object} Checkpoint
 * @property {number} clock the clock the machine had run to
 * @property {number} keys how many of the run's keys the machine knew
 * @property {number[]} stdout what the program had written by then
 * @property {() => void} wake wakes the wait the image sleeps at
 * @property {MachineImage} image
 */

/** Virtual seconds between checkpoints: the longest a seek runs on from one. */
export const CHECKPOINT_SECONDS = 900;
/**
 * Beyond this, for the checkpoints and the module's memory together, every
 * other checkpoint goes and they are taken half as often: the page stays
 * within some 100 MB, and a run whose record grows fast (every worker
 * stopped: some 13 M draws a day) keeps fewer checkpoints.
 */
export const MAX_MEMORY_BYTES = 96 * 1024 * 1024;

/**
 * Whether a run given the draws' list `draws` (scheduler mode `asking`) makes
 * the draws the image had made: the list's entries as chosen draws, then,
 * outside scheduler mode, the generator's.
 * @param {MachineImage} image @param {number[]} draws @param {boolean} asking
 * @returns {boolean}
 */
export function fits(image, draws, asking) {
  const { made, steered, chosen } = image, given = Math.min(made, draws.length);
  if (made > draws.length && asking) return false;
  // The first `given` draws chosen as the list has them, and no other.
  if (steered.length !== given) return false;
  for (let i = 0; i < given; i++) if (steered[i] !== i || chosen[i] !== draws[i]) return false;
  return true;
}

export class Checkpoints {
  /** @param {number} hz clocks a virtual second */
  constructor(hz) {
    this.hz = hz;
    /** @type {Checkpoint[]} in clock order */
    this.list = [];
    /** @type {Map<Int32Array, number>} every page the images hold, and how many hold it */
    this.pages = new Map();
    this.bytes = 0;
    this.every = CHECKPOINT_SECONDS * hz;
  }

  /** Drops them all: a new run. */
  clear() {
    this.list = [];
    this.pages.clear();
    this.bytes = 0;
    this.every = CHECKPOINT_SECONDS * this.hz;
  }

  /** @param {number} clock @returns {number} the clock of the next checkpoint after `clock` */
  next(clock) { return (Math.floor(clock / this.every) + 1) * this.every; }

  /**
   * Takes a checkpoint of the sleeping machine if one is due where it is.
   * @param {Machine} machine
   * @param {{ clock: number, keys: number, stdout: number[], wake: () => void }} run where it is, the keys
   *   it knows, what it wrote and the wake-up of its wait
   */
  take(machine, run) {
    if (!this.due(run.clock)) return;
    const near = this.before(run.clock);
    this.add({ ...run, stdout: run.stdout.slice(), image: machine.image(near ? near.image : null) },
      machine.memoryBytes());
  }

  /**
   * Puts the machine back as the checkpoint has it and feeds it the keys it
   * did not know; woken with its own target, the program looks again at what
   * is due and sleeps again (the page's wait hook has its new wake-up).
   * @param {Machine} machine @param {Checkpoint} cp
   * @param {Array<[number, number]>} keys the run's, those the checkpoint knew first
   * @param {number[]} draws the run's list
   */
  resume(machine, cp, keys, draws) {
    machine.restore(cp.image, draws);
    for (const [c, b] of keys.slice(cp.keys)) machine.scan(c, b);
    cp.wake();
  }

  /**
   * The checkpoint a seek to `clock` starts from, once those the seek rules
   * out are dropped: those that knew keys after the moment, and those whose
   * draws the run's list and mode would not make.
   * @param {number} clock
   * @param {Array<[number, number]>} keys the run's keys before the seek, in time order
   * @param {number[]} draws the list the run goes on with
   * @param {boolean} asking scheduler mode
   * @returns {Checkpoint | null}
   */
  forSeek(clock, keys, draws, asking) {
    if (keys.some(([k], i) => i > 0 && k < keys[i - 1][0])) this.clear();  // out of order: no cut to go by
    this.keysCut(keys.filter(([k]) => k <= clock).length);
    this.drawsGiven(draws, asking);
    return this.from(clock, draws, asking);
  }

  /** @param {number} clock @returns {boolean} whether a checkpoint is due there */
  due(clock) {
    if (clock < this.every) return false;
    const slot = Math.floor(clock / this.every);
    return !this.list.some((c) => Math.floor(c.clock / this.every) === slot);
  }

  /** @param {number} clock @returns {Checkpoint | null} the latest at or before `clock` */
  before(clock) {
    for (let i = this.list.length - 1; i >= 0; i--) if (this.list[i].clock <= clock) return this.list[i];
    return null;
  }

  /**
   * The latest checkpoint a seek to `clock` may start from.
   * @param {number} clock @param {number[]} draws @param {boolean} asking
   * @returns {Checkpoint | null}
   */
  from(clock, draws, asking) {
    for (let i = this.list.length - 1; i >= 0; i--) {
      const c = this.list[i];
      if (c.clock <= clock && fits(c.image, draws, asking)) return c;
    }
    return null;
  }

  /** @param {Checkpoint} cp @param {number} [memory] the bytes of the module's memory now */
  add(cp, memory = 0) {
    let i = this.list.length;
    while (i > 0 && this.list[i - 1].clock > cp.clock) i--;
    this.list.splice(i, 0, cp);
    this.count(cp, 1);
    while (this.bytes + memory > MAX_MEMORY_BYTES && this.list.length > 1) {
      this.keep((_, j) => j % 2 === 0);
      this.every *= 2;
    }
  }

  /** @param {(c: Checkpoint, i: number) => boolean} wanted keeps only these */
  keep(wanted) {
    const kept = this.list.filter(wanted), keptSet = new Set(kept);
    for (const c of this.list) if (!keptSet.has(c)) this.count(c, -1);
    this.list = kept;
  }

  /** @param {Checkpoint} cp @param {number} by */
  count(cp, by) {
    for (const p of new Set(cp.image.pages)) {
      const n = (this.pages.get(p) || 0) + by;
      if (n > 0) {
        if (n === 1 && by > 0) this.bytes += p.byteLength;
        this.pages.set(p, n);
      } else {
        this.pages.delete(p);
        this.bytes -= p.byteLength;
      }
    }
  }

  // ---- What drops checkpoints.
  /** @param {number} length the run's keys are cut to their first `length` */
  keysCut(length) { this.keep((c) => c.keys <= length); }
  /** @param {number} clock a key comes there: an image there or later lacks it */
  keyAt(clock) { this.keep((c) => c.clock < clock); }
  /** @param {number} place the user answers this draw (from 1) */
  answered(place) { this.keep((c) => c.image.made < place); }
  /** @param {number[]} draws the run goes on with this list @param {boolean} asking and this mode */
  drawsGiven(draws, asking) { this.keep((c) => fits(c.image, draws, asking)); }
}
