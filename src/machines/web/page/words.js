// @ts-check
// The page's own words, in Russian and in English: the two tables and what
// they are made of. texts.js puts them on the page.

/** @typedef {'ru' | 'en'} Lang */
/**
 * Words with pieces in another language: a plain string is in the page's
 * language, a pair [lang, words] in the one it names.
 * @typedef {string | Array<string | [Lang, string]>} Rich
 */
/** @typedef {{ name: Rich, meaning: Rich }} Region */
/**
 * What the words take from the module, so that no figure is written twice.
 * @typedef {object} Facts
 * @property {number} capacity places in a buffer
 * @property {string[]} workers the workers' names as the screen shows them
 * @property {string[]} buffers the buffers' names as the screen shows them
 * @property {string} ticks timer ticks a second, as a decimal
 */

/** @type {Lang[]} */
export const LANGS = ['ru', 'en'];

/** @param {string} s @returns {[Lang, string]} words of the screen, in Russian */
const ru = (s) => ['ru', s];
/** @param {string} s @returns {[Lang, string]} a name of the command line or a link, in Latin letters */
const latin = (s) => ['en', s];

// The six threads as the panel "Состояния потоков" names them: the key that
// stops and starts each, and its label (the workers' come from the module).
export const THREAD_KEYS = ['I', 'O', 'P', 'J', 'K', 'L'];
/** @param {Facts} f */
export const threadLabels = (f) => ['Заголовок', 'Музыка', ...f.workers];
// The six time values as the panel "Время (уменьшить/увеличить)" lists them,
// each with the keys that lower and raise it and its bounds (keyboard.cpp).
export const TIME_KEYS = [['1', '2'], ['3', '4'], ['5', '6'], ['7', '8'], ['9', '0'], ['E', 'R']];
const QUANTUM_MAX = 70, PACE_MIN = 1, PACE_MAX = 25;
// The pause after each item a worker handles (workers/turn.h), longer than
// any quantum: so a turn handles one item at most.
const PAUSE_SECONDS = 10;
/** @param {Facts} f @returns {string} the longest quantum in seconds */
const quantumSeconds = (f) => (QUANTUM_MAX / Number(f.ticks)).toFixed(1);
// A worker by its index, as a draw offers it: producers at even indexes.
/** @param {number} w the worker, 0 to 3 */
const isProducer = (w) => w % 2 === 0;
export const STATE_WORDS = { active: 'Активен', waiting: 'Ожидание', stopped: 'Остановлен', notStarted: 'Не запущен',
  timeUp: 'Время вышло' };

// Why "Активен ен": the labels are written straight into the screen's cells,
// no more cells than a label has letters, over whatever was there.
/** @type {Array<string | [Lang, string]>} */
const LEFTOVER_EN = ['A label is written into the field’s cells over the one before it, only as far as its ' +
  'own letters go, and nothing clears the field first; so a shorter label leaves the last letters of a longer one ' +
  'behind it: “', ru('Активен ен'), '” is “', ru(STATE_WORDS.active), '” over “', ru(STATE_WORDS.stopped), '”.'];
/** @type {Array<string | [Lang, string]>} the same, in short, for a field */
const LEFTOVER_SHORT_EN = ['A shorter label leaves the last letters of a longer one behind it: “', ru('Активен ен'),
  '” is “', ru(STATE_WORDS.active), '” over “', ru(STATE_WORDS.stopped), '”.'];

const LEFTOVER_RU = 'Метка пишется в клетки поля поверх прежней лишь на длину своих букв, и ничто не очищает ' +
  'поле заранее; поэтому более короткая метка оставляет за собой последние буквы более длинной: «Активен ен» — ' +
  'это «' + STATE_WORDS.active + '» поверх «' + STATE_WORDS.stopped + '».';
const LEFTOVER_SHORT_RU = 'Более короткая метка оставляет за собой последние буквы более длинной: «Активен ен» — ' +
  'это «' + STATE_WORDS.active + '» поверх «' + STATE_WORDS.stopped + '».';

