// The shape of zolt.js for the type check: the factory it defines, the
// module it makes (web_main.cpp's exports, web_post.js's addition and the
// runtime methods the build exports), and window.zolt.

/** What the page hands the module: the waits, the end and standard output (web_library.js). */
interface ZoltHooks {
  zoltWait(next: number, quiet: number, wakeUp: () => void): void;
  zoltChoiceWait(wakeUp: () => void): void;
  zoltExit(code: number): void;
  zoltStdout(bytes: Uint8Array): void;
  print(text: string): void;
  printErr(text: string): void;
}

/** A pointer into the module's memory. */
type ZoltPointer = number;

/** A file the program holds open (web_library.js): its bytes and where it reads next. */
interface ZoltOpenFile { bytes: Uint8Array; at: number }
/** What a sleeping run keeps outside the memory (web_post.js). */
interface ZoltSleep { stack: number; data: ZoltPointer; files: Array<ZoltOpenFile | null> }

interface ZoltModule {
  readonly HEAPU8: Uint8Array;
  readonly HEAP32: Int32Array;
  readonly HEAPF64: Float64Array;
  /** The program's files by path (web_library.js): what is not there does not exist. */
  zoltFiles?: Map<string, Uint8Array>;
  /** Its open files, by handle - 3. */
  zoltOpen?: Array<ZoltOpenFile | null>;
  stackSave(): number;
  UTF8ToString(at: ZoltPointer): string;
  zoltAbandon(idleStack: number): void;
  zoltSleeping(): ZoltSleep;
  zoltSleepAgain(sleep: ZoltSleep): void;
  _malloc(bytes: number): ZoltPointer;
  _free(at: ZoltPointer): void;

  // Before a run, and the run.
  _zolt_reset(): void;
  _zolt_arg(utf8: ZoltPointer): void;
  _zolt_seed(digits: ZoltPointer): void;
  // The program's constants a run may change (a variant).
  _zolt_constant(name: ZoltPointer, value: ZoltPointer): number;
  _zolt_constant_count(): number;
  _zolt_constant_name(i: number): ZoltPointer;
  _zolt_constant_takes(name: ZoltPointer): ZoltPointer;
  _zolt_constant_fits(name: ZoltPointer, value: ZoltPointer): number;
  _zolt_fork_takes(name: ZoltPointer): number;
  _zolt_fork_constant(name: ZoltPointer, value: ZoltPointer): number;
  _zolt_variant(): ZoltPointer;
  _zolt_variant_json(): ZoltPointer;
  _zolt_scan(clock: number, byte: number): void;
  _zolt_start(until: number): void;
  _zolt_target(clock: number): void;
  _zolt_step(): void;
  _zolt_now(): number;
  _zolt_reached(): number;
  _zolt_clock_hz(): number;
  _zolt_page(): ZoltPointer;

  // The scheduler's draws.
  _zolt_draw(worker: number): void;
  _zolt_scheduler(on: number): void;
  _zolt_pending_kind(): number;
  _zolt_pending_place(): number;
  _zolt_pending_count(): number;
  _zolt_pending_worker(i: number): number;
  _zolt_pending_seeded(): number;
  _zolt_pending_refused(): number;
  _zolt_choose(worker: number): number;
  _zolt_made_count(): number;
  _zolt_made_worker(i: number): number;
  _zolt_made_before(clock: number): number;
  _zolt_made_steered(): ZoltPointer;
  _zolt_made_steered_count(): number;
  _zolt_rewound(): void;
  _zolt_memory_top(): number;
  _zolt_kept_spans(): ZoltPointer;
  _zolt_kept_span_count(): number;

  // Challenges (web_challenges.cpp).
  _zolt_challenge_count(): number;
  _zolt_challenge_id(i: number): ZoltPointer;
  /** The goal in the language at place `lang` of the list (languages.js, as teaching/languages.h). */
  _zolt_challenge_goal(i: number, lang: number): ZoltPointer;
  _zolt_challenge_max_choices(i: number): number;
  _zolt_challenge_max_keys(i: number): number;
  _zolt_challenge_seconds(i: number): number;
  _zolt_challenge_seed(i: number): ZoltPointer;
  _zolt_challenge_play(i: number): void;
  /** The student playing from the next run on (UTF-8, "" for none). */
  _zolt_challenge_student(name: ZoltPointer): void;
  _zolt_challenge_verdict(): number;
  _zolt_challenge_why(lang: number): ZoltPointer;
  _zolt_challenge_decided(): number;
  /** 1 for a challenge whose seed is each student's own. */
  _zolt_challenge_per_student(i: number): number;
  /** A challenge file's fault in zolt-sim's words, "" for none. */
  _zolt_challenge_fault(json: ZoltPointer): ZoltPointer;
  /** The file added to the table: its index, -1 for a fault. */
  _zolt_challenge_add(json: ZoltPointer): number;
  _zolt_key_name(code: number): ZoltPointer;

  // The record.
  _zolt_timeline_count(): number;
  _zolt_timeline_what(i: number): number;
  _zolt_timeline_subject(i: number): number;
  _zolt_timeline_value(i: number): number;
  _zolt_timeline_seconds(i: number): number;
  _zolt_trace(): ZoltPointer;
  _zolt_stats(): ZoltPointer;
  _zolt_figures(clock: number): ZoltPointer;
  _zolt_explain(): ZoltPointer;
  _zolt_tone_count(): number;
  _zolt_tone_time(i: number): number;
  _zolt_tone_divisor(i: number): number;

