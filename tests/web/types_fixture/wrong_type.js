// @ts-check
// A page-like module that hands the machine a string where it takes a number.
import { toClock } from '../../../src/machines/web/page/pace.js';

export const clocks = toClock('1.5', 1193182);
