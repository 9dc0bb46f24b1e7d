// @ts-check
// The plain values the machine hands the page (machine.js reads them from
// the module): the timeline's entries, the draw that waits for an answer,
// the worksheet's questions, why a worker is where it is, the challenges.

/** @typedef {'activity' | 'buffer' | 'key' | 'drain' | 'end'} EntryKind */
/**
 * One entry of the run's timeline: a worker's activity, a buffer's count, a
 * scan code, the drain's beginning or the end (with the exit status).
 * @typedef {object} TimelineEntry
 * @property {EntryKind} kind
 * @property {number} subject the worker or the buffer, from 0
 * @property {number} value the activity (record::Activity), the count, the byte or the exit status
 * @property {number} seconds virtual seconds
 */

/**
 * A draw of the scheduler that waits for the page's answer.
 * @typedef {object} PendingDraw
 * @property {'run' | 'drain'} kind the scheduler loop's (any worker) or the drain's (a consumer)
 * @property {number} place the run's draws so far, this one counted (from 1)
 * @property {number[]} workers the workers it can take
 * @property {number} seeded what the generator drew
 * @property {boolean} refused it is an entry of the run's list that it cannot take: the run stops there
 */

/**
 * A question of the seed's worksheet, as zolt-sim's --worksheet writes it
 * without the answer.
 * @typedef {object} Question
 * @property {number} t the moment, in virtual seconds
 * @property {number} asked the moment it is asked, in virtual seconds (at most t)
 * @property {'buffer' | 'state' | 'turns' | 'quantum'} kind
 * @property {number} [buffer] the buffer asked about, 1 or 2
 * @property {number} [worker] the worker asked about, 0 to 3
 * @property {string} text_ru
 * @property {string} text_en
 */

/**
 * Why a worker is where it is, as zolt-sim's --explain gives it.
 * @typedef {object} WorkerWhy
 * @property {number} worker 0 to 3
 * @property {string} shown the state field's text
 * @property {string} label the last label written there
 * @property {'active' | 'waiting' | 'stopped'} state as the program holds it
 * @property {boolean} in_turn
 * @property {number} buffer the items in its buffer
 * @property {boolean} would_block
 * @property {number} quantum
 * @property {number} since
 * @property {number} shown_since
 * @property {number} turn_since
 * @property {number} buffer_since
 * @property {number} block_since
 * @property {string} why_ru
 * @property {string} why_en
 */

/**
 * A challenge of the module's table.
 * @typedef {object} Challenge
 * @property {string} id
 * @property {Record<import('./languages.js').Lang, string>} goal in each of the page's languages
 * @property {number} maxChoices
 * @property {number} maxKeys
 * @property {number} seconds virtual time the goal must be reached in
 * @property {string | null} seed decimal digits of its fixed seed, null for any
 * @property {boolean} perStudent its seed is each student's own (zolt_student_seed)
 */

export {};