  // What the page shows as the program knows it.
  _zolt_page_bytes(): number;
  _zolt_buffer_capacity(): number;
  // The program's controls (state/controls.h).
  _zolt_control_count(): number;
  _zolt_control_code(i: number): number;
  /** 0 quit, 1 lower, 2 raise, 3 toggle. */
  _zolt_control_action(i: number): number;
  _zolt_control_thread(i: number): number;
  _zolt_control_place(i: number): number;
  _zolt_quantum_min(): number;
  _zolt_quantum_max(): number;
  _zolt_pace_min(): number;
  _zolt_pace_max(): number;
  /** kind: 0 the run's draws, 1 the drain's. */
  _zolt_draw_set_count(kind: number): number;
  _zolt_draw_set_worker(kind: number, i: number): number;
  _zolt_colour_count(): number;
  _zolt_colour(i: number): number;
  _zolt_worker_count(): number;
  _zolt_worker_name(i: number): ZoltPointer;
  _zolt_buffer_count(): number;
  _zolt_buffer_name(i: number): ZoltPointer;
  _zolt_keys_name(): ZoltPointer;
  _zolt_key_release_seconds(): number;
  _zolt_latest_seconds(): number;

  // The run's worksheet questions (web_questions.cpp).
  _zolt_run_questions(): ZoltPointer;
  _zolt_question_answer(i: number): ZoltPointer;
  /** "questions" for the seed's own questions, or the id of the set the run asks. */
  _zolt_run_questions_id(): ZoltPointer;
  /** Whether the next starts keep the run's questions (1: a seek) or pick them afresh (0: a new run). */
  _zolt_questions_kept(on: number): void;
  /** The scan bytes of the run's script its questions were picked with. */
  _zolt_questions_picked(): number;
  /** Whether a typed answer is question i's, by zolt-sim --grade's rule: 1 right, 0 wrong, -1 not shown yet. */
  _zolt_answer_right(i: number, given: ZoltPointer): number;
  /** A teacher's set for the runs from now on ("" for none): {"id","seed","questions"} or {"fault": LINE}. */
  _zolt_question_set(text: ZoltPointer): ZoltPointer;
  /** A student's seed in decimal digits, of an id ("" for the seed's own questions) and the name. */
  _zolt_student_seed(id: ZoltPointer, student: ZoltPointer): ZoltPointer;

  // Keys, from the one key table.
  /** The make code of a key name as zolt-sim's --key takes it, -1 when refused. */
  _zolt_key_code(name: ZoltPointer): number;
  /** The make code for a KeyboardEvent.code, 0x100 | code for an E0h key, -1 for none. */
  _zolt_key_for_event_code(code: ZoltPointer): number;
}

/** Defined by zolt.js (emscripten's MODULARIZE). */
declare function createZolt(hooks: ZoltHooks): Promise<ZoltModule>;

/** What the page offers scripts and tests. */
interface ZoltApi {
  page(): Uint8Array;
  time(): number;
  state(): string;
  exitCode(): number | null;
  seed(): string | null;
  tones(from?: number): Array<[number, number]>;
  pause(): void;
  resume(): void;
  seek(t: number | string): void;
  setSpeed(x: number | string): void;
  step(): void;
  stats(): string;
  /** Why each worker is where it is at the moment shown, as zolt-sim's --explain gives it; [] before a run. */
  explain(): import('./machine.js').WorkerWhy[];
  trace(): string;
  replayLink(): string | null;
  /** The workers the pending draw offers, or null when no draw waits. */
  pendingChoice(): number[] | null;
  /** Answers the pending draw; false when none waits or it cannot take `worker`. */
  choose(worker: number): boolean;
  /** The run's worksheet questions, as zolt-sim's --worksheet asks them, without the answers. */
  questions(): import('./machine.js').Question[];
  /** Question mode: the question that waits, or null. */
  pendingQuestion(): import('./machine.js').Question | null;
  /** Answers the question that waits; false when none waits or `text` cannot be an answer to it. */
  answer(text: string): boolean;
  /** The questions graded so far. */
  grades(): import('./questions.js').Grade[];
  /** Question mode's answer file of the run, as zolt-sim --grade reads it; null before the run has questions. */
  answers(): string | null;
  /** The challenge played: its goal, the budget left and the verdict once decided; goal and reason in the page's language. */
  challenge(): ZoltChallenge | null;
  /** The solution file's JSON of the challenge played, as zolt-sim --verify reads it; null without one. */
  solution(): string | null;
  /** The checkpoints' moments (virtual seconds) and bytes, and the moment the run last started from (0: the start-up). */
  checkpoints(): { seconds: number[], bytes: number, from: number };
  /** Forks the run shown at its moment into run B with `changes` (changes.js), as the Compare button does. */
  fork(changes: unknown): Promise<void>;
  /** The pair's first difference (virtual seconds, null while none) and both runs' figures as zolt-sim --stats counts them; null without a pair. */
  compare(): import('./pair.js').Comparison | null;
  ready: boolean;
}

interface ZoltChallenge {
  id: string;
  goal: string;
  left: { choices: number; keys: number; seconds: number };
  verdict: { passed: boolean; why: string } | null;
}

interface Window {
  zolt: ZoltApi;
  webkitAudioContext?: typeof AudioContext;
}
