// The page: the setup form, the screen on a canvas, the keys, the sound, the
// teacher's controls and window.zolt. The machine itself is zolt.wasm; it runs
// until it would wait beyond the moment the page allows and then sleeps until
// the page's clock (or a key) wakes it.
'use strict';
(function () {
  let HZ = 0;                   // virtual time is counted in clocks of the PC's timer; the module says how many
  const CELL_W = 9, CELL_H = 16, COLS = 80, ROWS = 25;
  const FADE = 0.004;           // seconds of gain ramp at a tone's start and stop
  const AUDIO_LEAD = 0.05;      // seconds the sound is scheduled ahead

  const $ = (id) => document.getElementById(id);
  const SPEEDS = Array.from($('speed').options, (o) => Number(o.value));  // the speeds the menu offers

  // ---- Keys by position: KeyboardEvent.code to scan code set 1 make codes;
  // extended keys carry the E0h prefix.
  const SCAN = {};
  (function () {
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
    ];
    for (const [first, codes] of rows) codes.forEach((c, i) => { SCAN[c] = [first + i]; });
    SCAN.IntlBackslash = [0x56];
    SCAN.F11 = [0x57];
    SCAN.F12 = [0x58];
    const ext = { NumpadEnter: 0x1C, ControlRight: 0x1D, NumpadDivide: 0x35, AltRight: 0x38, Home: 0x47,
      ArrowUp: 0x48, PageUp: 0x49, ArrowLeft: 0x4B, ArrowRight: 0x4D, End: 0x4F, ArrowDown: 0x50,
      PageDown: 0x51, Insert: 0x52, Delete: 0x53, MetaLeft: 0x5B, MetaRight: 0x5C, ContextMenu: 0x5D };
    for (const c in ext) SCAN[c] = [0xE0, ext[c]];
  })();
  // The keys the program acts on are kept from the browser.
  const USED = new Set(['Escape', 'Digit1', 'Digit2', 'Digit3', 'Digit4', 'Digit5', 'Digit6', 'Digit7', 'Digit8',
    'Digit9', 'Digit0', 'KeyE', 'KeyR', 'KeyI', 'KeyO', 'KeyP', 'KeyJ', 'KeyK', 'KeyL']);

  // Key names as zolt-sim's --key takes them.
  function keyNameToMake(name) {
    if (/^esc$/i.test(name)) return SCAN.Escape[0];
    if (/^[0-9A-Za-z]$/.test(name)) return mod._zolt_us_key(name.charCodeAt(0));
    if (/^0x[0-9a-fA-F]{1,2}$/.test(name)) return parseInt(name, 16);
    return -1;
  }

  const toClock = (seconds) => Math.round(seconds * HZ);
  const toSeconds = (clock) => clock / HZ;

  // ---- State.
  let mod = null, idleStack = 0, glyphs = null, palette = [], samples = {}, sampleBytes = {};
  let state = 'setup';          // setup, running, paused, ended
  let run = null;               // { pos, name, bytes, seed }
  let keys = [];                // [clock, byte] of this run, in order
  let exitCode = null;
  let speed = 1;
  let anchorReal = 0, anchorClock = 0;  // the page's clock: anchorClock at anchorReal
  let untilClock = Infinity;    // pause there
  let wake = null, waitNext = 0, timer = 0, catchingUp = false;
  let furthest = 0, endClock = 0;
  let stdoutBytes = [];
  let pendingKeys = [];         // keys of the URL, for the first start from the form
  const ibm866 = new TextDecoder('ibm866');

  function clockNow() {
    if (state !== 'running') return anchorClock;
    const c = anchorClock + Math.floor((performance.now() - anchorReal) * speed * HZ / 1000);
    return Math.min(c, untilClock);
  }
  function reanchor(clock) {
    anchorReal = performance.now();
    anchorClock = clock;
  }

  // ---- The machine's waits.
  function zoltWait(next, wakeUp) {
    wake = wakeUp;
    waitNext = next;
    if (!catchingUp) schedule();
  }
  function schedule() {
    clearTimeout(timer);
    timer = 0;
    if (!wake || state !== 'running') return;
    const now = clockNow();
    if (now >= untilClock && waitNext > untilClock) {
      setPaused(true);
      return;
    }
    const ms = Math.max(0, (Math.min(waitNext, untilClock) - now) * 1000 / (HZ * speed));
    timer = setTimeout(onTimer, ms);
  }
  function onTimer() {
    timer = 0;
    if (clockNow() < Math.min(waitNext, untilClock)) { schedule(); return; }
    resume(clockNow());
  }
  // Lets the machine run up to `clock`.
  function resume(clock) {
    mod._zolt_target(clock);
    const w = wake;
    wake = null;
    if (w) w();
    afterRun();
  }
  function zoltExit(code) {
    wake = null;
    exitCode = code;
    endClock = mod._zolt_now();
    state = 'ended';
  }

  function afterRun() {
    furthest = Math.max(furthest, time());
    playTones();
    if (state === 'running' && wake) {
      schedule();
      if (!panelTimer) panelTimer = setTimeout(drawPanels, PANEL_MS);
    } else {
      drawPanels();
    }
    if (pageChanged()) requestDraw();
  }

  // ---- Runs.
  // A run from the start-up, at full speed to `at`, then paced (or paused there).
  function startRun(settings, at, scripted, paused) {
    abandon();
    run = settings;
    keys = scripted.slice();
    exitCode = null;
    stdoutBytes = [];
    mod.FS.mkdirTree('/text');
    const path = '/text/' + settings.name;
    try { mod.FS.unlink(path); } catch (e) { /* not there yet */ }
    if (settings.bytes) mod.FS.writeFile(path, settings.bytes);
    mod._zolt_reset();
    callWith(mod._zolt_arg, settings.pos);
    callWith(mod._zolt_arg, 'text/' + settings.name);
    callWith(mod._zolt_seed, String(settings.seed));
    for (const [c, b] of keys) mod._zolt_scan(c, b);
    state = 'running';
    catchingUp = true;
    try {
      mod._zolt_start(at);
    } finally {
      catchingUp = false;
    }
    if (state !== 'ended') {
      reanchor(at);
      if (paused) state = 'paused';
    }
    tonesPlayed = mod._zolt_tone_count();
    record = freshRecord();
    $('stats').textContent = '';
    syncSpeaker();
    afterRun();
    drawPanels();
  }
  function abandon() {
    clearTimeout(timer);
    timer = 0;
    wake = null;
    if (mod) mod.zoltAbandon(idleStack);
    silence();
  }
  function callWith(fn, text) {
    const bytes = new TextEncoder().encode(text + '\0');
    const p = mod._malloc(bytes.length);
    mod.HEAPU8.set(bytes, p);
    fn(p);
    mod._free(p);
  }

  // Virtual seconds the machine has run to.
  function time() {
    if (state === 'setup') return 0;
    if (state === 'ended') return toSeconds(endClock);
    return toSeconds(mod._zolt_reached());
  }

  function setPaused(paused) {
    if (state !== 'running' && state !== 'paused') return;
    if (paused === (state === 'paused')) return;
    const c = clockNow();
    if (paused) {
      // Everything due by now is delivered, then time stands.
      state = 'paused';
      clearTimeout(timer);
      timer = 0;
      reanchor(c);
      resume(c);
      silence();
    } else {
      state = 'running';
      reanchor(c);
      if (untilClock <= c) untilClock = Infinity;
      syncSpeaker();
      schedule();
    }
    showStatus();
  }

  function setSpeed(x) {
    x = Number(x);
    if (!(x > 0 && x <= 1024)) throw new RangeError('speed must be a number above 0 and at most 1024');
    reanchor(clockNow());
    speed = x;
    const sel = $('speed');
    if (SPEEDS.includes(x)) sel.value = String(x);
    schedule();
    showStatus();
  }

  // Goes to virtual second t: a run of its own from the start-up with the keys
  // before t, as fast as the machine goes; later keys are dropped.
  function seek(t) {
    if (!run) throw new Error('no run to seek in');
    t = Number(t);
    if (!(t >= 0)) throw new RangeError('time must be a number of seconds, 0 or more');
    const c = toClock(t);
    startRun(run, c, keys.filter(([k]) => k <= c), state !== 'running');
  }

  function feedKey(bytes) {
    if (!wake || (state !== 'running' && state !== 'paused')) return;
    let c = Math.max(clockNow(), mod._zolt_reached());
    if (keys.length) c = Math.max(c, keys[keys.length - 1][0]);
    for (const b of bytes) {
      keys.push([c, b]);
      mod._zolt_scan(c, b);
    }
    resume(c);
  }

  // ---- The screen.
  const canvas = $('screen');
  const ctx = canvas.getContext('2d');
  const image = ctx.createImageData(COLS * CELL_W, ROWS * CELL_H);
  const pixels = new Uint32Array(image.data.buffer);
  let shown = new Uint8Array(4000).fill(0xFF), shownBlink = false, drawPending = false;
  let blinkCells = false, blinkTimer = 0;

  function page() {
    if (!mod || state === 'setup') return new Uint8Array(4000);
    const at = mod._zolt_page();
    return mod.HEAPU8.slice(at, at + 4000);
  }
  function requestDraw() {
    if (drawPending) return;
    drawPending = true;
    requestAnimationFrame(draw);
  }
  // VGA text mode: bit 7 of the attribute blinks the foreground.
  const BLINK_MS = 229;        // half of 32 frames at 70 Hz
  function blinkOn() { return Math.floor(performance.now() / BLINK_MS) % 2 === 0; }
  // The figures beside the screen follow twice a second, the timeline
  // (a minute across its width) once a second: redrawing costs the page more
  // than running the machine.
  const PANEL_MS = 500, TIMELINE_MS = 1000;
  let panelTimer = 0, timelineDrawn = -Infinity;
  function drawPanels() {
    clearTimeout(panelTimer);
    panelTimer = 0;
    const at = performance.now();
    if (state !== 'running' || at - timelineDrawn >= TIMELINE_MS - PANEL_MS / 2) {
      timelineDrawn = at;
      drawTimeline();
    }
    showStatus();
  }
  function pageChanged() {
    const h = mod.HEAPU8, at = mod._zolt_page();
    for (let i = 0; i < 4000; i++) if (h[at + i] !== shown[i]) return true;
    return blinkCells;
  }
  function draw() {
    drawPending = false;
    const p = page();
    const blink = blinkOn();
    let top = ROWS, bottom = -1;
    blinkCells = false;
    for (let i = 0; i < 4000; i += 2) {
      const a = p[i + 1];
      if (a & 0x80) blinkCells = true;
      if (p[i] === shown[i] && a === shown[i + 1] && !((a & 0x80) && blink !== shownBlink)) continue;
      drawCell(i >> 1, p[i], a, blink);
      const row = Math.floor(i / 160);
      top = Math.min(top, row);
      bottom = row;
    }
    shown = p;
    shownBlink = blink;
    // Only the rows that changed go to the canvas.
    if (bottom >= 0) ctx.putImageData(image, 0, 0, 0, top * CELL_H, COLS * CELL_W, (bottom - top + 1) * CELL_H);
    if (blinkCells && !blinkTimer)
      blinkTimer = setTimeout(() => { blinkTimer = 0; requestDraw(); }, BLINK_MS - (performance.now() % BLINK_MS));
  }
  function drawCell(cell, ch, attr, blink) {
    const bg = palette[(attr >> 4) & 7];
    const fg = (attr & 0x80) && !blink ? bg : palette[attr & 15];
    const x0 = (cell % COLS) * CELL_W, y0 = Math.floor(cell / COLS) * CELL_H;
    const ninth = ch >= 0xC0 && ch <= 0xDF;
    for (let y = 0; y < CELL_H; y++) {
      const bits = glyphs[ch * 16 + y];
      let o = (y0 + y) * COLS * CELL_W + x0;
      for (let x = 0; x < 8; x++) pixels[o++] = bits & (0x80 >> x) ? fg : bg;
      pixels[o] = ninth && (bits & 1) ? fg : bg;
    }
  }
  function fitScreen() {
    const w = COLS * CELL_W, h = ROWS * CELL_H;
    const aspect = $('aspect').checked;
    const roomW = window.innerWidth - 40, roomH = window.innerHeight - 260;
    const scale = Math.max(1, Math.min(Math.floor(roomW / w), Math.floor(roomH / (aspect ? w * 3 / 4 : h))));
    canvas.style.width = w * scale + 'px';
    canvas.style.height = (aspect ? w * scale * 3 / 4 : h * scale) + 'px';
  }

  // ---- Sound: the speaker's square wave through Web Audio, from the first click on.
  let audio = null, gate = null, osc = null, level = null, tonesPlayed = 0, lastWhen = 0;
  function startAudio() {
    if (audio) return;
    const Ctx = window.AudioContext || window.webkitAudioContext;
    if (!Ctx) return;
    audio = new Ctx();
    osc = audio.createOscillator();
    osc.type = 'square';
    gate = audio.createGain();
    gate.gain.value = 0;
    level = audio.createGain();
    osc.connect(gate).connect(level).connect(audio.destination);
    osc.start();
    setVolume();
    syncSpeaker();
  }
  function setVolume() {
    if (level) level.gain.value = $('mute').checked ? 0 : Number($('volume').value) / 100;
  }
  // The speaker's changes from the `from`th on: [virtual seconds, Hz or 0].
  function tones(from = 0) {
    if (!mod || state === 'setup' || !(from >= 0)) return [];
    const n = mod._zolt_tone_count();
    const out = [];
    for (let i = from; i < n; i++) {
      const d = mod._zolt_tone_divisor(i);
      out.push([toSeconds(mod._zolt_tone_time(i)), d ? HZ / d : 0]);
    }
    return out;
  }
  // The speaker from `when` on: a new frequency at once, the gate with a short ramp.
  let gateOn = false;
  function gateAt(on, hz, when) {
    when = Math.max(when, audio.currentTime, lastWhen);
    if (on) osc.frequency.setValueAtTime(hz, when);
    if (on === gateOn) return;
    gate.gain.setValueAtTime(on ? 0 : 1, when);
    gate.gain.linearRampToValueAtTime(on ? 1 : 0, when + FADE);
    lastWhen = when + FADE;
    gateOn = on;
  }
  // Drops what is scheduled and fades out now (pause, seek, a new run).
  function silence() {
    if (!audio) return;
    const now = audio.currentTime;
    gate.gain.cancelScheduledValues(now);
    osc.frequency.cancelScheduledValues(now);
    gate.gain.setValueAtTime(gate.gain.value, now);
    gate.gain.linearRampToValueAtTime(0, now + FADE);
    lastWhen = now + FADE;
    gateOn = false;
  }
  // The speaker as it is now, after a start, a seek or a resume.
  function syncSpeaker() {
    if (!audio || state !== 'running') return;
    tonesPlayed = mod._zolt_tone_count();
    const last = tonesPlayed ? tones(tonesPlayed - 1)[0] : null;
    if (last && last[1]) gateAt(true, last[1], audio.currentTime);
  }
  function playTones() {
    if (!audio || state === 'setup') return;
    const fresh = tones(tonesPlayed);
    tonesPlayed += fresh.length;
    if (state !== 'running') return;
    const now = toSeconds(clockNow());
    for (const [at, hz] of fresh) gateAt(hz > 0, hz, audio.currentTime + AUDIO_LEAD + (at - now) / speed);
  }

  // ---- Under the screen: who ran when, the buffers and the keys of the last
  // minute, from the run record; the statistics after the end.
  const WINDOW = 60;            // seconds shown
  const ACTIVITY_COLOURS = ['#55ff55', '#555555', '#ffff55', '#ff5555'];  // in turn, ready, waiting, stopped
  let record = null;            // { seen, activity[4], buffer[2], keys }
  function freshRecord() {
    return { seen: 0, activity: [[[0, 1]], [[0, 1]], [[0, 1]], [[0, 1]]], buffer: [[[0, 0]], [[0, 0]]], keys: [],
      marks: [] };
  }
  function readRecord() {
    const n = mod._zolt_timeline_count();
    const p = mod._zolt_timeline() >> 3;
    const h = mod.HEAPF64;
    for (let i = record.seen; i < n; i++) {
      const what = h[p + 4 * i], subject = h[p + 4 * i + 1], value = h[p + 4 * i + 2], t = h[p + 4 * i + 3];
      if (what === 0) record.activity[subject].push([t, value]);
      else if (what === 1) record.buffer[subject].push([t, value]);
      else if (what === 2 && value < 0x80 && value !== 0) record.keys.push([t, value]);
      else if (what === 3 || what === 4) record.marks.push(t);  // the drain begins, the program ends
    }
    record.seen = n;
  }
  const tl = $('timeline'), tlx = tl.getContext('2d');
  let labelsDrawn = false;
  function drawTimeline() {
    if (!record) return;
    readRecord();
    const now = time(), t0 = Math.max(0, now - WINDOW), left = 130, w = tl.width - left;
    const x = (t) => left + (t - t0) / WINDOW * w;
    tlx.fillStyle = '#111';
    tlx.fillRect(left, 0, w, tl.height);
    if (!labelsDrawn) {
      labelsDrawn = true;
      tlx.font = '11px sans-serif';
      tlx.fillStyle = '#aaa';
      const workers = record.activity.map((_, i) => cString(mod._zolt_worker_name(i)));
      [...workers, 'Буфер 1', 'Буфер 2', 'Клавиши'].forEach((name, r) => tlx.fillText(name, 4, r * 18 + 13));
    }
    const spans = (list, r, paint) => {
      for (let i = list.length - 1; i >= 0; i--) {
        const end = i + 1 < list.length ? list[i + 1][0] : now;
        if (end < t0) break;
        paint(list[i][1], x(Math.max(list[i][0], t0)), x(end), r * 18 + 2);
      }
    };
    record.activity.forEach((list, r) => spans(list, r, (a, x1, x2, y) => {
      tlx.fillStyle = ACTIVITY_COLOURS[a];
      tlx.fillRect(x1, y, Math.max(1, x2 - x1), 14);
    }));
    record.buffer.forEach((list, b) => spans(list, 4 + b, (count, x1, x2, y) => {
      tlx.fillStyle = b ? '#55ffff' : '#ff55ff';
      const hgt = Math.round(count / 13 * 14);
      tlx.fillRect(x1, y + 14 - hgt, Math.max(1, x2 - x1), hgt);
    }));
    tlx.fillStyle = '#fff';
    for (let i = record.keys.length - 1; i >= 0 && record.keys[i][0] >= t0; i--)
      tlx.fillRect(x(record.keys[i][0]), 6 * 18 + 2, 2, 14);
    for (const t of record.marks) if (t >= t0) tlx.fillRect(x(t), 0, 1, tl.height);
  }
  function cString(p) {
    const h = mod.HEAPU8;
    let end = p;
    while (h[end]) end++;
    return new TextDecoder().decode(h.subarray(p, end));
  }
  function step() {
    if (state !== 'paused' || !wake) return;
    mod._zolt_step();
    const w = wake;
    wake = null;
    w();
    if (state === 'paused') reanchor(mod._zolt_reached());
    afterRun();
  }

  // ---- What the page shows around the screen.
  // DOM writes only where something changed: each one costs the page a style pass.
  function put(id, property, value) {
    const el = $(id);
    if (el[property] !== value) el[property] = value;
  }
  function showStatus() {
    put('clock', 'textContent', time().toFixed(1) + ' s');
    put('pause', 'textContent', state === 'paused' ? 'Resume' : 'Pause');
    put('pause', 'disabled', state === 'ended');
    put('step', 'disabled', state !== 'paused');
    put('slider', 'max', String(Math.max(60, Math.ceil(furthest * 1.25))));
    if (document.activeElement !== $('slider')) put('slider', 'value', String(Math.round(time() * 10) / 10));
    put('ended', 'hidden', state !== 'ended');
    if (state === 'ended') put('exit-status', 'textContent', 'exit status ' + exitCode);
    put('stdout', 'hidden', stdoutBytes.length === 0);
    if (stdoutBytes.length) put('stdout', 'textContent', ibm866.decode(new Uint8Array(stdoutBytes)));
    put('stats', 'hidden', state !== 'ended');
    if (state === 'ended' && !$('stats').textContent) put('stats', 'textContent', cString(mod._zolt_stats()));
  }
  function showMessage(text) {
    const m = $('message');
    m.textContent = text;
    m.hidden = !text;
  }

  // ---- Files: a text is code page 866 bytes; a UTF-8 text may be converted.
  const FROM_UNICODE = new Map();
  for (let b = 255; b >= 0; b--) FROM_UNICODE.set(ibm866.decode(new Uint8Array([b])), b);
  function utf8ToCp866(bytes) {
    const text = new TextDecoder('utf-8').decode(bytes);
    const out = [];
    for (const ch of text) out.push(FROM_UNICODE.has(ch) ? FROM_UNICODE.get(ch) : 0x3F);
    return new Uint8Array(out);
  }
  function looksUtf8(bytes) {
    if (!bytes.some((b) => b >= 0x80)) return false;
    try { new TextDecoder('utf-8', { fatal: true }).decode(bytes); return true; } catch (e) { return false; }
  }
  let userFile = null;          // { name, bytes } or { name, bytes: null } when unreadable

  // What is wrong with `s` as a seed (a whole number of 64 bits), '' when nothing.
  function seedError(s) {
    if (/^[0-9]{1,20}$/.test(s) && BigInt(s) < (1n << 64n)) return '';
    return 'seed: "' + s + '" is not a whole number from 0 to 2^64 - 1';
  }
  function randomSeed() {
    const a = new Uint32Array(1);
    crypto.getRandomValues(a);
    return String(a[0]);
  }

  // ---- URL parameters.
  function parseParams(search) {
    const q = new URLSearchParams(search);
    const errors = [];
    const p = { pos: 'a', sample: Object.keys(samples)[0], seed: null, keys: [], speed: 1, until: null,
      autostart: q.get('autostart') === '1' };
    if (q.has('pos')) {
      if (/^[abAB]$/.test(q.get('pos'))) p.pos = q.get('pos');
      else errors.push('pos: "' + q.get('pos') + '" is neither a nor b');
    }
    if (q.has('sample')) {
      if (Object.prototype.hasOwnProperty.call(samples, q.get('sample'))) p.sample = q.get('sample');
      else errors.push('sample: no sample named "' + q.get('sample') + '"');
    }
    if (q.has('seed')) {
      const s = q.get('seed');
      if (seedError(s)) errors.push(seedError(s));
      else p.seed = s;
    }
    if (q.has('keys') && q.get('keys') !== '') {
      for (const item of q.get('keys').split(',')) {
        const m = /^([0-9]+(?:\.[0-9]*)?):(.+)$/.exec(item);
        const make = m ? keyNameToMake(m[2]) : -1;
        if (!m || make < 0 || make > 0xFF) { errors.push('keys: "' + item + '" is not T:NAME'); continue; }
        const t = Number(m[1]);
        p.keys.push([toClock(t), make], [toClock(t + 0.05), make | 0x80]);
      }
      p.keys.sort((x, y) => x[0] - y[0]);
    }
    if (q.has('speed')) {
      const x = Number(q.get('speed'));
      if (x > 0 && x <= 1024) p.speed = x;
      else errors.push('speed: "' + q.get('speed') + '" is not a speed above 0 and at most 1024');
    }
    if (q.has('until')) {
      const t = q.get('until');
      if (/^[0-9]+(\.[0-9]*)?$/.test(t)) p.until = Number(t);
      else errors.push('until: "' + t + '" is not a time of 0 seconds or more');
    }
    return { p, errors };
  }

  function replayLink() {
    const q = new URLSearchParams();
    q.set('pos', run.pos);
    if (run.sample) q.set('sample', run.sample);
    q.set('seed', String(run.seed));
    const k = keys.filter(([, b]) => b < 0x80).map(([c, b]) =>
      String(Number(toSeconds(c).toFixed(7))) + ':0x' + b.toString(16).padStart(2, '0'));
    if (k.length) q.set('keys', k.join(','));
    q.set('autostart', '1');
    return location.origin + location.pathname + '?' + q.toString();
  }

  function download(name, blob) {
    const a = document.createElement('a');
    a.href = URL.createObjectURL(blob);
    a.download = name;
    document.body.appendChild(a);
    a.click();
    a.remove();
    setTimeout(() => URL.revokeObjectURL(a.href), 1000);
  }

  // ---- Start-up of the page.
  async function fetchBytes(url) {
    const r = await fetch(url);
    if (!r.ok) throw new Error(url + ': ' + r.status);
    return new Uint8Array(await r.arrayBuffer());
  }

  function startFromForm() {
    const choice = $('sample').value;
    let settings;
    if (choice === '') {
      if (!userFile) { showMessage('Choose a file first.'); return; }
      const bytes = userFile.bytes && $('convert').checked ? utf8ToCp866(userFile.bytes) : userFile.bytes;
      settings = { pos: $('pos').value, name: userFile.name, bytes, sample: null };
    } else {
      settings = { pos: $('pos').value, name: samples[choice], bytes: sampleBytes[choice], sample: choice };
    }
    const seed = $('seed').value.trim() || randomSeed();
    if (seedError(seed)) {
      showMessage(seedError(seed));
      return;
    }
    showMessage('');
    settings.seed = seed;
    begin(settings, pendingKeys);
    pendingKeys = [];
  }

  function begin(settings, scripted) {
    $('setup').hidden = true;
    $('run').hidden = false;
    $('seed-shown').textContent = settings.seed;
    $('seed').value = settings.seed;
    shown.fill(0xFF);
    furthest = 0;
    fitScreen();
    startRun(settings, 0, scripted, false);
    canvas.focus();
  }

  function wire() {
    $('setup').addEventListener('submit', (e) => { e.preventDefault(); startFromForm(); });
    $('sample').addEventListener('change', () => {
      const own = $('sample').value === '';
      $('file-label').hidden = !own;
      $('convert-label').hidden = !own || !userFile || !userFile.utf8;
    });
    $('file').addEventListener('change', () => {
      const f = $('file').files[0];
      if (!f) return;
      // One plain name in the machine's folder, whatever the file was called.
      const name = /^\.*$/.test(f.name) ? 'text' : f.name.replace(/[\/\0]/g, '_');
      f.arrayBuffer().then((buf) => {
        const bytes = new Uint8Array(buf);
        userFile = { name, bytes, utf8: looksUtf8(bytes) };
        $('convert').checked = userFile.utf8;
        $('convert-label').hidden = !userFile.utf8;
      }, () => {
        // Unreadable: the program is given a name it cannot open, as it would be.
        userFile = { name, bytes: null, utf8: false };
      });
    });
    canvas.addEventListener('keydown', (e) => {
      const bytes = SCAN[e.code];
      if (!bytes) return;
      if (USED.has(e.code)) e.preventDefault();
      feedKey(bytes);
    });
    canvas.addEventListener('keyup', (e) => {
      const bytes = SCAN[e.code];
      if (!bytes) return;
      if (USED.has(e.code)) e.preventDefault();
      feedKey(bytes.length === 2 ? [0xE0, bytes[1] | 0x80] : [bytes[0] | 0x80]);
    });
    canvas.addEventListener('pointerdown', () => canvas.focus());
    document.addEventListener('pointerdown', startAudio, { capture: true });
    document.addEventListener('keydown', startAudio, { capture: true });
    $('pause').addEventListener('click', () => setPaused(state === 'running'));
    $('speed').addEventListener('change', () => setSpeed($('speed').value));
    $('slider').addEventListener('change', () => seek($('slider').value));
    $('slider').addEventListener('input', () => { $('clock').textContent = Number($('slider').value).toFixed(1) + ' s'; });
    $('restart').addEventListener('click', () => begin(run, []));
    $('reseed').addEventListener('click', () => begin(Object.assign({}, run, { seed: randomSeed() }), []));
    $('again').addEventListener('click', () => {
      state = 'setup';
      abandon();
      run = null;
      $('run').hidden = true;
      $('setup').hidden = false;
      $('seed').value = randomSeed();
    });
    $('aspect').addEventListener('change', fitScreen);
    window.addEventListener('resize', fitScreen);
    $('volume').addEventListener('input', setVolume);
    $('mute').addEventListener('change', setVolume);
    $('step').addEventListener('click', step);
    $('trace').addEventListener('click', () =>
      download('zolt-' + run.seed + '.json', new Blob([cString(mod._zolt_trace())], { type: 'application/json' })));
    $('png').addEventListener('click', () => canvas.toBlob((b) => download('zolt-' + run.seed + '.png', b)));
    $('link').addEventListener('click', () => {
      const link = replayLink();
      if (navigator.clipboard) navigator.clipboard.writeText(link).catch(() => {});
      download('zolt-' + run.seed + '.url', new Blob(['[InternetShortcut]\r\nURL=' + link + '\r\n']));
    });
  }

  window.zolt = {
    page,
    time,
    state: () => state,
    exitCode: () => exitCode,
    seed: () => (run ? run.seed : null),
    tones,
    pause: () => setPaused(true),
    resume: () => setPaused(false),
    seek,
    setSpeed,
    step,
    stats: () => (state === 'ended' ? cString(mod._zolt_stats()) : ''),
    trace: () => (run ? cString(mod._zolt_trace()) : ''),
    replayLink: () => (run ? replayLink() : null),
    ready: false,
  };

  async function main() {
    const [list, glyphBytes, m] = await Promise.all([
      fetch('samples.json').then((r) => r.json()),
      fetchBytes('glyphs.bin'),
      createZolt({
        zoltWait,
        zoltExit,
        zoltStdout: (bytes) => { stdoutBytes.push(...bytes); },
        print: (t) => console.log(t),
        printErr: (t) => console.warn(t),
      }),
    ]);
    samples = list;
    // Every sample is fetched now, so that the page needs nothing more once loaded.
    for (const name of Object.keys(samples)) sampleBytes[name] = await fetchBytes('samples/' + samples[name]);
    glyphs = glyphBytes;
    mod = m;
    HZ = mod._zolt_clock_hz();
    idleStack = mod.stackSave();
    const rgb = mod.HEAPU8.subarray(mod._zolt_palette(), mod._zolt_palette() + 48);
    for (let i = 0; i < 16; i++)  // ImageData pixels are r, g, b, a in memory order
      palette.push(((0xFF << 24) | (rgb[3 * i + 2] << 16) | (rgb[3 * i + 1] << 8) | rgb[3 * i]) >>> 0);

    const sel = $('sample');
    for (const name of Object.keys(samples)) sel.add(new Option(name, name));
    sel.add(new Option('a file from this computer…', ''));
    wire();

    const { p, errors } = parseParams(location.search);
    $('pos').value = p.pos.toLowerCase();
    sel.value = p.sample;
    $('seed').value = p.seed || randomSeed();
    if (SPEEDS.includes(p.speed)) $('speed').value = String(p.speed);
    speed = p.speed;
    window.zolt.ready = true;
    if (errors.length) {
      showMessage('The run cannot start:\n' + errors.join('\n'));
      $('setup').hidden = false;
      return;
    }
    if (p.until !== null) untilClock = toClock(p.until);
    if (p.autostart) {
      begin({ pos: p.pos, name: samples[p.sample], bytes: sampleBytes[p.sample], sample: p.sample,
        seed: $('seed').value }, p.keys);
    } else {
      pendingKeys = p.keys;
      $('setup').hidden = false;
    }
  }

  main().catch((e) => { showMessage('zolt could not load: ' + e.message); console.error(e); });
})();
