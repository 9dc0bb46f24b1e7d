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

// The six threads as the panel "Состояния потоков" names them: the key that
// stops and starts each, and its label (the workers' come from the module).
export const THREAD_KEYS = ['I', 'O', 'P', 'J', 'K', 'L'];
/** @param {Facts} f */
export const threadLabels = (f) => ['Заголовок', 'Музыка', ...f.workers];
// The six time values as the panel "Время (уменьшить/увеличить)" lists them,
// each with the keys that lower and raise it and its bounds (keyboard.cpp).
export const TIME_KEYS = [['1', '2'], ['3', '4'], ['5', '6'], ['7', '8'], ['9', '0'], ['E', 'R']];
const QUANTUM_MAX = 70, PACE_MIN = 1, PACE_MAX = 25;
export const STATE_WORDS = { active: 'Активен', waiting: 'Ожидание', stopped: 'Остановлен', notStarted: 'Не запущен',
  timeUp: 'Время вышло' };

const WHO_EN = ['the running header', 'the music', 'producer 1', 'consumer 1', 'producer 2', 'consumer 2'];

const en = {
  title: 'zolt: six threads on a DOS text screen',
  heading: 'zolt: six threads on one 80×25 text screen',
  /** @param {Facts} f @returns {Rich} */
  about: (f) => ['A DOS text-mode demonstration of concurrent threads, re-created. Six threads share one PC: ' +
    'a running header and music run inside the timer interrupt, and two producer–consumer pairs pass ' +
    'items through buffers of ' + f.capacity + ' while a scheduler gives them turns at random. The screen is the ' +
    'program’s own, in Russian; “What you see” below explains every panel, field and key. Time is virtual: ' +
    'pause it, step it or go to any moment.'],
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
        'before a name lower and raise its value.' },
      buffers: { name: [ru('Заполненность буферов'), ': buffer fill'], meaning: 'How full each buffer is, ' +
        'in percent of its ' + f.capacity + ' places.' },
      esc: { name: [ru('Esc - выход'), ': exit'], meaning: 'Esc ends the run: the producers stop, the consumers ' +
        'empty both buffers and the program exits with status 0.' },
      background: { name: 'Background', meaning: 'The screen outside the panels.' },
  }),
  /** @param {number} i the thread, from 0 @param {string} who @param {string} label @returns {Region} */
  stateField: (i, who, label) => ({ name: ['State of ' + who + ' (', ru(label), ')'], meaning: [
    ru(STATE_WORDS.active), ': running; ', ...(i < 2 ? [] : [ru(STATE_WORDS.waiting), ': waiting; ']),
    ru(STATE_WORDS.stopped), ': stopped; ', ...(i < 2 ? [] : [ru(STATE_WORDS.notStarted),
      ': no turn yet; ', ru(STATE_WORDS.timeUp), ': its last turn used up its quantum; ']),
    'key ' + THREAD_KEYS[i] + ' stops and restarts it.'] }),
  /**
   * @param {number} i the time value, from 0: the four quanta, then the paces
   * @param {string} who @param {string} label @param {string} down @param {string} up
   * @returns {Region}
   */
  timeField: (i, who, label, down, up) => {
    const keys = '; key ' + down + ' lowers it, ' + up + ' raises it.';
    return i < 4
      ? { name: ['Quantum of ' + who + ' (', ru(label), ')'], meaning: 'The most ticks one turn ' +
          'of ' + who + ' may last, 0 to ' + QUANTUM_MAX + keys }
      : { name: i === 4 ? 'Pace of the running header' : 'Pace of the music', meaning: 'Ticks per ' +
          (i === 4 ? 'step of the header' : 'change of tone') + ', ' + PACE_MIN + ' to ' + PACE_MAX + keys };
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
    ['Quantum', 'A worker’s time slice: the most timer ticks one of its turns may last. A tick is one interrupt ' +
      'of the PC’s timer, 1/' + f.ticks + ' s (about 55 ms).'],
    ['Buffer', 'A queue of at most ' + f.capacity + ' items between a producer and its consumer: buffer 1 ' +
      'holds lines of text, buffer 2 square numbers.'],
    [['Waiting (', ru(STATE_WORDS.waiting), ')'], 'A worker that may go on but is not in its turn, or that its ' +
      'buffer holds back: a producer at a full buffer, a consumer at an empty one.'],
    [['Stopped (', ru(STATE_WORDS.stopped), ')'], 'A thread switched off by its key; the same key starts it ' +
      'again.'],
  ],
  /** @returns {Array<[string, string]>} */
  keys: () => [
    ['Esc', 'end the run: the consumers empty the buffers, then the program exits'],
    ...TIME_KEYS.map(([down, up], i) => /** @type {[string, string]} */ ([down + ' / ' + up, 'lower / raise ' +
      ['the quantum of producer 1', 'the quantum of consumer 1', 'the quantum of producer 2',
        'the quantum of consumer 2', 'the pace of the header', 'the pace of the music'][i]])),
    ...THREAD_KEYS.map((k, i) => /** @type {[string, string]} */ ([k, 'stop or restart ' + WHO_EN[i]])),
  ],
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
    'Экран — экран самой программы; раздел «Что вы видите» ниже объясняет каждую панель, поле и клавишу. ' +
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
        'и увеличивают значение.' },
      buffers: { name: '«Заполненность буферов»', meaning: 'Насколько заполнен каждый буфер, в процентах от его ' +
        f.capacity + ' мест.' },
      esc: { name: '«Esc - выход»', meaning: 'Esc завершает запуск: производители останавливаются, потребители ' +
        'опустошают оба буфера, и программа выходит с кодом 0.' },
      background: { name: 'Фон', meaning: 'Экран вне панелей.' },
  }),
  stateField: (i, who, label) => ({ name: 'Состояние ' + who + ' («' + label + '»)', meaning:
        '«' + STATE_WORDS.active + '» — работает; ' + (i < 2 ? '' : '«' + STATE_WORDS.waiting + '» — ждёт; ') +
        '«' + STATE_WORDS.stopped + '» — остановлен; ' + (i < 2 ? '' : '«' + STATE_WORDS.notStarted +
          '» — ещё не получал хода; «' + STATE_WORDS.timeUp + '» — его последний ход исчерпал квант; ') +
        'клавиша ' + THREAD_KEYS[i] + ' останавливает и снова запускает его.' }),
  timeField: (i, who, label, down, up) => {
    const keys = '; клавиша ' + down + ' уменьшает, ' + up + ' увеличивает.';
    return i < 4
      ? { name: 'Квант ' + who + ' («' + label + '»)', meaning: 'Наибольшее число тиков, ' +
          'которое может длиться один ход ' + who + ', от 0 до ' + QUANTUM_MAX + keys }
      : { name: i === 4 ? 'Темп бегущего заголовка' : 'Темп музыки', meaning: 'Тиков на ' +
          (i === 4 ? 'шаг заголовка' : 'смену тона') + ', от ' + PACE_MIN + ' до ' + PACE_MAX + keys };
  },
  bufferField: (i, b, capacity) => ({ name: '«' + b + '» (' + (i ? 'квадраты чисел' : 'строки текста') + ')', meaning:
    'Доля его ' + capacity + ' мест в процентах, занятая ' + (i ? 'квадратами' : 'строками') + ', которые ' +
    'производитель ' + (i + 1) + ' уже сделал, а потребитель ' + (i + 1) + ' ещё не вывел. Полный буфер ' +
    'заставляет ждать производителя, пустой — потребителя.' }),
  terms: (f) => [
    ['Поток', 'Одна из шести работ, которые называет экран: бегущий заголовок, музыка, производитель 1, ' +
      'потребитель 1, производитель 2 и потребитель 2. Заголовок и музыка работают в прерывании таймера; ' +
      'четыре рабочих потока получают ходы, которые планировщик выбирает случайно.'],
    ['Квант', 'Отрезок времени рабочего потока: наибольшее число тиков таймера, которое может длиться его ' +
      'ход. Тик — одно прерывание таймера ПК, 1/' + f.ticks + ' с (около 55 мс).'],
    ['Буфер', 'Очередь не более чем из ' + f.capacity + ' элементов между производителем и его потребителем: ' +
      'в буфере 1 строки текста, в буфере 2 квадраты чисел.'],
    ['Ожидание', 'Рабочий поток, который может продолжать, но сейчас не его ход, или которого держит буфер: ' +
      'производитель у полного буфера, потребитель у пустого.'],
    ['Остановлен', 'Поток, выключенный своей клавишей; та же клавиша снова его запускает.'],
  ],
  keys: () => [
    ['Esc', 'завершить запуск: потребители опустошают буферы, затем программа выходит'],
    ...TIME_KEYS.map(([down, up], i) => /** @type {[string, string]} */ ([down + ' / ' + up, 'уменьшить / ' +
      'увеличить ' + ['квант производителя 1', 'квант потребителя 1', 'квант производителя 2',
      'квант потребителя 2', 'темп заголовка', 'темп музыки'][i]])),
    ...THREAD_KEYS.map((k, i) => /** @type {[string, string]} */ ([k, 'остановить или снова запустить ' +
      ['бегущий заголовок', 'музыку', 'производителя 1', 'потребителя 1', 'производителя 2', 'потребителя 2'][i]])),
  ],
  count: (n, capacity) => n + ' из ' + capacity,
};

/** @type {Record<Lang, typeof en>} */
export const WORDS = { ru: ruWords, en };
