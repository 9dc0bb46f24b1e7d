// @ts-check
// A key pressed while a draw waits. The draws of one moment move no virtual
// time, so a key stamped after that moment would wait for time to move: past
// every further draw there, for good if no choice moves time. A replay has
// only the key's moment, and the machine takes a key due by a draw before
// the draw. So the key takes the draw's moment and the run is made again
// from a checkpoint with it: the page's run is then the one a replay makes.
// The answers given at the moment are given again after the key; if the key
// makes one of them impossible (Esc: the drain takes only consumers), the
// draws of the moment are asked again instead.

/** @typedef {import('./clock.js').Clock} Clock */

/**
 * @param {Clock} clock with a draw waiting
 * @param {number[]} bytes the scan-code bytes of one key going down or coming up
 * @returns {boolean} whether taken; if not, the clock feeds the key after the draw
 */
export function keyAtDraw(clock, bytes) {
  const { machine, keys } = clock, at = clock.choiceClock;
  if (!clock.run || (keys.length > 0 && keys[keys.length - 1][0] > at)) return false;
  const added = bytes.map((b) => /** @type {[number, number]} */ ([at, b]));
  clock.checkpoints.keyAt(at);
  if (bytes[bytes.length - 1] >= 0x80) {
    // A release acts on nothing: fed as it is, it is taken at the next draw.
    for (const [c, b] of added) {
      keys.push([c, b]);
      machine.scan(c, b);
    }
    return true;
  }
  // As a seek keeps the user's answers.
  const made = machine.madeDraws(), chose = clock.chose, all = keys.concat(added);
  /** @param {number[]} answers @returns {boolean} whether the run took them all */
  const rerun = (answers) => {
    const draws = chose && answers.length > clock.draws.length ? answers : clock.draws;
    const from = clock.checkpoints.forSeek(at, all, draws, machine.scheduler);
    clock.runFrom(from, /** @type {import('./machine.js').RunSettings} */ (clock.run), at, all,
      clock.state !== 'running', draws);
    clock.chose = chose && draws === answers;
    return !machine.pendingDraw()?.refused;
  };
  if (!rerun(made.map(([w]) => w))) rerun(made.filter(([, c]) => c < at).map(([w]) => w));
  return true;
}