const WHO_EN = ['the running header', 'the music', 'producer 1', 'consumer 1', 'producer 2', 'consumer 2'];

const en = {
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
  restart: 'Restart', reseed: 'New seed', volume: 'Volume', mute: 'mute', trace: 'Trace', png: 'PNG',
  link: 'Link', again: 'Run again', copy: 'Copy', copied: 'Copied',
  choice: { mode: 'scheduler mode', group: 'the scheduler’s draw: whose turn is next',
    /** @param {number} place @param {boolean} drain */
    asks: (place, drain) => 'Draw ' + place + (drain ? ' (the drain): which consumer empties its buffer?'
      : ': whose turn is next?') + ' Keys A S D F choose 0 1 2 3.',
    key: 'key',
    /** @param {number} place @param {string} entry @param {boolean} drain */
    refused: (place, entry, drain) => 'draws: entry ' + place + ' ("' + entry + '") cannot be taken ' +
      (drain ? 'in the drain, which takes 1 or 3' : 'in the run, which takes 0 to 3') + '; the run stops here.' },
  quest: { mode: 'question mode', group: 'question mode: predict the run', yourAnswer: 'Your answer',
    answer: 'Answer', notNumber: 'The answer is a whole number.', goesOn: 'The run goes on to the moment.',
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
    ru(STATE_WORDS.active), ': running; ', ru(STATE_WORDS.stopped), ': stopped; key ' + THREAD_KEYS[i] +
    ' stops and restarts it. ', ...LEFTOVER_SHORT_EN] : [
    'Written at each of its turns and by its key ' + THREAD_KEYS[i] + ', so it tells what its last turn found, ' +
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
          'on handling items, 0 to ' + QUANTUM_MAX + keys + ' A turn handles at most one item: the ' + PAUSE_SECONDS +
          ' s pause after it outlasts every quantum (' + QUANTUM_MAX + ' ticks are about ' + quantumSeconds(f) +
          ' s). So 1 to ' + QUANTUM_MAX + ' all give one item, then “', ru(STATE_WORDS.timeUp), '”; only 0 ' +
          'differs: no item, yet the turn lasts ' + PAUSE_SECONDS + ' s and ends “', ru(STATE_WORDS.timeUp),
          '”, and the worker never becomes “', ru(STATE_WORDS.waiting), '”.'] }
      : { name: i === 4 ? 'Pace of the running header' : 'Pace of the music', meaning: 'Ticks per ' +
          (i === 4 ? 'step of the header' : 'change of tone') + ', ' + PACE_MIN + ' to ' + PACE_MAX +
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
      ru(STATE_WORDS.timeUp), '”. If its buffer blocks it (full for a producer, empty for a consumer), the turn ' +
      'ends at once with “', ru(STATE_WORDS.waiting), '”, moving nothing and taking no time; a stopped worker’s ' +
      'turn ends at once too.']],
    ['Quantum', ['A worker’s time slice in timer ticks: its turn goes on handling items while fewer ticks than ' +
      'its quantum have passed. A tick is one interrupt of the PC’s timer, 1/' + f.ticks + ' s (about 55 ms). ' +
      'The ' + PAUSE_SECONDS + ' s pause after an item outlasts every quantum (at most ' + QUANTUM_MAX +
      ' ticks, about ' + quantumSeconds(f) + ' s), so a turn handles one item at most and every quantum from 1 to ' +
      QUANTUM_MAX + ' gives the same run: keys 1 to 8 change the figure, and the run only when a quantum reaches ' +
      '0. With 0 a turn handles no item, still lasts ' + PAUSE_SECONDS + ' s and ends “', ru(STATE_WORDS.timeUp),
      '”, and the worker never becomes “', ru(STATE_WORDS.waiting), '”.']],
    ['Pace', 'Timer ticks per step of the header, or per change of the music’s tone, ' + PACE_MIN + ' to ' +
      PACE_MAX + ': fewer ticks a step is a faster pace. 9 and E make the header and the music faster, 0 and R ' +
      'slower.'],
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
    ['Esc', 'end the run: the consumers empty the buffers, then the program exits'],
    ...TIME_KEYS.map(([down, up], i) => /** @type {[string, string]} */ ([down + ' / ' + up, i < 4
      ? 'lower / raise the quantum of ' + WHO_EN[i + 2] + ' (only 0 changes what its turns do)'
      : 'make ' + (i === 4 ? 'the header' : 'the music') + ' faster / slower (fewer / more ticks a ' +
        (i === 4 ? 'step' : 'tone') + ')'])),
    ...THREAD_KEYS.map((k, i) => /** @type {[string, string]} */ ([k, 'stop or restart ' + WHO_EN[i]])),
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
        'program under another schedule. After Esc, while the buffers are emptied, only the consumers (1 and 3) ' +
        'are offered.']],
      ['A blocked worker', ['Choosing a producer whose buffer is full, or a consumer whose buffer is empty, ' +
        'ends its turn at once: it shows “', ru(STATE_WORDS.waiting), '”, moves nothing and moves no virtual time, ' +
        'yet the choice is used (a challenge counts it) and the next draw comes at the same moment. So does ' +
        'choosing a stopped worker. Only with a quantum of 0 does such a turn last its ' + PAUSE_SECONDS + ' s.']],
    ] },
    questions: { title: 'Question mode', items: [
      ['A question', 'With “question mode” ticked (or mode=questions in a link) the run pauses a few seconds ' +
        'before a moment and asks what will be true then: how many items a buffer holds, what a worker’s state ' +
        'field reads, how many turns a worker has begun, or which quantum the screen shows.'],
      ['The answer', 'A whole number, or a label picked from the list. The run goes on to the moment and grades ' +
        'the answer from the run itself; the score counts the right ones.'],
      ['For the teacher', 'The questions follow from the seed, so each seed has its own; zolt-sim --worksheet ' +
        'prints them with their answers.'],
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

/** @type {typeof en} */
const ruWords = {
  title: 'zolt: шесть потоков на текстовом экране DOS',
  heading: 'zolt: шесть потоков на одном текстовом экране 80×25',
  about: (f) => ['Воссозданная текстовая демонстрация параллельных потоков для DOS. Шесть потоков делят один ' +
    'ПК: бегущий заголовок и музыка работают в прерывании таймера, а две пары «производитель — потребитель» ' +
    'передают данные через буферы по ' + f.capacity + ' мест, и планировщик даёт им ходы в случайном порядке. ' +
    'Экран — экран самой программы; раздел «Что вы видите» ниже объясняет каждую панель, поле и клавишу, а также ' +
    'режим планировщика, режим вопросов и задачи. ' +
    'Время виртуальное: его можно остановить, пройти по шагам или перейти к любому моменту.'],
  langGroup: 'Язык',
  form: 'Параметры запуска',
  header: 'Заголовок', top: 'вверху (a)', bottom: 'внизу (b)', text: 'Текст', file: 'Файл',
  convert: 'перекодировать из UTF-8', seed: 'Зерно', start: 'Запуск', ownFile: 'файл с этого компьютера…',
  chooseFile: 'Сначала выберите файл.', cannotStart: 'Запуск невозможен:',
  pause: 'Пауза', resume: 'Продолжить', step: 'Шаг', speed: 'Скорость', time: 'время', seedShown: 'зерно',
  restart: 'Заново', reseed: 'Новое зерно', volume: 'Громкость', mute: 'без звука', trace: 'Трасса', png: 'PNG',
  link: 'Ссылка', again: 'Запустить снова', copy: 'Копировать', copied: 'Скопировано',
  choice: { mode: 'режим планировщика', group: 'выбор планировщика: чей ход следующий',
    asks: (place, drain) => 'Выбор ' + place + (drain ? ' (опустошение): какой потребитель опустошает свой буфер?'
      : ': чей ход следующий?') + ' Клавиши A S D F выбирают 0 1 2 3.',
    key: 'клавиша',
    refused: (place, entry, drain) => 'draws: запись ' + place + ' («' + entry + '») не может быть взята ' +
      (drain ? 'при опустошении, где возможны 1 и 3' : 'в прогоне, где возможны 0–3') + '; прогон стоит здесь.' },
  quest: { mode: 'режим вопросов', group: 'режим вопросов: предскажите прогон', yourAnswer: 'Ваш ответ',
    answer: 'Ответить', notNumber: 'Ответ — целое число.', goesOn: 'Прогон идёт до этого момента.',
    right: (t, a) => ['Верно: в момент t = ' + t + ' с было ', ...a, '.'],
    wrong: (t, a, given) => [(given ? 'Неверно' : 'Нет ответа') + ': в момент t = ' + t + ' с было ', ...a,
      ...(given ? [', а не ', ...given, '.'] : ['.'])],
    score: (right, of) => 'Счёт: ' + right + ' из ' + of },
  challenge: { pick: 'Задача', none: 'нет', open: 'ещё не решено', passed: 'пройдена', failed: 'не пройдена',
    save: 'Сохранить решение', title: 'Задача',
    again: 'Попробовать снова',
    left: (choices, keys, time) => 'Осталось: выборов ' + choices + ', клавиш ' + keys + ', времени ' + time },
  keysTo: { program: 'клавиши → программе', paused: 'клавиши → программе (пауза)',
    field: 'клавиши → полю ввода', ended: 'клавиши → никуда: прогон окончен',
    label: 'куда идут клавиши', keys: 'клавиши, на которые отвечает программа' },
  exitStatus: (n) => 'код завершения ' + n,
  seconds: (t) => t.toFixed(1) + ' с',
  screen: 'Текстовый экран программы 80×25; его текст дан и словами',
  timeline: 'кто когда работал',
  whyTitle: 'Почему каждый поток там, где он есть',
  legend: { inTurn: 'в своём ходе', ready: 'готов', waiting: 'ожидает', stopped: 'остановлен',
    rest: ' · буферы 1 и 2 · клавиши · черта там, где начинается опустошение и где запуск кончается' },
  explainTitle: 'Что вы видите', screenTitle: 'Экран', termsTitle: 'Слова', keysTitle: 'Клавиши',
  who: ['бегущего заголовка', 'музыки', 'производителя 1', 'потребителя 1', 'производителя 2', 'потребителя 2'],
  panels: (f) => ({
      header: { name: 'Бегущий заголовок (поток 1)', meaning: 'Строка «Варнибулок. Операционные системы» ' +
        'движется влево по строке 1 или 25 (параметр «Заголовок»), на шаг через заданное число тиков (его темп).' },
      panel1: { name: '«Процесс 1»: конвейер текста', meaning: 'Потребитель 1 выводит сюда, по строке за ход, ' +
        'строки текстового файла по 39 символов, которые производитель 1 положил в буфер 1; заполненная панель ' +
        'прокручивается.' },
      panel2: { name: '«Процесс 2»: квадраты чисел', meaning: 'Потребитель 2 пишет сюда точные квадраты от 100 ' +
        'до 961, которые производитель 2 выбрал случайно и положил в буфер 2.' },
      states: { name: '«Состояния потоков»', meaning: 'Состояние каждого из шести потоков. Буква перед именем — ' +
        'клавиша, которая останавливает и снова запускает этот поток.' },
      times: { name: '«Время (уменьшить/увеличить)»', meaning: 'Шесть значений в тиках таймера (1/' + f.ticks +
        ' с): кванты четырёх рабочих потоков и темпы заголовка и музыки. Две клавиши перед именем уменьшают ' +
        'и увеличивают значение; темп — это тики на шаг, так что меньшее значение — более быстрый темп.' },
      buffers: { name: '«Заполненность буферов»', meaning: 'Насколько заполнен каждый буфер, в процентах от его ' +
        f.capacity + ' мест.' },
      esc: { name: '«Esc - выход»', meaning: 'Esc завершает запуск: производители останавливаются, потребители ' +
        'опустошают оба буфера, и программа выходит с кодом 0.' },
      background: { name: 'Фон', meaning: 'Экран вне панелей.' },
  }),
  stateField: (i, who, label) => ({ name: 'Состояние ' + who + ' («' + label + '»)', meaning: i < 2
    ? '«' + STATE_WORDS.active + '» — работает; «' + STATE_WORDS.stopped + '» — остановлен; клавиша ' +
      THREAD_KEYS[i] + ' останавливает и снова запускает его. ' + LEFTOVER_SHORT_RU
    : 'Пишется в каждом его ходе и его клавишей ' + THREAD_KEYS[i] + ', поэтому говорит о том, что застал его ' +
      'последний ход, а не о том, что сейчас в буфере. «' + STATE_WORDS.notStarted + '» — ходов ещё не было; «' +
      STATE_WORDS.active + '» — идёт его ход; «' + STATE_WORDS.timeUp + '» — его последний ход закончился, как ' +
      'кончается каждый обычный ход, после своего элемента (при кванте 0 — через ' + PAUSE_SECONDS + ' с без ' +
      'элемента); «' + STATE_WORDS.waiting + '» — его последний ход застал буфер ' +
      (isProducer(i - 2) ? 'полным' : 'пустым') + ' и ничего не переместил; это остаётся до его следующего хода, ' +
      'даже когда в буфере снова ' + (isProducer(i - 2) ? 'есть место' : 'есть элементы') + ' (то же показывает ' +
      'и запуск его клавишей между его ходами); «' + STATE_WORDS.stopped + '» — остановлен своей клавишей, она же ' +
      'снова запускает. ' + LEFTOVER_SHORT_RU }),
  timeField: (i, who, label, down, up, f) => {
    const keys = '; клавиша ' + down + ' уменьшает, ' + up + ' увеличивает.';
    return i < 4
      ? { name: 'Квант ' + who + ' («' + label + '»)', meaning: 'Сколько тиков ход ' + who + ' может ' +
          'продолжать обрабатывать элементы, от 0 до ' + QUANTUM_MAX + keys + ' Ход обрабатывает не больше ' +
          'одного элемента: пауза ' + PAUSE_SECONDS + ' с после него дольше любого кванта (' + QUANTUM_MAX +
          ' тиков — около ' + quantumSeconds(f).replace('.', ',') + ' с). Поэтому от 1 до ' + QUANTUM_MAX +
          ' всё равно: один элемент, затем «' + STATE_WORDS.timeUp + '»; отличается только 0: элемента нет, но ход ' +
          'длится ' + PAUSE_SECONDS + ' с и кончается «' + STATE_WORDS.timeUp + '», и поток никогда не ' +
          'переходит в «' + STATE_WORDS.waiting + '».' }
      : { name: i === 4 ? 'Темп бегущего заголовка' : 'Темп музыки', meaning: 'Тиков на ' +
          (i === 4 ? 'шаг заголовка' : 'смену тона') + ', от ' + PACE_MIN + ' до ' + PACE_MAX + ': чем их ' +
          'меньше, тем ' + (i === 4 ? 'быстрее бежит заголовок' : 'быстрее играет музыка') + '. Клавиша ' + down +
          ' уменьшает значение и так ускоряет ' + (i === 4 ? 'заголовок' : 'музыку') + ', ' + up + ' замедляет.' };
  },
  bufferField: (i, b, capacity) => ({ name: '«' + b + '» (' + (i ? 'квадраты чисел' : 'строки текста') + ')', meaning:
    'Доля его ' + capacity + ' мест в процентах, занятая ' + (i ? 'квадратами' : 'строками') + ', которые ' +
    'производитель ' + (i + 1) + ' уже сделал, а потребитель ' + (i + 1) + ' ещё не вывел. Полный буфер ' +
    'заставляет ждать производителя, пустой — потребителя.' }),
  terms: (f) => [
    ['Поток', 'Одна из шести работ, которые называет экран: бегущий заголовок, музыка, производитель 1, ' +
      'потребитель 1, производитель 2 и потребитель 2. Заголовок и музыка работают в прерывании таймера; ' +
      'четыре рабочих потока получают ходы, которые планировщик выбирает случайно.'],
    ['Ход', 'То, что делает рабочий поток, когда планировщик выбрал его: его метка показывает «' +
      STATE_WORDS.active + '», он обрабатывает один элемент (при кванте 0 — ни одного), ждёт ' + PAUSE_SECONDS +
      ' с и пишет «' + STATE_WORDS.timeUp + '». Если его держит буфер (полный — производителя, пустой — ' +
      'потребителя), ход кончается сразу с «' + STATE_WORDS.waiting + '», ничего не перемещая и не занимая времени; ход ' +
      'остановленного потока тоже кончается сразу.'],
    ['Квант', 'Отрезок времени рабочего потока в тиках таймера: его ход продолжает обрабатывать элементы, ' +
      'пока прошло меньше тиков, чем квант. Тик — одно прерывание таймера ПК, 1/' + f.ticks + ' с (около ' +
      '55 мс). Пауза ' + PAUSE_SECONDS + ' с после элемента дольше любого кванта (не больше ' + QUANTUM_MAX +
      ' тиков, около ' + quantumSeconds(f).replace('.', ',') + ' с), так что ход обрабатывает не больше ' +
      'одного элемента, и любой квант от 1 до ' + QUANTUM_MAX + ' даёт тот же прогон: клавиши 1–8 меняют ' +
      'число, а прогон — только когда квант доходит до 0. При 0 ход не обрабатывает ни одного элемента, ' +
      'всё равно длится ' + PAUSE_SECONDS + ' с и кончается «' + STATE_WORDS.timeUp + '», и поток никогда не ' +
      'переходит в «' + STATE_WORDS.waiting + '».'],
    ['Темп', 'Тиков таймера на шаг заголовка или на смену тона музыки, от ' + PACE_MIN + ' до ' + PACE_MAX +
      ': меньше тиков на шаг — быстрее темп. 9 и E ускоряют заголовок и музыку, 0 и R замедляют.'],
    ['Буфер', 'Очередь не более чем из ' + f.capacity + ' элементов между производителем и его потребителем: ' +
      'в буфере 1 строки текста, в буфере 2 квадраты чисел.'],
    ['Метка состояния («' + STATE_WORDS.active + '», «' + STATE_WORDS.waiting + '», «' + STATE_WORDS.timeUp +
      '»)', 'Метку рабочего потока пишут только его ходы и его клавиша, поэтому она показывает его последний ' +
      'ход: «' + STATE_WORDS.waiting + '» остаётся до его следующего хода, даже когда в буфере снова есть ' +
      'место (или элементы). ' + LEFTOVER_RU],
    ['«' + STATE_WORDS.timeUp + '»', 'Конец каждого обычного хода, а не признак беды: поток обработал свой ' +
      'элемент (или, при кванте 0, выждал паузу), и его ход окончен.'],
    ['«' + STATE_WORDS.waiting + '»', 'Рабочий поток, которого в его последнем ходе удержал буфер: ' +
      'производитель у полного буфера, потребитель у пустого. Он снова становится активным только в начале ' +
      'своего следующего хода, если буфер тогда его пускает. Поток, которого буфер не держит и у которого ' +
      'сейчас нет хода, готов (активен).'],
    ['«' + STATE_WORDS.stopped + '»', 'Поток, выключенный своей клавишей; та же клавиша снова его запускает.'],
  ],
  keys: () => [
    ['Esc', 'завершить запуск: потребители опустошают буферы, затем программа выходит'],
    ...TIME_KEYS.map(([down, up], i) => /** @type {[string, string]} */ ([down + ' / ' + up, i < 4
      ? 'уменьшить / увеличить квант ' + ['производителя 1', 'потребителя 1', 'производителя 2', 'потребителя 2'][i] +
        ' (что делают его ходы, меняет только 0)'
      : (i === 4 ? 'ускорить / замедлить заголовок' : 'ускорить / замедлить музыку') + ' (меньше / больше тиков ' +
        (i === 4 ? 'на шаг' : 'на тон') + ')'])),
    ...THREAD_KEYS.map((k, i) => /** @type {[string, string]} */ ([k, 'остановить или снова запустить ' +
      ['бегущий заголовок', 'музыку', 'производителя 1', 'потребителя 1', 'производителя 2', 'потребителя 2'][i]])),
  ],
  modes: () => ({
    scheduler: { title: 'Режим планировщика', items: [
      ['Выбор', ['Перед каждым ходом планировщик выбирает, чей ход следующий, случайно по зерну. Если отмечен ' +
        '«режим планировщика» (или в ссылке ', latin('mode=scheduler'), '), выбираете вы: прогон, а с ним и ' +
        'виртуальное время, стоит, пока вы не выберете.']],
      ['Варианты', 'Кнопка на каждый поток, который можно выбрать: его номер (0 — производитель 1, 1 — ' +
        'потребитель 1, 2 — производитель 2, 3 — потребитель 2), клавиша, которая его выбирает (A S D F), и ' +
        'метка из его поля состояния. Выбор того, что выбрало бы зерно, даёт прогон самого зерна; любой другой ' +
        'выбор — та же программа при другом порядке ходов. После Esc, пока буферы опустошаются, предлагаются ' +
        'только потребители (1 и 3).'],
      ['Поток, которого держит буфер', 'Если выбрать производителя при полном буфере или потребителя при ' +
        'пустом, его ход кончается сразу: он показывает «' + STATE_WORDS.waiting + '», ничего не перемещает и ' +
        'не сдвигает виртуальное время, но выбор израсходован (задача его считает), и следующий выбор приходит ' +
        'в тот же момент. Так же и с остановленным потоком. Только при кванте 0 такой ход длится свои ' +
        PAUSE_SECONDS + ' с.'],
    ] },
    questions: { title: 'Режим вопросов', items: [
      ['Вопрос', ['Если отмечен «режим вопросов» (или в ссылке ', latin('mode=questions'), '), прогон за ' +
        'несколько секунд до некоторого момента встаёт и спрашивает, что будет тогда: сколько элементов в ' +
        'буфере, что написано в поле состояния потока, сколько ходов поток начал или какой квант показывает ' +
        'экран.']],
      ['Ответ', 'Целое число или метка из списка. Прогон идёт до этого момента и оценивает ответ по самому ' +
        'прогону; счёт — число верных ответов.'],
      ['Для учителя', ['Вопросы следуют из зерна, у каждого зерна свои; ', latin('zolt-sim --worksheet'),
        ' печатает их с ответами.']],
    ] },
    challenges: { title: 'Задачи', items: [
      ['Задача', ['Цель в настоящей программе, выбранная в списке «Задача» формы, где у каждой видна её цель, ' +
        'или в ссылке ', latin('challenge=ID'), '. Она идёт в режиме планировщика, с собственным зерном задачи, ' +
        'если оно есть.']],
      ['Запас', 'Не больше стольких-то выборов (ваших), клавиш и виртуальных секунд; панель показывает, ' +
        'сколько осталось. Выбор, ход которого кончается сразу, например у потока, которого держит буфер, ' +
        'тоже израсходован.'],
      ['Итог', 'Решает запись самого прогона: пройдена, когда цель достигнута в пределах запаса, не пройдена, ' +
        'когда запас кончился раньше.'],
      ['Решение', ['«Сохранить решение» сохраняет прогон (зерно, клавиши и выборы) в маленький файл ',
        latin('JSON'), ', который ', latin('zolt-sim --verify'), ' проверяет снова.']],
    ] },
  }),
  count: (n, capacity) => n + ' из ' + capacity,
};

/** @type {Record<Lang, typeof en>} */
export const WORDS = { ru: ruWords, en };
