// @ts-check
// The page's words in English.
import { PAUSE_SECONDS, STATE_WORDS, drainDraw, isProducer, pace, paceKeys, quantum, quantumKeys, quantumSeconds,
  quitKey, ru, runDraw, threadKeys, timeKeys } from './words_shared.js';

/** @typedef {import('./words_shared.js').Lang} Lang */
/** @typedef {import('./words_shared.js').Rich} Rich */
/** @typedef {import('./words_shared.js').Region} Region */
/** @typedef {import('./words_shared.js').Facts} Facts */

// no more cells than a label has letters, over whatever was there.
/** @type {Array<string | [Lang, string]>} */
const LEFTOVER_EN = ['A label is written into the field’s cells over the one before it, only as far as its ' +
  'own letters go, and nothing clears the field first; so a shorter label leaves the last letters of a longer one ' +
  'behind it: “', ru('Активен ен'), '” is “', ru(STATE_WORDS.active), '” over “', ru(STATE_WORDS.stopped), '”.'];
/** @type {Array<string | [Lang, string]>} the same, in short, for a field */
const LEFTOVER_SHORT_EN = ['A shorter label leaves the last letters of a longer one behind it: “', ru('Активен ен'),
  '” is “', ru(STATE_WORDS.active), '” over “', ru(STATE_WORDS.stopped), '”.'];

const WHO_EN = ['the running header', 'the music', 'producer 1', 'consumer 1', 'producer 2', 'consumer 2'];

