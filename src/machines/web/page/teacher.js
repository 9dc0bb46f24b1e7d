// @ts-check
// A teacher's files: a challenge or a question set, picked from the computer
// or carried in a link's fragment (deflated, as one's own text is), read by
// the module, which gives the fault of a faulty one in zolt-sim's words. A
// challenge joins the picker and is played like a built-in one; a set is
// asked in question mode, on its own seed, the page's, or the student's.

import { el, input, showMessage } from './dom.js';
import { MAX_TEXT_BYTES } from './files.js';
import { fromBase64url, toBase64url } from './link_bytes.js';
import { studentSeed, useQuestionSet } from './machine_teaching.js';
import { pack, unpackText } from './own_text.js';
import { student } from './student.js';
import { withStudent } from './student_form.js';
import { onLangChange, words } from './texts.js';
import { quoted } from './values.js';

/**
 * The page's parts a teacher's file goes to.
 * @typedef {object} TeacherParts
 * @property {import('./machine.js').Machine} machine
 * @property {ReturnType<typeof import('./challenge.js').wireChallenge>} challenge
 * @property {ReturnType<typeof import('./questions.js').wireQuestions>} quest
 */
/** @typedef {import('./machine_teaching.js').QuestionSet} QuestionSet */
/** @typedef {'challenge' | 'questions'} FileKind */
/**
 * @typedef {object} Teacher
 * @property {TeacherParts} parts
 * @property {QuestionSet | null} set the set asked from the next start on
 * @property {Record<FileKind, string>} carried what a link's fragment says of each file taken, '' for none
 */

// The fragment's parameter that carries each kind of file.
const PARAMS = /** @type {Record<FileKind, string>} */ ({ challenge: 'challenge-file', questions: 'question-file' });

/** @param {string} text @returns {FileKind} a set has "questions"; anything else is read as a challenge */
function kindOf(text) {
  try {
    const j = JSON.parse(text);
    return j !== null && typeof j === 'object' && !Array.isArray(j) && 'questions' in j ? 'questions' : 'challenge';
  } catch (e) {
    return 'challenge';  // the challenge reader says what is wrong with it
  }
}

/**
 * A file's bytes taken in: a challenge added and picked, a set asked from
 * the next start on in question mode.
 * @param {Teacher} t @param {Uint8Array} bytes
 * @returns {Promise<{ kind: FileKind, fault: string }>} the fault in the module's words, '' once taken
 */
async function take(t, bytes) {
  const text = new TextDecoder('utf-8').decode(bytes), kind = kindOf(text), { challenge, quest, machine } = t.parts;
  let fault = '';
  if (kind === 'challenge') fault = challenge.addFile(text);
  else {
    const got = useQuestionSet(machine, text);
    fault = got.fault;
    if (got.set) {
      t.set = got.set;
      quest.setMode(true);
    }
  }
  if (!fault) t.carried[kind] = PARAMS[kind] + '=' + toBase64url(await pack(bytes));
  return { kind, fault };
}

/** @param {Teacher} t @returns {string | null} the seed the set asks for, null for the page's (or a name to come) */
function setSeed(t) {
  const s = t.set, name = student();
  if (!s || s.seed === 'any') return null;
  if (s.seed === 'per-student') return name === null ? null : studentSeed(t.parts.machine, s.id, name);
  return s.seed;
}

/** @param {Teacher} t @returns {boolean} the set's seed is the student's, whose name the page has not */
const needsName = (t) => t.set !== null && t.set.seed === 'per-student' && student() === null;

/** @param {Teacher} t the set's seed in the form, if it has one */
function applySeed(t) {
  const s = setSeed(t);
  if (s !== null) input('seed').value = s;
}

/**
 * The files a link's fragment carries, taken in.
 * @param {Teacher} t @param {string} hash
 * @returns {Promise<{ errors: string[], challenge: number }>} the faults, each with its parameter; the
 *   challenge taken (-1 none)
 */
async function fromLink(t, hash) {
  const f = new URLSearchParams(hash.replace(/^#/, '')), errors = [];
  let index = -1;
  for (const kind of /** @type {FileKind[]} */ (['challenge', 'questions'])) {
    const value = f.get(PARAMS[kind]);
    if (value === null) continue;
    const packed = fromBase64url(value);
    if (!packed) { errors.push(PARAMS[kind] + ': ' + quoted(value) + ' is not base64url'); continue; }
    try {
      const got = await take(t, await unpackText(packed, PARAMS[kind], 'file'));
      if (got.kind !== kind) errors.push(PARAMS[kind] + ': the file is not a ' + (kind === 'challenge' ? 'challenge' : 'question set'));
      else if (got.fault) errors.push(PARAMS[kind] + ': ' + got.fault);
      else if (kind === 'challenge') index = t.parts.challenge.current();
    } catch (e) {
      errors.push(e instanceof Error ? e.message : String(e));
    }
  }
  return { errors, challenge: index };
}

/** @param {Teacher} t the file picked in the form */
async function picked(t) {
  const file = input('teacher-file').files?.[0];
  if (!file) return;
  if (file.size > MAX_TEXT_BYTES) {
    showMessage(quoted(file.name) + ' is over ' + MAX_TEXT_BYTES + ' bytes, the most a file may have.');
    return;
  }
  const { kind, fault } = await take(t, new Uint8Array(await file.arrayBuffer()));
  const s = t.set;
  showMessage(fault || (kind === 'questions' && s ? words().teacher.setTaken(s.id, s.questions.length) : ''));
}

/**
 * What the page asks of a teacher's files.
 * @typedef {object} TeacherFiles
 * @property {(hash: string) => Promise<{ errors: string[], challenge: number }>} fromLink the fragment's files
 * @property {() => void} applySeed the set's seed into the form
 * @property {() => boolean} needsName the set's seed waits for the student's name
 * @property {() => string[]} carried what a replay link's fragment says of the files taken
 */

/**
 * The picker in the form and the start's seed; wired ahead of the form's start.
 * @param {TeacherParts} parts @returns {TeacherFiles}
 */
export function wireTeacher(parts) {
  /** @type {Teacher} */
  const t = { parts, set: null, carried: { challenge: '', questions: '' } };
  const file = input('teacher-file'), form = file.form;
  file.addEventListener('change', () => { picked(t).catch((e) => showMessage(e.message)); });
  form?.addEventListener('submit', (e) => {
    if (!needsName(t)) { applySeed(t); return; }
    e.preventDefault();
    e.stopImmediatePropagation();
    withStudent(() => form.requestSubmit());
  });
  const show = () => { el('teacher-label').textContent = words().teacher.label; };
  onLangChange(show);
  show();
  return { fromLink: (hash) => fromLink(t, hash), applySeed: () => applySeed(t), needsName: () => needsName(t),
    carried: () => Object.values(t.carried).filter((c) => c) };
}
