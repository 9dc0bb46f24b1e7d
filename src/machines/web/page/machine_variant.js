// @ts-check
// The module's side of a variant, beside machine.js (which is full): the
// program's constants a run may change, by the names zolt-sim's options and
// a link's parameters give them (pause, quanta, paces, policy), read and
// checked by the module, so that its words and ranges are zolt-sim's.
import { withStrings } from './machine_teaching.js';

/** @typedef {import('./machine.js').Machine} Machine */
/**
 * The constants a run changes, by name, each as its option writes it: { pause: '200', quanta: '1,1,1,1' }.
 * @typedef {Record<string, string>} Variant
 */

/** @param {Machine} m @returns {string[]} the constants' names, in the order zolt-sim lists them */
export const constantNames = (m) =>
  Array.from({ length: m.mod._zolt_constant_count() }, (_, i) => m.mod.UTF8ToString(m.mod._zolt_constant_name(i)));

/**
 * What is wrong with `value` for the constant `name`, '' when nothing.
 * @param {Machine} m @param {string} name @param {string} value
 * @returns {string} "is not " and what it must be, as zolt-sim says it
 */
export function constantFault(m, name, value) {
  if (withStrings(m, (a, b) => m.mod._zolt_constant_fits(a, b), [name, value])) return '';
  return 'is not ' + m.mod.UTF8ToString(withStrings(m, (a) => m.mod._zolt_constant_takes(a), [name]));
}

/**
 * The prepared run's constants (after the module's reset).
 * @param {Machine} m @param {Variant} variant
 */
export function useVariant(m, variant) {
  for (const [name, value] of Object.entries(variant)) {
    if (!withStrings(m, (a, b) => m.mod._zolt_constant(a, b), [name, value]))
      throw new Error(name + ' ' + constantFault(m, name, value));
  }
}

/**
 * What a link's parameters need of the machine.
 * @param {Machine} m @returns {import('./link.js').KeyScript}
 */
export const linkFacts = (m) => ({ hz: m.hz, keyReleaseSeconds: m.keyReleaseSeconds, latestSeconds: m.latestSeconds,
  keyCode: (name) => m.keyCode(name), constantNames: constantNames(m),
  constantFault: (name, value) => constantFault(m, name, value),
  forkTakes: (name) => withStrings(m, (a) => m.mod._zolt_fork_takes(a), [name]) === 1 });

/**
 * A fork's changes of the constants, into its second run while it sleeps at the fork's moment.
 * @param {Machine} m @param {Variant} variant
 */
export function forkVariant(m, variant) {
  for (const [name, value] of Object.entries(variant)) {
    if (!withStrings(m, (a, b) => m.mod._zolt_fork_constant(a, b), [name, value])) throw new Error(name + ' ' + constantFault(m, name, value));
  }
}

/** @param {Machine} m @returns {string} the run's variant as its figures name it ("pause=200"); '' for the program as written */
export const variantText = (m) => m.mod.UTF8ToString(m.mod._zolt_variant());

/** @param {Machine} m @returns {string} the same as a JSON object, as an answer file carries it: '{}' for the program as written */
export const variantJson = (m) => m.mod.UTF8ToString(m.mod._zolt_variant_json());
