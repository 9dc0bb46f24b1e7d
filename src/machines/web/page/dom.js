// @ts-check
// The page's elements, looked up by id with the type the page expects, and
// the little that every part does with them.

/**
 * @template {HTMLElement} T
 * @param {string} id
 * @param {new (...args: any[]) => T} type
 * @returns {T}
 */
export function byId(id, type) {
  const found = document.getElementById(id);
  if (!(found instanceof type)) throw new Error('the page has no ' + type.name + ' #' + id);
  return found;
}
/** @param {string} id */
export const el = (id) => byId(id, HTMLElement);
/** @param {string} id */
export const button = (id) => byId(id, HTMLButtonElement);
/** @param {string} id */
export const input = (id) => byId(id, HTMLInputElement);
/** @param {string} id */
export const select = (id) => byId(id, HTMLSelectElement);

/**
 * A new element, of a class if one is given.
 * @param {string} tag @param {string} [className]
 * @returns {HTMLElement}
 */
export function make(tag, className) {
  const e = document.createElement(tag);
  if (className) e.className = className;
  return e;
}

/** @param {string} text */
export function showMessage(text) {
  const m = el('message');
  m.textContent = text;
  m.hidden = !text;
}

/** @param {string} name @param {Blob} blob */
export function download(name, blob) {
  const a = document.createElement('a');
  a.href = URL.createObjectURL(blob);
  a.download = name;
  document.body.appendChild(a);
  a.click();
  a.remove();
  setTimeout(() => URL.revokeObjectURL(a.href), 1000);
}

// DOM writes only where something changed: each one costs the page a style pass.
/**
 * @template {HTMLElement} E
 * @template {keyof E} K
 * @param {E} e @param {K} property @param {E[K]} value
 */
export function put(e, property, value) {
  if (e[property] !== value) e[property] = value;
}
