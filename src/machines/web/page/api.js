// @ts-check
// window.zolt: what the page offers scripts, tests and an embedding page
// (embed.js), over the page's parts.

import { setSpeed } from './controls.js';
import { replayLink } from './replay.js';
import { tonesOf } from './sound.js';

/** @typedef {import('./page.js').Parts} Parts */

/** @param {Parts} parts window.zolt, not ready until the page has read its link */
export function publishApi(parts) {
  const { machine, clock, choice, quest, challenge } = parts;
  window.zolt = {
    page: parts.shownPage,
    time: () => clock.time(),
    state: () => clock.state,
    exitCode: () => clock.exitCode,
    seed: () => (clock.run ? clock.run.seed : null),
    tones: (from) => tonesOf(machine, clock, from),
    pause: () => clock.setPaused(true),
    resume: () => { if (!quest.holds()) clock.setPaused(false); },
    seek: (t) => clock.seek(quest.seekTo(t)),
    setSpeed: (x) => setSpeed(parts, x),
    step: () => { if (!quest.holds()) clock.step(); },
    stats: () => (clock.state === 'ended' ? machine.stats() : ''),
    explain: () => (clock.run ? machine.explain() : []),
    trace: () => (clock.run ? machine.trace() : ''),
    replayLink: () => (clock.run ? replayLink(clock.run, clock.keys, location, parts.played()) : null),
    pendingChoice: () => choice.pending(),
    choose: (i) => choice.choose(i),
    questions: () => quest.questions(),
    pendingQuestion: () => quest.pending(),
    answer: (text) => quest.answer(text),
    grades: () => quest.grades(),
    answers: () => quest.answers(),
    challenge: () => challenge.state(),
    solution: () => challenge.solution(),
    fork: (changes) => parts.pair().fork(changes),
    compare: () => parts.pair().compare(),
    checkpoints: () => ({ seconds: clock.checkpoints.list.map((c) => clock.toSeconds(c.clock)),
      bytes: clock.checkpoints.bytes, from: clock.toSeconds(clock.startedFrom) }),
    ready: false,
  };
}
