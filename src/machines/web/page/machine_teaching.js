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
