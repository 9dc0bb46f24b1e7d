// @ts-check
// The sound: the speaker's square wave through Web Audio, from the first
// click or key on (browsers start audio only then), scheduled a little ahead
// of the page's clock.

/** @typedef {import('./machine.js').Machine} Machine */
/** @typedef {import('./clock.js').Clock} Clock */

const FADE = 0.004;           // seconds of gain ramp at a tone's start and stop
const AUDIO_LEAD = 0.05;      // seconds the sound is scheduled ahead

/**
 * The speaker's changes from the `from`th on: [virtual seconds, Hz or 0].
 * @param {Machine} machine
 * @param {Clock} clock
 * @param {number} from
 * @returns {Array<[number, number]>}
 */
export function tonesOf(machine, clock, from = 0) {
  if (clock.state === 'setup' || !(from >= 0)) return [];
  const out = [];
  for (let i = from, n = machine.toneCount(); i < n; i++) out.push(machine.tone(i));
  return out;
}

/**
 * @typedef {object} Speaker
 * @property {AudioContext} audio
 * @property {OscillatorNode} osc
 * @property {GainNode} gate the speaker's gate, with short ramps
 * @property {GainNode} level the volume
 */

export class Sound {
  /** @param {Machine} machine @param {Clock} clock */
  constructor(machine, clock) {
    this.machine = machine;
    this.clock = clock;
    /** @type {Speaker | null} */
    this.speaker = null;
    this.played = 0;            // tones scheduled so far
    this.lastWhen = 0;
    this.gateOn = false;
    this.volume = 0;
  }

  /** Starts the audio, once. */
  start() {
    if (this.speaker) return;
    const Ctx = window.AudioContext || window.webkitAudioContext;
    if (!Ctx) return;
    const audio = new Ctx();
    const osc = audio.createOscillator();
    osc.type = 'square';
    const gate = audio.createGain();
    gate.gain.value = 0;
    const level = audio.createGain();
    osc.connect(gate).connect(level).connect(audio.destination);
    osc.start();
    this.speaker = { audio, osc, gate, level };
    this.setVolume(this.volume);
    this.sync();
  }
  /** @param {number} volume from 0 to 1 */
  setVolume(volume) {
    this.volume = volume;
    if (this.speaker) this.speaker.level.gain.value = volume;
  }

  /**
   * The speaker from `when` on: a new frequency at once, the gate with a short ramp.
   * @param {Speaker} s @param {boolean} on @param {number} hz @param {number} when
   */
  gateAt(s, on, hz, when) {
    when = Math.max(when, s.audio.currentTime, this.lastWhen);
    if (on) s.osc.frequency.setValueAtTime(hz, when);
    if (on === this.gateOn) return;
    s.gate.gain.setValueAtTime(on ? 0 : 1, when);
    s.gate.gain.linearRampToValueAtTime(on ? 1 : 0, when + FADE);
    this.lastWhen = when + FADE;
    this.gateOn = on;
  }
  /** Drops what is scheduled and fades out now (pause, seek, a new run). */
  silence() {
    const s = this.speaker;
    if (!s) return;
    const now = s.audio.currentTime;
    s.gate.gain.cancelScheduledValues(now);
    s.osc.frequency.cancelScheduledValues(now);
    s.gate.gain.setValueAtTime(s.gate.gain.value, now);
    s.gate.gain.linearRampToValueAtTime(0, now + FADE);
    this.lastWhen = now + FADE;
    this.gateOn = false;
  }
  /** A new run: its tones so far are the past. */
  rewind() {
    this.played = this.machine.toneCount();
    this.sync();
  }
  /** The speaker as it is now, after a start, a seek or a resume. */
  sync() {
    const s = this.speaker;
    if (!s || this.clock.state !== 'running') return;
    this.played = this.machine.toneCount();
    const last = this.played ? this.machine.tone(this.played - 1) : null;
    if (last && last[1]) this.gateAt(s, true, last[1], s.audio.currentTime);
  }
  /** Schedules the tones the machine has made since the last time. */
  play() {
    const s = this.speaker;
    if (!s || this.clock.state === 'setup') return;
    const fresh = tonesOf(this.machine, this.clock, this.played);
    this.played += fresh.length;
    if (this.clock.state !== 'running') return;
    const now = this.clock.toSeconds(this.clock.clockNow());
    for (const [at, hz] of fresh) this.gateAt(s, hz > 0, hz, s.audio.currentTime + AUDIO_LEAD + (at - now) / this.clock.speed);
  }
}
