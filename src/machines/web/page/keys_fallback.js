// @ts-check
// The page's own key tables, for a module built without zolt_key_code and
// zolt_key_for_event_code. Same answers as those: a make code, 0x100 | code
// for a key with the E0h prefix, -1 for none.

/** @type {Map<string, number>} KeyboardEvent.code to make code */
const EVENT_CODES = new Map();
{
  /** @type {Array<[number, string[]]>} runs of consecutive make codes */
  const rows = [
    [0x01, ['Escape']],
    [0x02, ['Digit1', 'Digit2', 'Digit3', 'Digit4', 'Digit5', 'Digit6', 'Digit7', 'Digit8', 'Digit9', 'Digit0',
            'Minus', 'Equal', 'Backspace', 'Tab']],
    [0x10, ['KeyQ', 'KeyW', 'KeyE', 'KeyR', 'KeyT', 'KeyY', 'KeyU', 'KeyI', 'KeyO', 'KeyP', 'BracketLeft',
            'BracketRight', 'Enter', 'ControlLeft']],
    [0x1E, ['KeyA', 'KeyS', 'KeyD', 'KeyF', 'KeyG', 'KeyH', 'KeyJ', 'KeyK', 'KeyL', 'Semicolon', 'Quote',
            'Backquote', 'ShiftLeft', 'Backslash']],
    [0x2C, ['KeyZ', 'KeyX', 'KeyC', 'KeyV', 'KeyB', 'KeyN', 'KeyM', 'Comma', 'Period', 'Slash', 'ShiftRight',
            'NumpadMultiply', 'AltLeft', 'Space', 'CapsLock', 'F1', 'F2', 'F3', 'F4', 'F5', 'F6', 'F7', 'F8', 'F9',
            'F10', 'NumLock', 'ScrollLock', 'Numpad7', 'Numpad8', 'Numpad9', 'NumpadSubtract', 'Numpad4',
            'Numpad5', 'Numpad6', 'NumpadAdd', 'Numpad1', 'Numpad2', 'Numpad3', 'Numpad0', 'NumpadDecimal']],
    [0x56, ['IntlBackslash', 'F11', 'F12']],
  ];
  for (const [first, codes] of rows) codes.forEach((c, i) => EVENT_CODES.set(c, first + i));
  /** @type {Record<string, number>} */
  const extended = { NumpadEnter: 0x1C, ControlRight: 0x1D, NumpadDivide: 0x35, AltRight: 0x38, Home: 0x47,
    ArrowUp: 0x48, PageUp: 0x49, ArrowLeft: 0x4B, ArrowRight: 0x4D, End: 0x4F, ArrowDown: 0x50,
    PageDown: 0x51, Insert: 0x52, Delete: 0x53, MetaLeft: 0x5B, MetaRight: 0x5C, ContextMenu: 0x5D };
  for (const c in extended) EVENT_CODES.set(c, 0x100 | extended[c]);
}

/**
 * The make code for a KeyboardEvent.code.
 * @param {string} code
 * @returns {number}
 */
export function fallbackKeyForEventCode(code) {
  return EVENT_CODES.get(code) ?? -1;
}

/**
 * The make code of a key name as zolt-sim's --key takes it (Esc, 0-9, A-Z, 0xNN).
 * @param {string} name
 * @param {(c: number) => number} usKey the key that carries an ASCII character on the US layout
 * @returns {number}
 */
export function fallbackKeyCode(name, usKey) {
  if (/^esc$/i.test(name)) return EVENT_CODES.get('Escape') ?? -1;
  if (/^[0-9A-Za-z]$/.test(name)) return usKey(name.charCodeAt(0));
  if (/^0x[0-9a-fA-F]{1,2}$/.test(name)) return parseInt(name, 16);
  return -1;
}
