// @ts-check
// The module's side of what a teacher writes, beside machine.js (which is
// full): a challenge file added to the table, a question set for the runs
// from now on, and a student's own seed. Each text goes in as NUL-ended
// UTF-8 and comes back as the module's own words.

/** @typedef {import('./machine.js').Machine} Machine */

/**
 * Calls `fn` with each text as a NUL-ended UTF-8 string in the module's memory.
 * @template T
 * @param {Machine} m @param {(...at: ZoltPointer[]) => T} fn @param {string[]} texts
 * @returns {T}
 */
export function withStrings(m, fn, texts) {
  /** @type {ZoltPointer[]} */
  const at = [];
  try {
    for (const t of texts) {
      const bytes = new TextEncoder().encode(t + '\0'), p = m.mod._malloc(bytes.length);
      m.mod.HEAPU8.set(bytes, p);
      at.push(p);
    }
    return fn(...at);
  } finally {
    at.forEach((p) => m.mod._free(p));
  }
}

/**
 * A student's seed as zolt-sim's --student gives it.
 * @param {Machine} m @param {string} id a challenge's or a set's; '' for the seed's own questions
 * @param {string} student
 * @returns {string} decimal digits
 */
export const studentSeed = (m, id, student) =>
  m.mod.UTF8ToString(withStrings(m, (a, b) => m.mod._zolt_student_seed(a, b), [id, student]));

/** @param {Machine} m @param {string} name the student who plays from the next run on, '' for none */
export const playingStudent = (m, name) => withStrings(m, (a) => m.mod._zolt_challenge_student(a), [name]);

/**
 * A teacher's challenge file added to the module's table.
 * @param {Machine} m @param {string} text the file's text
 * @returns {{ index: number, fault: string }} its index, or -1 and the fault in zolt-sim's words
 */
export function addChallenge(m, text) {
  const fault = m.mod.UTF8ToString(withStrings(m, (a) => m.mod._zolt_challenge_fault(a), [text]));
  if (fault) return { index: -1, fault };
  return { index: withStrings(m, (a) => m.mod._zolt_challenge_add(a), [text]), fault: '' };
}

/**
 * A teacher's question set.
 * @typedef {object} QuestionSet
 * @property {string} id
 * @property {string} seed a number's decimal digits, "any" or "per-student"
 * @property {import('./machine.js').Question[]} questions
 */

/**
 * A teacher's question set for the runs from now on ('' for the seed's own questions again).
 * @param {Machine} m @param {string} text the file's text
 * @returns {{ set: QuestionSet | null, fault: string }} the set read, or its fault in zolt-sim's words
 */
export function useQuestionSet(m, text) {
  const out = m.mod.UTF8ToString(withStrings(m, (a) => m.mod._zolt_question_set(a), [text]));
  if (!out) return { set: null, fault: '' };
  const got = JSON.parse(out);
  if ('fault' in got) return { set: null, fault: String(got.fault) };
  // A seed beyond a double's whole numbers comes through as its digits.
  const digits = /"seed": ?([0-9]+)/.exec(out);
  return { set: { ...got, seed: digits ? digits[1] : String(got.seed) }, fault: '' };
}

/**
 * Presses as zolt-sim's --key takes them, each at its virtual second (enough
 * digits to give back its clock): a saved file's keys.
 * @param {Machine} machine
 * @param {Array<[number, number]>} presses [clock, make code]
 * @returns {string[]}
 */
export function keyNames(machine, presses) {
  return presses.map(([c, b]) => {
    const name = machine.keyName(b) || '0x' + b.toString(16).toUpperCase().padStart(2, '0');
    return (c / machine.hz).toFixed(9).replace(/\.?0+$/, '') + ':' + name;
  });
}

/** @param {Machine} m @returns {string} "questions" for the seed's own questions, else the id of the run's set */
export const runQuestionsId = (m) => m.mod.UTF8ToString(m.mod._zolt_run_questions_id());

/**
 * Whether a typed answer is question i's, by the rule zolt-sim --grade grades answer files with.
 * @param {Machine} m @param {number} i @param {string} given
 * @returns {boolean | null} null while the run has not shown the answer
 */
export function answerRight(m, i, given) {
  const r = withStrings(m, (a) => m.mod._zolt_answer_right(i, a), [given]);
  return r < 0 ? null : r === 1;
}

/**
 * Whether the next starts keep the run's questions (a seek) or pick them afresh (a new run).
 * @param {Machine} m @param {boolean} on
 */
export const keepQuestions = (m, on) => m.mod._zolt_questions_kept(on ? 1 : 0);

/** @param {Machine} m @returns {number} the scan bytes of the run's script its questions were picked with */
export const pickedBytes = (m) => m.mod._zolt_questions_picked();