export const en = {
  title: 'zolt: six threads on a DOS text screen',
  heading: 'zolt: six threads on one 80×25 text screen',
  /** @param {Facts} f @returns {Rich} */
  about: (f) => ['A DOS text-mode demonstration of concurrent threads, re-created. Six threads share one PC: ' +
    'a running header and music run inside the timer interrupt, and two producer–consumer pairs pass ' +
    'items through buffers of ' + f.capacity + ' while a scheduler gives them turns at random. The screen is the ' +
    'program’s own, in Russian; “What you see” below explains every panel, field and key, and the ways to play ' +
    'the run: scheduler mode, question mode and challenges. Time is virtual: pause it, step it or go to any moment.'],
  langGroup: 'Language',
  form: 'Run settings',
  header: 'Header', top: 'top (a)', bottom: 'bottom (b)', text: 'Text', file: 'File',
  convert: 'convert from UTF-8', seed: 'Seed', start: 'Start', ownFile: 'a file from this computer…',
  chooseFile: 'Choose a file first.', cannotStart: 'The run cannot start:',
  pause: 'Pause', resume: 'Resume', step: 'Step', speed: 'Speed', time: 'time', seedShown: 'seed',
  variantShown: 'a variant of the program:',
  restart: 'Restart', reseed: 'New seed', volume: 'Volume', mute: 'mute', trace: 'Trace', png: 'PNG',
  link: 'Link', again: 'Run again', copy: 'Copy', copied: 'Copied',
  pair: { compare: 'Compare', fork: 'Fork', stop: 'Stop comparing', keys: 'B’s keys (T:NAME, …)',
    draws: 'B’s next draws (0–3, …)', pause: 'B’s pause from now on, ms', policy: 'B’s scheduler',
    samePolicy: 'as A’s', screenB: 'run B’s screen', timelineB: 'run B: who ran when',
    /** @param {number} t @param {string} variant B's, '' for the program as written */
    forked: (t, variant) => 'A: the run shown (left or top) · B: forked from it at ' + t.toFixed(1) + ' s (right or bottom)' +
      (variant ? ', a variant of the program: ' + variant : ''),
    same: 'no difference so far',
    /** @param {number} t */
    differs: (t) => 'first difference at ' + t.toFixed(4) + ' s',
    workerHeads: ['turns', 'items'], secondHeads: ['in turn, s', 'ready, s', 'waiting, s', 'stopped, s'],
    bufferHeads: ['mean', 'full, s', 'empty, s'] },
  choice: { mode: 'scheduler mode', group: 'the scheduler’s draw: whose turn is next',
    /** @param {number} place @param {boolean} drain */
    asks: (place, drain) => 'Draw ' + place + (drain ? ' (the drain): which consumer empties its buffer?'
      : ': whose turn is next?') + ' Keys A S D F choose 0 1 2 3.',
    key: 'key',
    /** @param {number} place @param {string} entry @param {boolean} drain */
    refused: (place, entry, drain) => 'draws: entry ' + place + ' ("' + entry + '") cannot be taken ' +
      (drain ? 'in the drain, which takes ' + drainDraw().join(' or ')
        : 'in the run, which takes ' + runDraw()[0] + ' to ' + runDraw()[runDraw().length - 1]) + '; the run stops here.' },
  quest: { mode: 'question mode', group: 'question mode: predict the run', yourAnswer: 'Your answer',
    answer: 'Answer', save: 'Save answers', notNumber: 'The answer is a whole number.',
    goesOn: 'The run goes on to the moment.',
    /** @param {number} t @returns {string} a seek stopped at the question that waits */
    stopped: (t) => 'The run stops at t = ' + t + ' s, where this question is asked: answer it to go further.',
    /** @param {number} t @param {Array<string | [Lang, string]>} a the answer @returns {Rich} */
    right: (t, a) => ['Right: at t = ' + t + ' s it was ', ...a, '.'],
    /**
     * @param {number} t @param {Array<string | [Lang, string]>} a
     * @param {Array<string | [Lang, string]> | null} given null: none came before the moment
     * @returns {Rich}
     */
    wrong: (t, a, given) => [(given ? 'Wrong' : 'No answer') + ': at t = ' + t + ' s it was ', ...a,
      ...(given ? [', not ', ...given, '.'] : ['.'])],
    /** @param {number} right @param {number} of */
    score: (right, of) => 'Score: ' + right + ' of ' + of },
  challenge: { pick: 'Challenge', none: 'none', open: 'not decided yet', passed: 'passed', failed: 'failed',
    save: 'Save solution', title: 'Challenge',
    again: 'Try again',
    /** @param {number} choices @param {number} keys @param {string} time */
    left: (choices, keys, time) => 'Left: ' + choices + ' choices, ' + keys + ' keys, ' + time },
  teacher: { label: 'A teacher’s file (challenge or question set)',
    /** @param {string} id @param {number} n */
    setTaken: (id, n) => 'Question set “' + id + '”: ' + n + ' questions, asked in question mode from the start on.' },
  student: { label: 'Your name', ok: 'OK', why: 'Your name goes into the solution and its file’s name; ' +
    'the page keeps it for next time.',
    /** @param {number} n */
    refused: (n) => 'A name is 1 to ' + n + ' characters, none of them a control character.' },
  keysTo: { program: 'keys → program', paused: 'keys → program (paused)',
    field: 'keys → the field being typed in', ended: 'keys → nowhere: the run has ended',
    label: 'where the keys go', keys: 'the keys the program acts on' },
  /** @param {number | null} n */
  exitStatus: (n) => 'exit status ' + n,
  /** @param {number} t virtual seconds */
  seconds: (t) => t.toFixed(1) + ' s',
  screen: '80×25 text screen of the program, in Russian; its text is also given in words',
  timeline: 'who ran when',
  whyTitle: 'Why each worker is where it is',
  legend: { inTurn: 'in its turn', ready: 'ready', waiting: 'waiting', stopped: 'stopped',
    rest: ' · buffers 1 and 2 · keys · a line where the drain begins and where the run ends' },
  explainTitle: 'What you see', screenTitle: 'The screen', termsTitle: 'Words', keysTitle: 'Keys',
  who: WHO_EN,
  /** @param {Facts} f @returns {Record<string, Region>} the parts of the screen that are one of a kind */
  panels: (f) => ({
      header: { name: 'Running header (thread 1)', meaning: ['The line ', ru('Варнибулок. Операционные системы'),
        ' moves left along row 1 or row 25 (the Header setting), a step every so many ticks (its pace).'] },
      panel1: { name: [ru('Процесс 1'), ': the text pipeline'], meaning: 'Consumer 1 shows here, a line a turn, ' +
        'the lines of 39 characters of the text file that producer 1 put into buffer 1; the panel scrolls when full.' },
      panel2: { name: [ru('Процесс 2'), ': the square numbers'], meaning: 'Consumer 2 writes here the perfect ' +
        'squares from 100 to 961 that producer 2 drew and put into buffer 2.' },
      states: { name: [ru('Состояния потоков'), ': thread states'], meaning: 'The state of each of the six ' +
        'threads. The letter before a name is the key that stops and restarts that thread.' },
      times: { name: [ru('Время (уменьшить/увеличить)'), ': time values'], meaning: 'Six values in timer ticks ' +
        '(1/' + f.ticks + ' s): the four workers’ quanta and the paces of the header and the music. The two keys ' +
        'before a name lower and raise its value; a pace is ticks a step, so its lower value is the faster pace.' },
      buffers: { name: [ru('Заполненность буферов'), ': buffer fill'], meaning: 'How full each buffer is, ' +
        'in percent of its ' + f.capacity + ' places.' },
      esc: { name: [ru('Esc - выход'), ': exit'], meaning: 'Esc ends the run: the producers stop, the consumers ' +
        'empty both buffers and the program exits with status 0.' },
      background: { name: 'Background', meaning: 'The screen outside the panels.' },
  }),
  /** @param {number} i the thread, from 0 @param {string} who @param {string} label @returns {Region} */
  stateField: (i, who, label) => ({ name: ['State of ' + who + ' (', ru(label), ')'], meaning: i < 2 ? [
    ru(STATE_WORDS.active), ': running; ', ru(STATE_WORDS.stopped), ': stopped; key ' + threadKeys()[i] +
    ' stops and restarts it. ', ...LEFTOVER_SHORT_EN] : [
    'Written at each of its turns and by its key ' + threadKeys()[i] + ', so it tells what its last turn found, ' +
    'not what its buffer holds now. ', ru(STATE_WORDS.notStarted), ': no turn yet; ', ru(STATE_WORDS.active),
    ': its turn is under way; ', ru(STATE_WORDS.timeUp), ': its last turn ended as every ordinary one does, ' +
    'after its item (with a quantum of 0, after ' + PAUSE_SECONDS + ' s with none); ', ru(STATE_WORDS.waiting),
    ': its last turn found its buffer ' + (isProducer(i - 2) ? 'full' : 'empty') + ' and moved nothing, and this ' +
    'stays until its next turn, even once the buffer ' + (isProducer(i - 2) ? 'has room' : 'holds items') +
    ' again (a restart by its key between its turns shows it too); ', ru(STATE_WORDS.stopped),
    ': stopped by its key, which restarts it. ', ...LEFTOVER_SHORT_EN] }),
  /**
   * @param {number} i the time value, from 0: the four quanta, then the paces
   * @param {string} who @param {string} label @param {string} down @param {string} up @param {Facts} f
   * @returns {Region}
   */
  timeField: (i, who, label, down, up, f) => {
    const keys = '; key ' + down + ' lowers it, ' + up + ' raises it.';
    return i < 4
      ? { name: ['Quantum of ' + who + ' (', ru(label), ')'], meaning: ['Ticks a turn of ' + who + ' may go ' +
          'on handling items, ' + quantum().min + ' to ' + quantum().max + keys + ' As written, a turn handles at most one item: the ' + PAUSE_SECONDS +
          ' s pause after it outlasts every quantum (' + quantum().max + ' ticks are about ' + quantumSeconds(f) +
          ' s). So 1 to ' + quantum().max + ' all give one item, then “', ru(STATE_WORDS.timeUp), '”; only 0 ' +
          'differs: no item, yet the turn lasts ' + PAUSE_SECONDS + ' s and ends “', ru(STATE_WORDS.timeUp),
          '”, and the worker never becomes “', ru(STATE_WORDS.waiting), '”. Under a variant with a shorter pause ' +
          'the quantum decides how many items a turn handles.'] }
      : { name: i === 4 ? 'Pace of the running header' : 'Pace of the music', meaning: 'Ticks per ' +
          (i === 4 ? 'step of the header' : 'change of tone') + ', ' + pace().min + ' to ' + pace().max +
          ': the fewer, the faster ' + (i === 4 ? 'the header runs' : 'the music plays') + '. Key ' + down +
          ' lowers it and so makes ' + (i === 4 ? 'the header' : 'the music') + ' faster, ' + up + ' slower.' };
  },
  /** @param {number} i the buffer, from 0 @param {string} b its name @param {number} capacity @returns {Region} */
  bufferField: (i, b, capacity) => ({ name: [ru(b), i ? ' (square numbers)' : ' (lines of text)'], meaning:
    'Percent of its ' + capacity + ' places taken by ' + (i ? 'squares' : 'lines') + ' that producer ' + (i + 1) +
    ' has made and consumer ' + (i + 1) + ' has not shown yet. A full buffer makes its producer wait, an ' +
    'empty one its consumer.' }),
  /** @param {Facts} f @returns {Array<[Rich, Rich]>} */
  terms: (f) => [
    ['Thread', 'One of the six activities the screen names: the running header, the music, producer 1, ' +
      'consumer 1, producer 2 and consumer 2. The header and the music run inside the timer interrupt; the ' +
      'four workers take turns that the scheduler draws at random.'],
    ['Turn', ['What a worker does when the scheduler draws it: its label shows “', ru(STATE_WORDS.active),
      '”, it handles one item (none with a quantum of 0), pauses ' + PAUSE_SECONDS + ' s and writes “',
      ru(STATE_WORDS.timeUp), '”; that is the program as written: under a variant with a shorter pause it goes on ' +
      'handling items, pausing after each, until its quantum runs out. If its buffer blocks it (full for a producer, empty for a consumer), the turn ' +
      'ends at once with “', ru(STATE_WORDS.waiting), '”, moving nothing and taking no time; a stopped worker’s ' +
      'turn ends at once too.']],
    ['Quantum', ['A worker’s time slice in timer ticks: its turn goes on handling items while fewer ticks than ' +
      'its quantum have passed. A tick is one interrupt of the PC’s timer, 1/' + f.ticks + ' s (about 55 ms). ' +
      'As written, the ' + PAUSE_SECONDS + ' s pause after an item outlasts every quantum (at most ' + quantum().max +
      ' ticks, about ' + quantumSeconds(f) + ' s), so a turn handles one item at most and every quantum from 1 to ' +
      quantum().max + ' gives the same run: keys ' + quantumKeys().join(' to ') + ' change the figure, and the run only when a quantum reaches ' +
      '0. With 0 a turn handles no item, still lasts ' + PAUSE_SECONDS + ' s and ends “', ru(STATE_WORDS.timeUp),
      '”, and the worker never becomes “', ru(STATE_WORDS.waiting), '”. Under a variant with a shorter pause a turn ' +
      'handles as many items as its quantum lasts for.']],
    ['Pace', 'Timer ticks per step of the header, or per change of the music’s tone, ' + pace().min + ' to ' +
      pace().max + ': fewer ticks a step is a faster pace. ' + paceKeys()[0][0] + ' and ' + paceKeys()[1][0] + ' make the header and ' +
      'the music faster, ' + paceKeys()[0][1] + ' and ' + paceKeys()[1][1] + ' slower.'],
    ['Buffer', 'A queue of at most ' + f.capacity + ' items between a producer and its consumer: buffer 1 ' +
      'holds lines of text, buffer 2 square numbers.'],
    [['State label (', ru(STATE_WORDS.active), ', ', ru(STATE_WORDS.waiting), ', ', ru(STATE_WORDS.timeUp),
      ')'], ['A worker’s label is written only at its turns and by its key, so it shows its last turn: “',
      ru(STATE_WORDS.waiting), '” stays until the worker’s next turn, even after its buffer has room (or items) ' +
      'again. ', ...LEFTOVER_EN]],
    [['Time is up (', ru(STATE_WORDS.timeUp), ')'], 'The end of every ordinary turn, not a sign of a problem: ' +
      'the worker handled its item (or, with a quantum of 0, waited out the pause) and its turn is over.'],
    [['Waiting (', ru(STATE_WORDS.waiting), ')'], 'A worker whose buffer blocked it at its last turn: a ' +
      'producer at a full buffer, a consumer at an empty one. It becomes active again only at the start of its ' +
      'own next turn, if its buffer then lets it. A worker that is not in its turn and is not blocked is ready ' +
      '(active).'],
    [['Stopped (', ru(STATE_WORDS.stopped), ')'], 'A thread switched off by its key; the same key starts it ' +
      'again.'],
  ],
  /** @returns {Array<[string, string]>} */
  keys: () => [
    [quitKey(), 'end the run: the consumers empty the buffers, then the program exits'],
    ...timeKeys().map(([down, up], i) => /** @type {[string, string]} */ ([down + ' / ' + up, i < 4
      ? 'lower / raise the quantum of ' + WHO_EN[i + 2] + ' (only 0 changes what its turns do)'
      : 'make ' + (i === 4 ? 'the header' : 'the music') + ' faster / slower (fewer / more ticks a ' +
        (i === 4 ? 'step' : 'tone') + ')'])),
    ...threadKeys().map((k, i) => /** @type {[string, string]} */ ([k, 'stop or restart ' + WHO_EN[i]])),
  ],
  /**
   * The three ways of playing the run, each a heading and its words.
   * @returns {Record<'scheduler' | 'questions' | 'challenges', { title: string, items: Array<[Rich, Rich]> }>}
   */
  modes: () => ({
    scheduler: { title: 'Scheduler mode', items: [
      ['A draw', 'Before each turn the scheduler draws which worker runs next, at random from the seed. With ' +
        '“scheduler mode” ticked (or mode=scheduler in a link) you make the draws: the run, virtual time ' +
        'with it, stands still until you choose.'],
      ['The choices', ['A button for each worker the draw can take, with its index (0 producer 1, 1 consumer 1, ' +
        '2 producer 2, 3 consumer 2), the key that chooses it (A S D F) and the label its state field shows. ' +
        'Choosing what the seed would have drawn gives the seed’s own run; any other choice runs the same ' +
        'program under another schedule. After ' + quitKey() + ', while the buffers are emptied, only the consumers (' +
        drainDraw().join(' and ') + ') ' +
        'are offered.']],
      ['A blocked worker', ['Choosing a producer whose buffer is full, or a consumer whose buffer is empty, ' +
        'ends its turn at once: it shows “', ru(STATE_WORDS.waiting), '”, moves nothing and moves no virtual time, ' +
        'yet the choice is used (a challenge counts it) and the next draw comes at the same moment. So does ' +
        'choosing a stopped worker. Only with a quantum of 0 does such a turn last its ' + PAUSE_SECONDS + ' s.']],
    ] },
    questions: { title: 'Question mode', items: [
      ['A question', 'With “question mode” ticked (or mode=questions in a link) the run pauses before a moment ' +
        'and asks what will be true then: how many items a buffer holds, what a worker’s state ' +
        'field reads, how many turns a worker has begun, or which quantum the screen shows. Neither the slider ' +
        'nor a seek goes past a question still to answer: the run stops where it is asked.'],
      ['The answer', 'A whole number, or a label picked from the list. The run goes on to the moment and grades ' +
        'the answer from the run itself; the score counts the right ones.'],
      ['For the teacher', 'The questions follow from the seed, so each seed has its own; zolt-sim --worksheet ' +
        'prints them with their answers. A set of one’s own (or a challenge) is picked as “A teacher’s file” ' +
        'in the form; the link then carries it.'],
    ] },
    challenges: { title: 'Challenges', items: [
      ['A challenge', 'A goal on the real program, picked in the form’s “Challenge” list, where each shows its ' +
        'goal, or by challenge=ID in a link. It is played in scheduler mode, with the challenge’s own seed if it ' +
        'has one.'],
      ['The budget', 'At most so many choices (the draws you make), keys and virtual seconds; the panel shows ' +
        'what is left. A choice whose turn ends at once, such as a blocked worker’s, is used all the same.'],
      ['The verdict', 'The run’s own record decides: passed when the goal is reached within the budget, failed ' +
        'when the budget runs out first.'],
      ['The solution', '“Save solution” saves the run (its seed, keys and draws) as a small JSON file, which ' +
        'zolt-sim --verify judges again.'],
    ] },
  }),
  /** @param {number} n @param {number} capacity */
  count: (n, capacity) => n + ' of ' + capacity,
};

/** @typedef {typeof en} Words */
