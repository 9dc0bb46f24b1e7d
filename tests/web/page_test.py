#!/usr/bin/python3
"""The browser page in real headless Debian chromium, driven by Selenium.

The page is served by the test itself on 127.0.0.1 (a free port) from the
built site; zolt-sim, the virtual-time machine on the command line, is the
oracle for pages and tones.

Usage: page_test.py --site DIR --sim ZOLT_SIM [unittest arguments]
"""
import argparse
import base64
import gzip
import hashlib
import http.client
import json
import os
import random
import re
import shutil
import subprocess
import sys
import tempfile
import socket
import threading
import time
import unittest
import urllib.parse
import urllib.request
import brotli

from selenium import webdriver
from selenium.webdriver.chrome.service import Service

HERE = os.path.dirname(os.path.abspath(__file__))
TOP = os.path.dirname(os.path.dirname(HERE))
sys.path.insert(0, os.path.join(TOP, 'scripts'))
import serve  # noqa: E402
import npm_packages  # noqa: E402

SITE = SIM = None
HZ = 1193182

# Code page 866 as zolt-sim prints it: VGA glyphs for the control bytes,
# 00h and FFh as spaces.
LOW = ('\u0020\u263A\u263B\u2665\u2666\u2663\u2660\u2022\u25D8\u25CB\u25D9\u2642\u2640\u266A\u266B\u263C'
       '\u25BA\u25C4\u2195\u203C\u00B6\u00A7\u25AC\u21A8\u2191\u2193\u2192\u2190\u221F\u2194\u25B2\u25BC')


def shown_char(b):
    if b < 0x20:
        return LOW[b]
    if b == 0x7F:
        return '\u2302'
    if b == 0xFF:
        return ' '
    return bytes([b]).decode('cp866')


def page_text(page):
    rows = [''.join(shown_char(page[(r * 80 + c) * 2]) for c in range(80)) for r in range(25)]
    attrs = [''.join('%02x' % page[(r * 80 + c) * 2 + 1] for c in range(80)) for r in range(25)]
    return rows, attrs


def sim_run(*args):
    r = subprocess.run([SIM, *args], capture_output=True, text=True, encoding='utf-8')
    return r.stdout


def sim_page(seed, keys, t, extra=()):
    """The rows and attribute rows zolt-sim shows at virtual second t, in a run that goes on after it."""
    args = ['--seed', str(seed), '--at', str(t), '--until', str(t + 1), '--attrs', *extra]
    for k in keys:
        args += ['--key', k]
    out = sim_run(*args, '--', 'a', os.path.join(TOP, 'samples', 'threads.txt')).split('\n')
    start = out.index('--- t=%s' % t) + 1
    return out[start:start + 25], out[start + 25:start + 50]


def palette():
    with open(os.path.join(TOP, 'src', 'platform', 'palette.h')) as f:
        return [tuple(int(x, 16) for x in m) for m in re.findall(r'\{0x(..), 0x(..), 0x(..)\}', f.read())]


CHROMIUM = shutil.which('chromium') or '/usr/bin/chromium'


def chromium_flags(profile):
    """Headless chromium with a fresh profile that reaches for nothing on its
    own; without the sandbox only as root, where it cannot start with it."""
    flags = ['--headless', '--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
             '--disable-component-update', '--disable-sync', '--user-data-dir=' + profile]
    return flags + (['--no-sandbox'] if os.geteuid() == 0 else [])


class Browser:
    """One headless chromium with a fresh profile, and the site on a free port."""

    def __init__(self, site):
        self.server = serve.make_server(site, 0)
        threading.Thread(target=self.server.serve_forever, daemon=True).start()
        self.origin = 'http://127.0.0.1:%d' % self.server.server_address[1]
        self.profile = tempfile.mkdtemp(prefix='zolt-chromium-')
        o = webdriver.ChromeOptions()
        o.binary_location = CHROMIUM
        for flag in chromium_flags(self.profile) + ['--window-size=1000,800']:
            o.add_argument(flag)
        o.set_capability('goog:loggingPrefs', {'browser': 'ALL', 'performance': 'ALL'})
        self.driver = webdriver.Chrome(service=Service(shutil.which('chromedriver') or '/usr/bin/chromedriver'),
                                       options=o)

    def close(self):
        self.driver.quit()
        self.server.shutdown()
        shutil.rmtree(self.profile, ignore_errors=True)

    def open(self, query=''):
        self.driver.get(self.origin + '/' + query)
        self.wait_for('window.zolt && window.zolt.ready')

    def js(self, script, *args):
        return self.driver.execute_script(script, *args)

    def wait_for(self, condition, timeout=30):
        end = time.monotonic() + timeout
        while time.monotonic() < end:
            if self.js('return Boolean(%s)' % condition):
                return
            time.sleep(0.05)
        raise AssertionError('timed out waiting for ' + condition)

    def page(self):
        return bytes(self.js('return Array.from(zolt.page())'))

    def key(self, code, key, vk, repeats=0):
        """A real key press: down, `repeats` auto-repeated downs, up."""
        for n in range(repeats + 2):
            kind = 'keyUp' if n == repeats + 1 else 'keyDown'
            event = {'type': kind, 'code': code, 'key': key, 'windowsVirtualKeyCode': vk, 'autoRepeat': 0 < n <= repeats}
            if kind == 'keyDown' and len(key) == 1:
                event['text'] = key
            self.driver.execute_cdp_cmd('Input.dispatchKeyEvent', event)

    def problems(self):
        """Console errors, and requests that left the page's origin."""
        found = []
        for e in self.driver.get_log('browser'):
            if e['level'] == 'SEVERE':
                found.append('console: ' + e['message'])
        for e in self.driver.get_log('performance'):
            msg = json.loads(e['message'])['message']
            if (msg['method'] == 'Network.requestWillBeSent'
                    and msg['params'].get('documentURL', '').startswith(self.origin + '/')):
                url = msg['params']['request']['url']
                if not (url.startswith(self.origin + '/') or url.startswith(('data:', 'blob:'))):
                    found.append('request: ' + url)
        return found


class PageTest(unittest.TestCase):
    maxDiff = None

    @classmethod
    def setUpClass(cls):
        cls.b = Browser(SITE)

    @classmethod
    def tearDownClass(cls):
        cls.b.close()

    def tearDown(self):
        self.assertEqual(self.b.problems(), [])

    def paused_at(self, query, t):
        self.b.open('?autostart=1&' + query + '&until=%s' % t)
        self.b.wait_for('zolt.state() === "paused"')
        self.assertAlmostEqual(self.b.js('return zolt.time()'), t, places=6)


class SameAsSim(PageTest):
    def test_page_equals_the_page_of_zolt_sim(self):
        # (seed, keys, time, speed)
        cases = [
            (1, [], 2, 1),
            (7, ['1:E', '1.5:2', '2:I'], 3.5, 1),
            (42, ['0.5:P', '1:9', '1.2:9'], 4, 1),
            (18446744073709551615, ['0.3:O', '0.9:6'], 2.5, 1),
            # Turns begin on round times: the screen there is the one after them.
            (1, [], 10, 1),
            (1, [], 60, 64),
            (3, ['2:E', '5:1'], 20, 16),
            (9, ['4:P'], 30, 16),
        ]
        for seed, keys, t, speed in cases:
            with self.subTest(seed=seed, keys=keys, t=t):
                self.paused_at('seed=%d&keys=%s&speed=%g' % (seed, ','.join(keys), speed), t)
                self.assertEqual(page_text(self.b.page()), sim_page(seed, keys, t))

    def test_tones_equal_zolt_sim_sound(self):
        self.paused_at('seed=5&keys=1:E,2:E,3:O,4:O', 6)
        got = ['%.4f on %.2f Hz' % (t, hz) if hz else '%.4f off' % t for t, hz in self.b.js('return zolt.tones()')]
        out = sim_run('--seed', '5', '--until', '6', '--sound', '--key', '1:E', '--key', '2:E', '--key', '3:O',
                      '--key', '4:O', '--', 'a', os.path.join(TOP, 'samples', 'threads.txt'))
        want = [line for line in out.split('\n') if line.endswith((' off', ' Hz'))]
        self.assertGreater(len(want), 5)
        self.assertEqual(got, want)

    def test_seek_gives_the_page_of_a_straight_run(self):
        self.paused_at('seed=3&keys=2:E,5:1', 1)
        # Going forward keeps the keys; going back drops those after the moment.
        # Round times fall where turns begin.
        for t, keys in [(8, ['2:E', '5:1']), (3, ['2:E']), (1.5, []), (9, []), (20, []), (10, [])]:
            with self.subTest(t=t):
                page = bytes(self.b.js('zolt.seek(arguments[0]); return Array.from(zolt.page())', t))
                self.assertEqual(self.b.js('return zolt.state()'), 'paused')
                self.assertAlmostEqual(self.b.js('return zolt.time()'), t, places=6)
                self.assertEqual(page_text(page), sim_page(3, keys, t))


class Record(PageTest):
    def sim_record(self, seed, keys, until):
        trace = os.path.join(tempfile.mkdtemp(prefix='zolt-trace-'), 'trace.json')
        args = ['--seed', str(seed), '--until', str(until), '--stats', '--trace', trace]
        for k in keys:
            args += ['--key', k]
        out = sim_run(*args, '--', 'a', os.path.join(TOP, 'samples', 'threads.txt'))
        with open(trace) as f:
            events = json.load(f)
        shutil.rmtree(os.path.dirname(trace))
        return re.sub(r'(exit \d+|running at t=.*)\n$', '', out), events

    def test_after_the_end_statistics_and_trace_equal_zolt_sim(self):
        for seed, keys in [(3, ['2:Esc']), (8, ['1:P', '4:5', '30:Esc'])]:
            with self.subTest(seed=seed):
                self.b.open('?autostart=1&speed=1024&seed=%d&keys=%s' % (seed, ','.join(keys)))
                self.b.wait_for('zolt.state() === "ended"', timeout=60)
                stats, trace = self.sim_record(seed, keys, 3600)
                self.assertEqual(self.b.js('return zolt.stats()'), stats)
                self.assertEqual(json.loads(self.b.js('return zolt.trace()')), trace)
                self.assertEqual(self.b.js('return document.getElementById("stats").textContent'), stats)

    def test_step_pauses_where_the_next_turn_begins(self):
        self.paused_at('seed=6', 3)
        _, trace = self.sim_record(6, [], 200)
        begins = sorted(e['ts'] / 1e6 for e in trace['traceEvents'] if e.get('ph') == 'X' and e.get('cat') == 'в ходе')
        for want in [b for b in begins if b > 3][:3]:
            self.b.js('zolt.step()')
            self.assertEqual(self.b.js('return zolt.state()'), 'paused')
            self.assertAlmostEqual(self.b.js('return zolt.time()'), want, places=5)


class Canvas(PageTest):
    def test_cells_are_drawn_with_the_glyph_table_in_their_colours(self):
        self.paused_at('seed=1', 2)
        self.b.js('return new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r)))')
        page = self.b.page()
        with open(os.path.join(SITE, 'glyphs.bin'), 'rb') as f:
            glyphs = f.read()
        cga = palette()
        picks = {}
        for i in range(2000):
            ch, attr = page[2 * i], page[2 * i + 1]
            kind = 'line' if 0xC0 <= ch <= 0xDF else 'letter' if ch >= 0x80 else 'ascii' if ch > 0x20 else None
            if kind and (kind, attr) not in picks:
                picks[(kind, attr)] = i
        self.assertIn('line', {k for k, _ in picks})
        for (kind, attr), cell in sorted(picks.items()):
            x0, y0 = (cell % 80) * 9, (cell // 80) * 16
            pixels = self.b.js('return Array.from(document.getElementById("screen").getContext("2d")'
                               '.getImageData(arguments[0], arguments[1], 9, 16).data)', x0, y0)
            ch = page[2 * cell]
            fg, bg = cga[attr & 15], cga[(attr >> 4) & 7]
            for y in range(16):
                bits = glyphs[ch * 16 + y]
                for x in range(9):
                    on = bits & (0x80 >> x) if x < 8 else (0xC0 <= ch <= 0xDF and bits & 1)
                    got = tuple(pixels[(y * 9 + x) * 4:(y * 9 + x) * 4 + 3])
                    self.assertEqual(got, fg if on else bg, 'cell %d (%02Xh, attribute %02Xh) pixel %d,%d'
                                     % (cell, ch, attr, x, y))


    def test_the_legend_and_the_text_boxes_take_the_palette_of_the_module(self):
        # A worker stopped by P: every activity is on the timeline.
        self.paused_at('seed=42&keys=0.5:P', 5)
        cga = palette()
        rgb = lambda css: tuple(int(x) for x in re.findall(r'[0-9]+', css)[:3])  # noqa: E731
        swatches = [rgb(c) for c in self.b.js(
            'return ["in-turn", "ready", "waiting", "stopped"].map((c) =>'
            ' getComputedStyle(document.querySelector("#legend ." + c), "::before").backgroundColor)')]
        on_timeline = {tuple(p) for p in self.b.js(
            'const c = document.getElementById("timeline"), d = c.getContext("2d").getImageData(0, 0, c.width,'
            ' c.height).data, seen = {}; for (let i = 0; i < d.length; i += 4) seen[d.slice(i, i + 3).join()] = 1;'
            ' return Object.keys(seen).map((k) => k.split(",").map(Number))')}
        self.assertEqual(len(set(swatches)), 4, swatches)
        for colour in swatches:
            self.assertIn(colour, cga)
            self.assertIn(colour, on_timeline)
        # The program's own output is grey on black, as the PC's text.
        for box in ['stdout', 'stats']:
            with self.subTest(box=box):
                style = 'getComputedStyle(document.getElementById("%s"))' % box
                self.assertEqual([rgb(c) for c in self.b.js('return [%s.color, %s.backgroundColor]' % (style, style))],
                                 [cga[7], cga[0]])


class Keys(PageTest):
    def value(self, label):
        rows, _ = page_text(self.b.page())
        row = next(r for r in rows if label in r)
        return re.search(re.escape(label) + r' *([0-9]+)', row).group(1)

    def until_value(self, label, want):
        end = time.monotonic() + 10
        while self.value(label) != want and time.monotonic() < end:
            time.sleep(0.05)
        self.assertEqual(self.value(label), want)

    def test_keys_act_by_position_whatever_the_layout(self):
        self.b.open('?autostart=1&seed=2')
        self.b.wait_for('zolt.time() > 0.5')
        self.b.js('document.getElementById("screen").focus()')
        music, producer = 'E/R Скор. изм. муз.:', '1/2 Производитель 1:'
        self.assertEqual(self.value(music), '5')
        # (code, key on the Russian layout, key code, auto-repeats, field, value after)
        for code, key, vk, repeats, field, want in [
                ('KeyE', 'у', 69, 0, music, '4'),
                ('KeyR', 'к', 82, 0, music, '5'),
                ('KeyR', 'к', 82, 0, music, '6'),
                ('Digit2', '"', 50, 2, producer, '33'),  # held: each repeat is another make
        ]:
            with self.subTest(code=code, key=key):
                self.b.key(code, key, vk, repeats)
                self.until_value(field, want)
        # Only the keys the program uses are kept from the browser.
        self.b.js('window.kept = {}; window.addEventListener("keydown", (e) => { kept[e.code] = e.defaultPrevented; })')
        self.b.key('KeyO', 'щ', 79)
        self.b.key('KeyQ', 'й', 81)
        self.b.key('Minus', '-', 189)
        self.assertEqual(self.b.js('return kept'), {'KeyO': True, 'KeyQ': False, 'Minus': False})

    def test_live_keys_replay_from_the_link_and_survive_a_seek(self):
        self.b.open('?autostart=1&seed=9')
        self.b.wait_for('zolt.time() > 0.5')
        self.b.js('document.getElementById("screen").focus()')
        for code, key, vk in [('Digit2', '2', 50), ('KeyI', 'ш', 73), ('Digit9', '9', 57)]:
            self.b.key(code, key, vk)
            time.sleep(0.2)
        self.b.js('zolt.pause()')
        t, page, link = self.b.js('return [zolt.time(), Array.from(zolt.page()), zolt.replayLink()]')
        # A seek back to the same moment repeats the run with its keys.
        self.assertEqual(bytes(self.b.js('zolt.seek(arguments[0]); return Array.from(zolt.page())', t)), bytes(page))
        self.b.driver.get(link + '&until=%r' % t)
        self.b.wait_for('window.zolt && zolt.state() === "paused"')
        self.assertEqual(self.b.page(), bytes(page))

    def test_esc_drains_ends_and_keeps_the_picture(self):
        self.b.open('?autostart=1&seed=4')
        self.b.wait_for('zolt.time() > 0.5')
        self.b.js('document.getElementById("screen").focus(); zolt.setSpeed(64)')
        before = self.b.page()
        self.b.key('Escape', 'Escape', 27)
        self.b.wait_for('zolt.state() === "ended"', timeout=60)
        self.assertEqual(self.b.js('return zolt.exitCode()'), 0)
        after = self.b.page()
        # The layout stays as it was drawn: the frame row of the panels.
        self.assertEqual(after[160 * 1:160 * 2], before[160 * 1:160 * 2])
        self.assertTrue(self.b.js('return !document.getElementById("ended").hidden'))
        self.assertIn('0', self.b.js('return document.getElementById("exit-status").textContent'))


class Controls(PageTest):
    def click(self, id):
        self.b.driver.find_element('id', id).click()

    def test_the_buttons_and_the_slider_drive_the_run(self):
        self.b.open('?autostart=1&seed=11')
        self.b.wait_for('zolt.time() > 0.3')
        self.assertFalse(self.b.driver.find_element('id', 'step').is_enabled())
        self.click('pause')
        self.assertEqual(self.b.js('return zolt.state()'), 'paused')
        t = self.b.js('return zolt.time()')
        self.click('step')
        self.assertGreater(self.b.js('return zolt.time()'), t)
        # The slider goes to a moment as seek does.
        self.b.js('const s = document.getElementById("slider"); s.value = "25";'
                  's.dispatchEvent(new Event("change"))')
        self.assertEqual(self.b.js('return zolt.time()'), 25)
        self.assertEqual(page_text(self.b.page()), sim_page(11, [], 25))
        self.click('pause')
        self.assertEqual(self.b.js('return zolt.state()'), 'running')
        self.click('restart')
        self.assertLess(self.b.js('return zolt.time()'), 1)
        self.assertEqual(self.b.js('return zolt.seed()'), '11')
        self.click('reseed')
        self.assertNotEqual(self.b.js('return zolt.seed()'), '11')
        self.assertEqual(self.b.js('return document.getElementById("seed-shown").textContent'),
                         self.b.js('return zolt.seed()'))


class Clock(PageTest):
    def test_pause_stops_time_and_resume_goes_on(self):
        self.b.open('?autostart=1&seed=1')
        self.b.wait_for('zolt.time() > 0.3')
        t0 = self.b.js('zolt.pause(); return zolt.time()')
        self.assertEqual(self.b.js('return zolt.state()'), 'paused')
        time.sleep(0.5)
        self.assertEqual(self.b.js('return zolt.time()'), t0)
        self.b.js('zolt.resume()')
        self.b.wait_for('zolt.time() > %f' % (t0 + 0.2))

    def test_x4_runs_four_times_as_fast(self):
        self.b.open('?autostart=1&seed=1&speed=4')
        self.b.wait_for('zolt.time() > 1')
        start = self.b.js('return [performance.now(), zolt.time()]')
        time.sleep(10)
        end = self.b.js('return [performance.now(), zolt.time()]')
        ratio = (end[1] - start[1]) / ((end[0] - start[0]) / 1000)
        self.assertAlmostEqual(ratio, 4, delta=0.4)


# Watches the page's use of Web Audio: contexts made, frequencies set.
AUDIO_SPY = '''
window.audioSpy = { contexts: 0, hz: [] };
const Real = window.AudioContext;
window.AudioContext = class extends Real {
  constructor(...a) { super(...a); window.audioSpy.contexts++; }
};
const set = AudioParam.prototype.setValueAtTime;
AudioParam.prototype.setValueAtTime = function (v, t) {
  if (v > 1) window.audioSpy.hz.push(v);  // gains are 0 to 1, tones 19 Hz and more
  return set.call(this, v, t);
};
'''


class Sound(PageTest):
    def test_the_speaker_plays_the_tones_from_the_first_click_on(self):
        script = self.b.driver.execute_cdp_cmd('Page.addScriptToEvaluateOnNewDocument', {'source': AUDIO_SPY})
        try:
            self.b.open('?autostart=1&seed=5')
            self.b.wait_for('zolt.time() > 0.6')
            self.assertEqual(self.b.js('return audioSpy.contexts'), 0)
            self.b.driver.find_element('id', 'screen').click()
            self.assertEqual(self.b.js('return audioSpy.contexts'), 1)
            self.b.wait_for('zolt.time() > 4')
            self.b.js('zolt.pause()')
            heard = [round(hz, 3) for hz in self.b.js('return audioSpy.hz')]
            played = [round(hz, 3) for _, hz in self.b.js('return zolt.tones()') if hz]
            self.assertGreater(len(heard), 5)
            # From the tone sounding at the click on, every tone in order.
            starts = [k for k in range(len(played)) if played[k:k + len(heard)] == heard]
            self.assertTrue(starts, (heard, played))
        finally:
            self.b.driver.execute_cdp_cmd('Page.removeScriptToEvaluateOnNewDocument',
                                          {'identifier': script['identifier']})


class Inputs(PageTest):
    def test_a_bad_parameter_is_named_and_nothing_starts(self):
        for query, named in [('sample=nosuch', 'nosuch'), ('keys=1:E,x:E', 'x:E'), ('keys=-1:E', '-1:E'),
                             ('until=-2', '-2'), ('pos=c', 'pos'), ('seed=12ab', '12ab'), ('keys=2:Shift', '2:Shift'),
                             ('speed=0', 'speed')]:
            with self.subTest(query=query):
                self.b.open('?autostart=1&' + query)
                self.assertEqual(self.b.js('return zolt.state()'), 'setup')
                message = self.b.js('return document.getElementById("message").textContent')
                self.assertIn(named, message)

    def test_a_file_from_the_computer_is_read_as_code_page_866(self):
        # (text of the file, conversion offered, taken, what panel 1 shows)
        cases = [
            ('<img src=x onerror="window.hacked=1"><b>', False, False, '<img src=x onerror='),
            ('Привет, мир', True, True, 'Привет, мир'),
            ('Привет', True, False, '╨Я╤А╨╕'),  # UTF-8 bytes as code page 866 glyphs
        ]
        for text, offered, taken, shown in cases:
            with self.subTest(text=text, taken=taken):
                self.b.open('')
                self.b.js('''
                    const input = document.getElementById('file');
                    const dt = new DataTransfer();
                    dt.items.add(new File([arguments[0]], 'mine.txt'));
                    input.files = dt.files;
                    input.dispatchEvent(new Event('change'));
                    const sel = document.getElementById('sample');
                    sel.value = ''; sel.dispatchEvent(new Event('change'));''', text)
                time.sleep(0.3)
                self.assertEqual(self.b.js('return !document.getElementById("convert-label").hidden'), offered)
                self.b.js('document.getElementById("convert").checked = arguments[0];'
                          'document.getElementById("seed").value = "1";'
                          'document.getElementById("start").click()', taken)
                self.b.wait_for('zolt.state() === "running"')
                self.b.js('zolt.seek(200)')
                rows, _ = page_text(self.b.page())
                self.assertTrue(any(shown in r for r in rows), rows)
                self.assertIsNone(self.b.js('return window.hacked'))
                self.assertEqual(self.b.js('return document.querySelectorAll("img, b").length'), 0)

    def test_an_unreadable_file_ends_the_run_as_the_program_does(self):
        self.b.open('')
        self.b.js('''
            File.prototype.arrayBuffer = () => Promise.reject(new DOMException('gone', 'NotReadableError'));
            const input = document.getElementById('file');
            const dt = new DataTransfer();
            dt.items.add(new File(['x'], 'gone.txt'));
            input.files = dt.files;
            input.dispatchEvent(new Event('change'));
            document.getElementById('sample').value = '';''')
        time.sleep(0.3)
        self.b.js('document.getElementById("start").click()')
        self.b.wait_for('zolt.state() === "ended"')
        self.assertEqual(self.b.js('return zolt.exitCode()'), 1)
        self.assertEqual(self.b.js('return document.getElementById("stdout").textContent'),
                         'Ошибка при открытии файла text/gone.txt\n\n')
        self.assertIn('1', self.b.js('return document.getElementById("exit-status").textContent'))



# Watches setTimeout: every delay the page asks for.
TIMER_SPY = '''
window.timerSpy = [];
const realSetTimeout = window.setTimeout;
window.setTimeout = function (fn, ms, ...rest) { window.timerSpy.push(ms); return realSetTimeout(fn, ms, ...rest); };
'''
LATEST = 10 ** 9  # zolt-sim's latest second


def scan_record(pairs):
    """The link's scan= of (clock, byte) pairs: LEB128 delta-clocks and the byte, base64url."""
    out, last = bytearray(), 0
    for clock, byte in pairs:
        d = clock - last
        while d >= 128:
            out.append(d % 128 + 128)
            d //= 128
        out += bytes([d, byte])
        last = clock
    return base64.urlsafe_b64encode(bytes(out)).decode().rstrip('=')


class Links(PageTest):
    def choose_file(self, input_id, text, name='mine.txt'):
        self.b.js('''
            const input = document.getElementById(arguments[0]);
            const dt = new DataTransfer();
            dt.items.add(new File([arguments[1]], arguments[2]));
            input.files = dt.files;
            input.dispatchEvent(new Event('change'));''', input_id, text, name)

    def start_own(self, text, convert, seed):
        self.b.open('')
        self.choose_file('file', text)
        self.b.js('const sel = document.getElementById("sample"); sel.value = ""; sel.dispatchEvent(new Event("change"))')
        if convert:
            self.b.wait_for('!document.getElementById("convert-label").hidden')
        else:
            time.sleep(0.3)  # the file is read in the background
        self.b.js('document.getElementById("convert").checked = arguments[0];'
                  'document.getElementById("seed").value = arguments[1];'
                  'document.getElementById("start").click()', convert, str(seed))
        self.b.wait_for('zolt.state() === "running"')

    def link_now(self):
        self.b.wait_for('zolt.replayLink() !== null')
        return self.b.js('return zolt.replayLink()')

    def reopen(self, link, until, more=''):
        """The link in a fresh document, to pause at `until`."""
        self.b.driver.get('about:blank')
        query, _, fragment = link.partition('#')
        self.b.driver.get(query + more + '&until=%r' % until + ('#' + fragment if fragment else ''))
        self.b.wait_for('window.zolt && zolt.ready')

    def message(self):
        return self.b.js('return document.getElementById("message").textContent')

    @staticmethod
    def scan_codes(trace):
        return [e['args']['скан-код'] for e in json.loads(trace)['traceEvents'] if 'скан-код' in e.get('args', {})]

    def test_an_own_text_and_live_keys_replay_exactly_from_the_fragment(self):
        self.start_own('Своё: a text of my own\nwith two lines\n', True, 21)
        self.b.wait_for('zolt.time() > 0.5')
        self.b.js('document.getElementById("screen").focus()')
        # An E0h key, a key held with auto-repeat, a plain one.
        for code, key, vk, repeats in [('ArrowUp', 'ArrowUp', 38, 0), ('Digit2', '2', 50, 3), ('KeyE', 'e', 69, 0)]:
            self.b.key(code, key, vk, repeats)
            time.sleep(0.15)
        self.b.js('zolt.pause()')
        t, page, trace = self.b.js('return [zolt.time(), Array.from(zolt.page()), zolt.trace()]')
        codes = self.scan_codes(trace)
        for byte in ['E0', '48', 'C8', '03', '83', '12', '92']:
            self.assertTrue(any(byte in c.upper() for c in codes), (byte, codes))
        self.assertEqual(sum('03' in c for c in codes), 4, codes)  # the press and three repeats
        link = self.link_now()
        query, _, fragment = link.partition('#')
        self.assertIn('scan=', query)
        self.assertNotIn('keys=', query)
        self.assertRegex(fragment, r'^name=mine\.txt&text=[A-Za-z0-9_-]+$')
        self.reopen(link, t)
        self.b.wait_for('zolt.state() === "paused"')
        self.assertEqual(json.loads(self.b.js('return zolt.trace()')), json.loads(trace))
        self.assertEqual(self.b.page(), bytes(page))

    def test_a_long_own_text_is_asked_for_and_checked_by_its_hash(self):
        rnd = random.Random(5)
        # (a text too long for the link, read converted from UTF-8)
        for text, convert in [(''.join(rnd.choice('abcdefghij klmnop\n') for _ in range(30000)), False),
                              (''.join(rnd.choice('абвгдеёжзий клмн\n') for _ in range(15000)), True)]:
            with self.subTest(convert=convert):
                self.start_own(text, convert, 8)
                page = bytes(self.b.js('zolt.seek(2); return Array.from(zolt.page())'))
                trace = json.loads(self.b.js('return zolt.trace()'))
                link = self.link_now()
                self.assertRegex(link.partition('#')[2], r'^name=mine\.txt&size=[0-9]+&sha256=[0-9a-f]{64}$')
                self.reopen(link, 2)
                self.assertIn('"mine.txt"', self.message())
                self.assertTrue(self.b.js('return !document.getElementById("link-file").hidden'))
                # Another file, even by the same name, is refused and nothing starts.
                self.choose_file('link-file-input', text[:-1] + 'x')
                self.b.wait_for('document.getElementById("message").textContent.includes("is not the file")')
                self.assertEqual(self.b.js('return zolt.state()'), 'setup')
                self.choose_file('link-file-input', text)
                self.b.wait_for('zolt.state() === "paused"')
                self.assertEqual(self.message(), '')
                self.assertEqual(self.b.page(), page)
                self.assertEqual(json.loads(self.b.js('return zolt.trace()')), trace)

    def test_thousands_of_presses_fit_a_link_the_server_takes(self):
        presses = ['%g:%s' % (0.5 + 0.0731 * i, 'ER'[i % 2]) for i in range(3000)]
        self.b.open('?autostart=1&seed=3&until=230&speed=1024&keys=' + ','.join(presses))
        self.b.wait_for('zolt.state() === "paused"', timeout=120)
        trace = self.b.js('return zolt.trace()')
        self.assertEqual(len(self.scan_codes(trace)), 6000)
        link = self.b.js('return zolt.replayLink()')
        self.assertLess(len(link), 64 * 1024)
        with urllib.request.urlopen(link) as r:
            self.assertEqual(r.status, 200)
        self.reopen(link, 230, '&speed=1024')
        self.b.wait_for('zolt.state() === "paused"', timeout=120)
        self.assertEqual(json.loads(self.b.js('return zolt.trace()')), json.loads(trace))

    def test_times_beyond_the_latest_second_are_refused_naming_them(self):
        for query, named in [('keys=8000000000000:Esc', '8000000000000:Esc'),
                             ('keys=1000000000.5:E', '1000000000.5:E'),
                             ('until=1000000001', '1000000001'),
                             ('scan=' + scan_record([(LATEST * HZ + 1, 0x12)]), 'latest'),
                             ('scan=' + scan_record([(5, 0x12)])[:-1], 'breaks off'),
                             ('scan=a*b', 'a*b')]:
            with self.subTest(query=query):
                self.b.open('?autostart=1&' + query)
                self.assertEqual(self.b.js('return zolt.state()'), 'setup')
                self.assertIn(named, self.message())
        # The latest second itself is a time a link may name.
        self.b.open('?autostart=1&seed=1&keys=1000000000:E&scan=' + scan_record([(LATEST * HZ, 0x12)]))
        self.assertEqual(self.message(), '')
        self.b.js('zolt.pause()')
        for t in [1000000001, 8 * 10 ** 12, -1, 'x']:
            with self.subTest(seek=t):
                got = self.b.js('try { zolt.seek(arguments[0]); return "taken"; } catch (e) { return e.message; }', t)
                self.assertIn(str(t), got)

    def test_a_slow_pace_sleeps_in_few_bounded_waits(self):
        script = self.b.driver.execute_cdp_cmd('Page.addScriptToEvaluateOnNewDocument', {'source': TIMER_SPY})
        try:
            self.b.open('?autostart=1&seed=1&speed=0.015625')
            self.b.wait_for('zolt.state() === "running" && timerSpy.length > 0')
            time.sleep(1)  # the page's timers go by real time: no virtual clock stands in for them
            delays = self.b.js('return timerSpy')
            self.assertLess(len(delays), 10, delays)
            self.assertLessEqual(max(delays), 1000)
        finally:
            self.b.driver.execute_cdp_cmd('Page.removeScriptToEvaluateOnNewDocument',
                                          {'identifier': script['identifier']})

    def test_a_message_names_the_first_faults_and_counts_the_rest(self):
        self.b.open('?autostart=1&pos=%s&keys=%s' % ('p' * 5000, ','.join(['x'] * 20000)))
        message = self.message()
        lines = message.split('\n')
        self.assertEqual(lines[-1], 'and 19996 more')
        self.assertEqual(len(lines), 1 + 5 + 1)
        self.assertLess(len(message), 1000)

    def test_the_link_is_shown_to_copy(self):
        self.b.driver.execute_cdp_cmd('Browser.grantPermissions', {
            'origin': self.b.origin, 'permissions': ['clipboardReadWrite', 'clipboardSanitizedWrite']})
        self.b.open('?autostart=1&seed=12&keys=0.2:E')
        self.b.wait_for('zolt.time() > 0.5')
        self.b.js('zolt.pause(); window.clicked = 0;'
                  'HTMLAnchorElement.prototype.click = function () { window.clicked++; }')
        self.b.driver.find_element('id', 'link').click()
        self.b.wait_for('!document.getElementById("link-box").hidden')
        field = self.b.driver.find_element('id', 'link-text')
        self.assertEqual(field.get_attribute('value'), self.b.js('return zolt.replayLink()'))
        self.assertIsNotNone(field.get_attribute('readonly'))
        self.assertEqual(self.b.js('return document.getElementById("link-copied").textContent'), '')
        self.b.driver.find_element('id', 'link-copy').click()
        self.b.wait_for('document.getElementById("link-copied").textContent !== ""')
        self.assertEqual(self.b.js('return navigator.clipboard.readText()'), field.get_attribute('value'))
        self.assertEqual(self.b.js('return window.clicked'), 0)  # nothing is downloaded
def png_pixels(path):
    """The RGB bytes and size of an 8-bit RGB PNG as zolt-sim writes it."""
    import zlib
    with open(path, 'rb') as f:
        data = f.read()
    at, idat, w, h = 8, b'', 0, 0
    while at < len(data):
        n = int.from_bytes(data[at:at + 4], 'big')
        kind, body = data[at + 4:at + 8], data[at + 8:at + 8 + n]
        if kind == b'IHDR':
            w, h = int.from_bytes(body[0:4], 'big'), int.from_bytes(body[4:8], 'big')
        elif kind == b'IDAT':
            idat += body
        at += 12 + n
    raw, stride, rows, prev = zlib.decompress(idat), w * 3, [], bytearray(w * 3)
    for y in range(h):
        kind, line = raw[y * (stride + 1)], bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            a, b, c = line[i - 3] if i >= 3 else 0, prev[i], prev[i - 3] if i >= 3 else 0
            if kind == 1:
                line[i] = (line[i] + a) & 0xFF
            elif kind == 2:
                line[i] = (line[i] + b) & 0xFF
            elif kind == 3:
                line[i] = (line[i] + (a + b) // 2) & 0xFF
            elif kind == 4:
                pa, pb, pc = abs(b - c), abs(a - c), abs(a + b - 2 * c)
                line[i] = (line[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 0xFF
        rows.append(bytes(line))
        prev = line
    return b''.join(rows), w, h


# The canvas's pixels every `k`th one, as RGB, and how many k x k blocks
# are not of one colour.
CANVAS_PIXELS = '''
const c = document.getElementById(arguments[0]), k = arguments[1];
const d = c.getContext('2d').getImageData(0, 0, c.width, c.height).data;
let rgb = '', uneven = 0;
for (let y = 0; y < c.height; y += k) for (let x = 0; x < c.width; x += k) {
  const o = (y * c.width + x) * 4;
  rgb += String.fromCharCode(d[o], d[o + 1], d[o + 2]);
  for (let j = 0; j < k; j++) for (let i = 0; i < k; i++) {
    const p = ((y + j) * c.width + x + i) * 4;
    if (d[p] !== d[o] || d[p + 1] !== d[o + 1] || d[p + 2] !== d[o + 2]) { uneven++; j = k; break; }
  }
}
return [btoa(rgb), uneven];
'''


class Touch(PageTest):
    """A phone's or a tablet's hands, the page's own keys and the screen's size."""

    def view(self, width, height, dpr, mobile=False):
        self.b.driver.execute_cdp_cmd('Emulation.setDeviceMetricsOverride', {
            'width': width, 'height': height, 'deviceScaleFactor': dpr, 'mobile': mobile})
        self.b.driver.execute_cdp_cmd('Emulation.setTouchEmulationEnabled', {'enabled': mobile, 'maxTouchPoints': 5})
        self.addCleanup(self.b.driver.execute_cdp_cmd, 'Emulation.clearDeviceMetricsOverride', {})
        self.addCleanup(self.b.driver.execute_cdp_cmd, 'Emulation.setTouchEmulationEnabled', {'enabled': False})

    def frames(self):
        self.b.js('return new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r)))')

    def centre(self, selector):
        return self.b.js('const r = document.querySelector(arguments[0]).getBoundingClientRect();'
                         'return [r.left + r.width / 2, r.top + r.height / 2]', selector)

    def tap(self, name, ms=0):
        x, y = self.centre('#keys [data-key="%s"]' % name)
        point = [{'x': x, 'y': y}]
        self.b.driver.execute_cdp_cmd('Input.dispatchTouchEvent', {'type': 'touchStart', 'touchPoints': point})
        time.sleep(ms / 1000)
        self.b.driver.execute_cdp_cmd('Input.dispatchTouchEvent', {'type': 'touchEnd', 'touchPoints': []})

    def makes(self):
        """The make codes the run has had, from its replay link's scan= record
        (LEB128 delta-clocks, each followed by its byte, base64url)."""
        scan = re.search(r'scan=([^&#]*)', self.b.js('return zolt.replayLink()'))
        if not scan:
            return []
        data = base64.urlsafe_b64decode(scan.group(1) + '=' * (-len(scan.group(1)) % 4))
        codes, i = [], 0
        while i < len(data):
            while data[i] >= 128:
                i += 1
            codes.append(data[i + 1])
            i += 2
        return [c for k, c in enumerate(codes) if c < 0x80 and (k == 0 or codes[k - 1] != 0xE0)]

    def value(self, label):
        return Keys.value(self, label)

    def test_a_phone_taps_the_keys_and_the_program_answers_as_to_the_keyboard(self):
        self.view(390, 844, 3, mobile=True)
        self.paused_at('seed=2', 1)
        self.frames()
        # Nothing sideways: the document, the screen, every key and control within the width.
        width = self.b.js('return innerWidth')
        self.assertLessEqual(self.b.js('return document.documentElement.scrollWidth'), width)
        outside = self.b.js('return [...document.querySelectorAll("#screen, #keys button, #controls > *, #timeline")]'
                            '.filter((e) => { const r = e.getBoundingClientRect();'
                            ' return r.left < 0 || r.right > innerWidth; }).map((e) => e.id || e.textContent)')
        self.assertEqual(outside, [])
        self.assertEqual(sorted(self.b.js('return [...document.querySelectorAll("#keys button")].map((b) => b.textContent)')),
                         sorted(['Esc', '1', '2', '3', '4', '5', '6', '7', '8', '9', '0',
                                 'E', 'R', 'I', 'O', 'P', 'J', 'K', 'L']))
        for name in ['E', 'P', '3']:
            self.tap(name)
        self.assertEqual(page_text(self.b.page()), sim_page(2, ['1:E', '1:P', '1:3'], 1))

    def test_a_held_key_repeats_as_the_keyboard_does_and_stops_when_let_go(self):
        self.view(390, 844, 3, mobile=True)
        self.b.open('?autostart=1&seed=2')
        self.b.wait_for('zolt.time() > 0.5')
        producer = '1/2 Производитель 1:'
        before = int(self.value(producer))
        self.tap('2', ms=1300)
        makes = self.makes()
        # A make going down, then ten a second after half a second.
        self.assertTrue(all(m == 0x03 for m in makes), makes)
        self.assertGreaterEqual(len(makes), 5)
        self.assertLessEqual(len(makes), 12)
        time.sleep(0.4)
        self.assertEqual(len(self.makes()), len(makes))
        self.b.wait_for('document.querySelectorAll("#keys .held").length === 0')
        end = time.monotonic() + 10
        while int(self.value(producer)) != before + len(makes) and time.monotonic() < end:
            time.sleep(0.05)
        self.assertEqual(int(self.value(producer)), before + len(makes))

    def test_keys_reach_the_program_after_any_control_and_the_page_says_where_they_go(self):
        self.b.open('?autostart=1&seed=2')
        self.b.wait_for('zolt.time() > 0.5')
        words = self.b.js('return import("./texts.js").then((m) => m.words().keysTo)')
        shown = lambda: self.b.js('return document.getElementById("keys-to").textContent')  # noqa: E731
        music = 'E/R Скор. изм. муз.:'
        self.assertEqual(self.value(music), '5')
        # (control clicked, key, the music period after, the state after)
        for control, code, key, vk, want, state in [
                ('pause', 'KeyE', 'e', 69, '4', 'paused'),
                ('pause', 'Space', ' ', 32, '4', 'running'),   # Space goes to the program, not the button
                ('mute', 'KeyE', 'e', 69, '3', 'running'),
                ('aspect', 'KeyR', 'r', 82, '4', 'running'),
        ]:
            with self.subTest(control=control, code=code):
                self.b.driver.find_element('id', control).click()
                self.b.key(code, key, vk)
                Keys.until_value(self, music, want)
                self.assertEqual(self.b.js('return zolt.state()'), state)
                self.assertEqual(shown(), words['paused' if state == 'paused' else 'program'])
        # Typing into a field keeps the keys there.
        self.b.js('const f = document.createElement("input"); f.id = "typed";'
                  'document.getElementById("controls").appendChild(f); f.focus()')
        self.b.key('KeyE', 'e', 69)
        self.assertEqual(self.b.js('return document.getElementById("typed").value'), 'e')
        self.assertEqual(shown(), words['field'])
        time.sleep(0.3)
        self.assertEqual(self.value(music), '4')
        self.b.js('document.getElementById("typed").remove()')

    def test_in_landscape_a_waiting_draw_and_a_question_are_in_view_beside_the_screen(self):
        box = ('const r = document.querySelector(arguments[0]).getBoundingClientRect();'
               ' return [r.left, r.top, r.right, r.bottom]')
        # (The draw and the question come first in the side, the keys after
        # them scroll within it where the side is shorter than all of them.)
        for w, h, dpr in [(1280, 800, 1), (1366, 768, 1), (844, 390, 3)]:
            for query, panel in [('mode=scheduler', '#choice button:last-of-type'), ('mode=questions', '#question')]:
                with self.subTest(w=w, h=h, query=query):
                    self.view(w, h, dpr, mobile=dpr == 3)
                    self.b.open('?autostart=1&seed=1&speed=16&' + query)
                    self.b.wait_for('zolt.pendingChoice() !== null || zolt.pendingQuestion() !== null')
                    self.frames()
                    screen, shown = self.b.js(box, '#screen'), self.b.js(box, panel)
                    self.assertGreaterEqual(shown[0], screen[2])
                    self.assertLessEqual(shown[3], min(h, screen[3]) + 0.1)
                    # The run starts with the screen at the top of the view and the controls under it in view.
                    self.assertAlmostEqual(screen[1], 0, delta=1)  # the page scrolls by whole pixels
                    self.assertLessEqual(self.b.js(box, '#controls')[3], h + 0.1)
                    self.doCleanups()

    def test_upright_in_scheduler_mode_the_draws_box_keeps_its_place(self):
        # Its coming and going between draws moves nothing: the browser's own
        # measure of layout shifts stays at 0 over draws and the turns between.
        self.view(390, 844, 3, mobile=True)
        self.b.open('?autostart=1&seed=1&speed=4&mode=scheduler')
        self.b.wait_for('zolt.pendingChoice() !== null')
        self.frames()
        self.b.js('window.shifts = []; new PerformanceObserver((l) => window.shifts.push(...l.getEntries()'
                  '.map((e) => e.value))).observe({ type: "layout-shift" })')
        for i in range(6):
            self.b.js('zolt.choose(arguments[0])', [0, 2, 1, 3][i % 4])
            self.frames()
            self.assertIsNone(self.b.js('return zolt.pendingChoice()'))  # a turn runs: no draw asked
            self.b.wait_for('zolt.pendingChoice() !== null', timeout=60)
            self.frames()
        self.assertEqual(self.b.js('return window.shifts'), [])

    def test_the_screen_takes_device_pixels_and_a_whole_number_of_them_where_it_fits(self):
        # (width, height, device pixel ratio, device pixels a screen pixel or None: any above 1 CSS pixel)
        for w, h, dpr, k in [(1000, 800, 1, 1), (900, 700, 1.25, 1), (1440, 900, 1.25, 2), (1366, 768, 1, None),
                             (1280, 800, 1, None), (390, 844, 3, None), (844, 390, 3, None)]:
            with self.subTest(w=w, h=h, dpr=dpr):
                self.view(w, h, dpr, mobile=dpr == 3)
                self.paused_at('seed=1', 2)
                self.frames()
                got = self.b.js('const c = document.getElementById("screen"), t = document.getElementById("timeline"),'
                                ' r = c.getBoundingClientRect(), q = t.getBoundingClientRect();'
                                ' return [c.width, c.height, r.width, r.height, t.width, q.width, q.height]')
                cw, ch, css_w, css_h, tw, tcss_w, tcss_h = got
                # (Layout rounds to 1/64 of a CSS pixel.)
                self.assertAlmostEqual(css_w * dpr, cw, delta=0.1)
                self.assertAlmostEqual(css_h * dpr, ch, delta=0.1)
                self.assertLessEqual(self.b.js('return document.documentElement.scrollWidth'), w)
                # The timeline is as wide as the screen, in device pixels too.
                self.assertAlmostEqual(tcss_w, css_w, delta=0.01)
                self.assertAlmostEqual(tcss_h, css_w * 132 / 720, delta=1)
                self.assertAlmostEqual(tw, cw, delta=1)
                if k:
                    self.assertEqual((cw, ch), (720 * k, 400 * k))
                    pixels, uneven = self.b.js(CANVAS_PIXELS, 'screen', k)
                    self.assertEqual(uneven, 0)
                    png = os.path.join(tempfile.mkdtemp(prefix='zolt-png-'), 's.png')
                    sim_run('--seed', '1', '--until', '2', '--png', '2:' + png, '--', 'a',
                            os.path.join(TOP, 'samples', 'threads.txt'))
                    self.assertEqual(__import__('base64').b64decode(pixels), png_pixels(png)[0])
                    shutil.rmtree(os.path.dirname(png))
                elif dpr == 1:
                    self.assertGreater(css_w, 720)
                    self.assertGreater(css_h, 400)
                else:
                    # A phone: the screen across the width, or beside the keys with both in view.
                    screen, keys = self.b.js('return ["screen", "keys-box"].map((id) => {'
                                             ' const r = document.getElementById(id).getBoundingClientRect();'
                                             ' return [r.left, r.top, r.right, r.bottom]; })')
                    if w < h:
                        self.assertGreater(screen[2] - screen[0], w * 0.9)
                    else:
                        self.assertLessEqual(max(screen[3], keys[3]), h + 0.1)  # layout's 1/64 px
                        self.assertGreaterEqual(keys[0], screen[2])
                self.doCleanups()

    def test_at_4_3_rows_are_averaged_as_zolt_sim_stretches_them(self):
        self.view(1000, 900, 1)
        self.paused_at('seed=1', 2)
        self.b.driver.find_element('id', 'aspect').click()
        self.frames()
        self.assertEqual(self.b.js('const c = document.getElementById("screen"); return [c.width, c.height]'),
                         [720, 540])
        pixels, _ = self.b.js(CANVAS_PIXELS, 'screen', 1)
        png = os.path.join(tempfile.mkdtemp(prefix='zolt-png-'), 's.png')
        sim_run('--seed', '1', '--until', '2', '--png', '2:' + png, '--png-aspect', '--', 'a',
                os.path.join(TOP, 'samples', 'threads.txt'))
        want, w, h = png_pixels(png)
        shutil.rmtree(os.path.dirname(png))
        self.assertEqual((w, h), (720, 540))
        self.assertEqual(__import__('base64').b64decode(pixels), want)
        self.b.driver.find_element('id', 'aspect').click()

    def test_a_screen_drawn_by_its_changed_cells_is_the_screen_drawn_whole(self):
        # Scaled down (pixels mixed across and down) and at 4:3 (rows mixed):
        # after a seek only the cells that changed are drawn again.
        for width, aspect in [(500, False), (1000, True)]:
            with self.subTest(width=width, aspect=aspect):
                self.view(width, 900, 1)
                self.paused_at('seed=1', 2)
                if aspect:
                    self.b.driver.find_element('id', 'aspect').click()
                self.frames()
                self.b.js('zolt.seek(30)')
                self.frames()
                changed, _ = self.b.js(CANVAS_PIXELS, 'screen', 1)
                # Another size and back: every cell drawn anew.
                for _ in range(2):
                    self.b.driver.find_element('id', 'aspect').click()
                    self.frames()
                whole, _ = self.b.js(CANVAS_PIXELS, 'screen', 1)
                self.assertEqual(changed, whole)
                if aspect:
                    png = os.path.join(tempfile.mkdtemp(prefix='zolt-png-'), 's.png')
                    sim_run('--seed', '1', '--until', '30', '--png', '30:' + png, '--png-aspect', '--', 'a',
                            os.path.join(TOP, 'samples', 'threads.txt'))
                    self.assertEqual(__import__('base64').b64decode(changed), png_pixels(png)[0])
                    shutil.rmtree(os.path.dirname(png))
                    self.b.driver.find_element('id', 'aspect').click()
                self.doCleanups()


# Every text the page shows, with the language it is marked with: the
# nearest lang attribute of its element (its own for aria-label).
SHOWN_TEXTS = '''
const found = [];
const walk = document.createTreeWalker(document.body, NodeFilter.SHOW_TEXT);
for (let n = walk.nextNode(); n; n = walk.nextNode()) {
  const e = n.parentElement;
  if (!n.data.trim() || !e.checkVisibility() || e.closest('[aria-hidden="true"], option, script')) continue;
  found.push([n.data.trim(), e.closest('[lang]').lang]);
}
for (const e of document.querySelectorAll('[aria-label]'))
  if (e.checkVisibility()) found.push([e.getAttribute('aria-label'), e.closest('[lang]').lang]);
return found;
'''
AXE = None  # axe-core's script, once need_axe() has it
NPM = None  # the build's folder for the npm packages when tests/web has none


def need_axe():
    """axe-core, from npm at the version package-lock.json pins."""
    global AXE
    AXE = npm_packages.package_file(NPM, os.path.join('axe-core', 'axe.min.js'))


def axe_violations(browser):
    """What axe-core finds wrong with the page as it stands: [id, help, nodes]."""
    with open(AXE) as f:
        browser.js(f.read())
    return browser.driver.execute_async_script(
        'const done = arguments[arguments.length - 1];'
        'axe.run(document).then((r) => done(r.violations.map((v) =>'
        '  [v.id, v.help, v.nodes.map((n) => n.html)])), (e) => done(String(e)));')


class Words(PageTest):
    """The page's words in Russian and English, each marked with its language;
    the screen explained, named under the pointer and read out in words."""

    @classmethod
    def setUpClass(cls):
        need_axe()
        super().setUpClass()

    def spoken(self):
        return self.b.js('return document.getElementById("screen-text").innerText')

    def assert_marked_right(self, lang):
        """Cyrillic only where marked Russian; words of Latin letters only where
        marked English, but for names that are the same in both."""
        same = {'zolt', 'DOS', 'PNG', 'UTF', 'Esc'}
        for text, marked in self.b.js(SHOWN_TEXTS):
            with self.subTest(text=text):
                cyrillic = re.search('[а-яА-ЯёЁ]', text)
                latin = [w for w in re.findall('[A-Za-z]{3,}', text) if w not in same]
                self.assertIn(marked, ('ru', 'en'))
                if marked == 'en':
                    self.assertIsNone(cyrillic)
                else:
                    self.assertEqual(latin, [])
        self.assertEqual(self.b.js('return document.documentElement.lang'), lang)

    def test_the_link_box_speaks_the_page_language_also_after_a_switch(self):
        self.b.open('?autostart=1&seed=3&lang=ru')
        self.b.wait_for('zolt.time() > 0.5')
        copy = 'return document.getElementById("link-copy").textContent'
        self.assertEqual(self.b.js(copy), 'Копировать')
        self.b.driver.find_element('id', 'lang-en').click()
        self.assertEqual(self.b.js(copy), 'Copy')

    def test_a_replay_link_opens_in_the_language_it_was_made_in(self):
        for lang in ('ru', 'en'):
            with self.subTest(lang=lang):
                self.b.open('?autostart=1&seed=3&lang=' + lang)
                self.b.wait_for('zolt.time() > 0.5')
                self.b.wait_for('zolt.replayLink() !== null')
                link = self.b.js('return zolt.replayLink()')
                self.assertIn('lang=' + lang, link)
                self.b.driver.get(link)
                self.b.wait_for('window.zolt && zolt.time() > 0.5')
                self.assertEqual(self.b.js('return document.documentElement.lang'), lang)

    def test_the_page_speaks_either_language_and_marks_it(self):
        # (link's lang, the other, the heading, the start button, the other's start button)
        cases = [('en', 'ru', 'six threads', 'Start', 'Запуск'), ('ru', 'en', 'шесть потоков', 'Запуск', 'Start')]
        for lang, other, heading, start, other_start in cases:
            with self.subTest(lang=lang):
                self.b.open('?lang=' + lang)
                self.assertIn(heading, self.b.driver.find_element('tag name', 'h1').text)
                self.assertEqual(self.b.driver.find_element('id', 'start').text, start)
                # The switch names each language in itself.
                for l, name in [('ru', 'Русский'), ('en', 'English')]:
                    e = self.b.driver.find_element('id', 'lang-' + l)
                    self.assertEqual((e.text, e.get_attribute('lang')), (name, l))
                    self.assertEqual(e.get_attribute('aria-pressed'), str(l == lang).lower())
                self.assert_marked_right(lang)
                self.b.driver.find_element('id', 'lang-' + other).click()
                self.assertEqual(self.b.driver.find_element('id', 'start').text, other_start)
                self.assertIn('lang=' + other, self.b.driver.current_url)
                self.assert_marked_right(other)
                # A run and its end: the statistics stay Russian on either page.
                self.b.open('?autostart=1&speed=1024&seed=3&keys=2:Esc&lang=' + lang)
                self.b.wait_for('zolt.state() === "ended"', timeout=60)
                self.b.wait_for('document.getElementById("screen-text").innerText')
                self.assertEqual(self.b.js('return document.getElementById("stats").lang'), 'ru')
                self.assert_marked_right(lang)

    def test_a_language_the_page_lacks_is_named_and_nothing_starts(self):
        self.b.open('?autostart=1&lang=de')
        self.assertEqual(self.b.js('return zolt.state()'), 'setup')
        self.assertIn('lang', self.b.js('return document.getElementById("message").textContent'))

    def test_the_spoken_text_holds_the_fields_as_the_screen_shows_them(self):
        self.paused_at('lang=en&seed=3&keys=1:2,1.5:9', 3)
        for t in [3, 40, 90]:
            with self.subTest(t=t):
                self.b.js('zolt.seek(arguments[0])', t)
                rows, _ = page_text(self.b.page())
                fills = [rows[r][53:78].strip() for r in (20, 21)]
                # The words follow within a second.
                for line in ['Pace of the running header: ' + rows[15][65:78].strip(),
                             'Буфер 1 (lines of text): ' + fills[0], 'Буфер 2 (square numbers): ' + fills[1]]:
                    self.b.wait_for('document.getElementById("screen-text").innerText.includes(%s)' % json.dumps(line))
                spoken = self.spoken()
                self.assertIn('Quantum of producer 1 (Производитель 1): 31', spoken)
                for b, shown in enumerate(fills):
                    line = re.search(r'Буфер %d \(.*\): (.*) \((\d+) of (\d+)\)' % (b + 1), spoken)
                    self.assertIsNotNone(line, spoken)
                    self.assertEqual(line.group(1), shown)
                    count, capacity = int(line.group(2)), int(line.group(3))
                    self.assertEqual('%.2f %%' % (count / capacity * 100), shown)
                    # The explanation says the same capacity, and the tick the module's clock gives.
                    explained = self.b.js('return document.getElementById("explain").innerText')
                    self.assertIn('A queue of at most %d items' % capacity, explained)
                    self.assertIn('1/18.2 s', explained)
                for thread in range(6):
                    label = re.search('State of [^:]*: (.*)', spoken.split('\n\n')[thread]).group(1)
                    self.assertTrue(rows[thread + 2][65:78].startswith(label), (label, rows[thread + 2]))

    def test_pointing_at_the_screen_names_what_is_there(self):
        # (lang, header position, column, row, the name shown)
        cases = [
            ('en', 'a', 54, 21, 'Буфер 1 (lines of text)'), ('en', 'a', 66, 5, 'State of producer 1'),
            ('en', 'a', 70, 16, 'Pace of the running header'), ('en', 'a', 10, 5, 'Процесс 1: the text pipeline'),
            ('en', 'a', 50, 24, 'Esc - выход: exit'), ('en', 'a', 30, 1, 'Running header'),
            ('en', 'b', 30, 25, 'Running header'), ('en', 'b', 30, 1, 'Background'),
            ('ru', 'a', 60, 13, 'Квант потребителя 1'), ('ru', 'a', 20, 20, '«Процесс 2»'),
        ]
        from selenium.webdriver.common.action_chains import ActionChains
        for lang, pos, col, row, name in cases:
            with self.subTest(lang=lang, pos=pos, col=col, row=row):
                self.b.open('?autostart=1&seed=2&until=1&lang=%s&pos=%s' % (lang, pos))
                self.b.wait_for('zolt.state() === "paused"')
                canvas = self.b.driver.find_element('id', 'screen')
                w, h = canvas.size['width'], canvas.size['height']
                ActionChains(self.b.driver).move_to_element_with_offset(
                    canvas, int((col - 0.5) / 80 * w - w / 2), int((row - 0.5) / 25 * h - h / 2)).perform()
                tip = self.b.driver.find_element('id', 'explain-tip')
                self.assertTrue(tip.is_displayed())
                self.assertTrue(tip.find_element('tag name', 'strong').text.startswith(name), tip.text)
                ActionChains(self.b.driver).move_to_element(self.b.driver.find_element('tag name', 'h1')).perform()
                self.assertFalse(tip.is_displayed())

    def test_a_tap_names_what_is_there_until_the_next_tap(self):
        self.b.open('?autostart=1&seed=2&until=1&lang=en')
        self.b.wait_for('zolt.state() === "paused"')

        def tap(x, y):
            for kind, points in [('touchStart', [{'x': x, 'y': y}]), ('touchEnd', [])]:
                self.b.driver.execute_cdp_cmd('Input.dispatchTouchEvent', {'type': kind, 'touchPoints': points})
        left, top, w, h = self.b.js('const r = document.getElementById("screen").getBoundingClientRect();'
                                    'return [r.left, r.top, r.width, r.height]')
        tip = self.b.driver.find_element('id', 'explain-tip')
        tap(left + 60.5 / 80 * w, top + 21.5 / 25 * h)
        self.assertTrue(tip.is_displayed())
        self.assertTrue(tip.text.startswith('Буфер 2 (square numbers)'), tip.text)
        # The heading, above the screen, is out of view while the screen is at the top of it.
        x, y = self.b.js('const h = document.querySelector("h1"); h.scrollIntoView();'
                         ' const r = h.getBoundingClientRect(); return [r.left + 5, r.top + 5]')
        tap(x, y)
        self.assertFalse(tip.is_displayed())

    def explained(self, term):
        """The words the section gives a term (the keys, the fields, the words), as shown."""
        return self.b.js('const dt = Array.from(document.querySelectorAll("#explain dt"))'
                         '  .find((e) => e.textContent === arguments[0]);'
                         'return dt ? dt.nextElementSibling.textContent : null', term)

    def test_the_pace_keys_are_told_as_faster_and_slower_and_9_makes_the_header_faster(self):
        said = {'en': ('make the header faster / slower', 'make the music faster / slower'),
                'ru': ('ускорить / замедлить заголовок', 'ускорить / замедлить музыку')}
        for lang, (header, music) in said.items():
            with self.subTest(lang=lang):
                self.b.open('?lang=' + lang)
                self.assertTrue(self.explained('9 / 0').startswith(header), self.explained('9 / 0'))
                self.assertTrue(self.explained('E / R').startswith(music), self.explained('E / R'))
        # As the page says: three presses of 9 lower the pace's value from 6
        # to 3, and the header takes twice the steps a second.
        self.b.open('?autostart=1&seed=2&lang=en')
        self.b.wait_for('zolt.time() > 0.3')
        self.b.js('document.getElementById("screen").focus()')
        for _ in range(3):
            self.b.key('Digit9', '9', 57)
        self.b.wait_for('zolt.page()[(15 * 80 + 65) * 2] === 0x33')  # "3" in the pace's field
        self.b.js('zolt.pause()')
        t = self.b.js('return zolt.time()')

        def header_column(at):
            # The header wraps round the row: its text is found in the row read round.
            self.b.js('zolt.seek(arguments[0])', at)
            row = page_text(self.b.page())[0][0]
            self.assertIn('Варнибулок. Операционные системы', row + row, (at, row))
            return (row + row).index('Варнибулок. Операционные системы')
        # From 2 s on: the header is not on the screen in its first moments.
        steps = (header_column(t + 2) - header_column(t + 3)) % 80
        self.assertIn(steps, (6, 7), 'ticks a second / 3')
        self.assertEqual(page_text(self.b.page())[0][15][65:67], '3 ')

    def test_the_bounds_the_words_give_are_the_program_s(self):
        # (lang, the words of the quantum, of the header's pace)
        said = [('en', r'Ticks a turn of producer 1 may go on handling items, 0 to (\d+)',
                 r'Ticks per step of the header, (\d+) to (\d+)'),
                ('ru', r'продолжать обрабатывать элементы, от 0 до (\d+)',
                 r'Тиков на шаг заголовка, от (\d+) до (\d+)')]
        # The program's: 80 presses of 2 and 30 of 0 (and of 9) meet the fields' bounds.
        sample = os.path.join(TOP, 'samples', 'threads.txt')

        def fields(key, n):
            args = ['--at', '4', '--until', '5']
            for i in range(n):
                args += ['--key', '%g:%s' % (0.1 + 0.04 * i, key)]
            rows = sim_run(*args, '--', 'a', sample).split('\n')
            start = rows.index('--- t=4') + 1
            return [int(rows[start + r][65:78].split()[0]) for r in (11, 15)]
        highest, slowest, fastest = fields('2', 80)[0], fields('0', 30)[1], fields('9', 30)[1]
        for lang, quantum, pace in said:
            with self.subTest(lang=lang):
                self.b.open('?lang=' + lang)
                text = self.b.js('return document.getElementById("explain").textContent')
                self.assertEqual(int(re.search(quantum, text).group(1)), highest)
                self.assertEqual([int(x) for x in re.search(pace, text).groups()], [fastest, slowest])

    def test_the_words_on_the_quantum_hold_for_the_program(self):
        # Every quantum from 1 to 70 gives the same run; 0 another, whose
        # empty turns the figures count as "впустую".
        sample = os.path.join(TOP, 'samples', 'threads.txt')

        def stats(key, n):
            args = ['--seed', '7', '--until', '600', '--stats']
            for i in range(n):
                args += ['--key', '%g:%s' % (0.1 + 0.04 * i, key)]
            out = sim_run(*args, '--', 'a', sample)
            return out[out.index('Прогон'):]
        one, seventy, zero = stats('1', 29), stats('2', 40), stats('1', 30)
        self.assertEqual(one, seventy)
        self.assertEqual(one, stats('1', 0))
        self.assertNotEqual(zero, one)
        empty = int(re.search(r'^Производитель 1 +\d+ +\d+ +(\d+) ', zero, re.M).group(1))
        self.assertGreater(empty, 10, zero)
        for lang, parts in [('en', ['So 1 to 70 all give one item, then “Время вышло”; only 0 differs']),
                            ('ru', ['Поэтому от 1 до 70 всё равно: один элемент, затем «Время вышло»'])]:
            with self.subTest(lang=lang):
                self.b.open('?lang=' + lang)
                text = self.b.js('return document.getElementById("explain").textContent')
                for part in parts:
                    self.assertTrue(part in text, part)

    def test_what_you_see_explains_the_labels_and_the_three_modes_in_either_language(self):
        # (lang, the modes' headings, words of the labels that the section must say)
        cases = [('en', ['Scheduler mode', 'Question mode', 'Challenges'],
                  ['stays until its next turn, even once the buffer has room again', '“Активен ен”',
                   'The end of every ordinary turn, not a sign of a problem']),
                 ('ru', ['Режим планировщика', 'Режим вопросов', 'Задачи'],
                  ['это остаётся до его следующего хода, даже когда в буфере снова есть место', '«Активен ен»',
                   'Конец каждого обычного хода, а не признак беды'])]
        for lang, headings, parts in cases:
            with self.subTest(lang=lang):
                self.b.open('?lang=' + lang)
                got = self.b.js('return ["scheduler", "questions", "challenges"].map((id) => {'
                                ' const h = document.getElementById("explain-" + id);'
                                ' return h && [h.tagName, h.textContent,'
                                '  h.nextElementSibling.querySelectorAll("dt").length];'
                                '})')
                self.assertEqual([g[:2] for g in got], [['H3', h] for h in headings])
                self.assertTrue(all(g[2] >= 3 for g in got), got)
                text = self.b.js('return document.getElementById("explain").textContent')
                for part in parts:
                    self.assertTrue(part in text, part)

    def test_axe_finds_nothing_wrong(self):
        for lang in ('en', 'ru'):
            for query, state in [('', 'setup'), ('autostart=1&seed=4&until=5', 'paused'),
                                 ('autostart=1&speed=1024&seed=3&keys=2:Esc', 'ended')]:
                with self.subTest(lang=lang, state=state):
                    self.b.open('?lang=%s&%s' % (lang, query))
                    self.b.wait_for('zolt.state() === "%s"' % state, timeout=60)
                    if state != 'setup':
                        self.b.wait_for('document.getElementById("screen-text").innerText')
                    self.assertEqual(axe_violations(self.b), [])


class Serving(unittest.TestCase):
    def test_web_sh_serves_the_site_on_the_port_it_prints(self):
        with socket.socket() as probe:
            probe.bind(('127.0.0.1', 0))
            port = probe.getsockname()[1]
        # web.sh builds the site these tests drive (nothing to do) and serves it.
        build = os.path.dirname(SITE)
        if not os.path.exists(os.path.join(build, 'CMakeCache.txt')):
            self.skipTest('the site %s is not the site/ of a web build' % SITE)
        proc = subprocess.Popen(['bash', os.path.join(TOP, 'scripts', 'web.sh')], stdout=subprocess.PIPE,
                                stderr=subprocess.STDOUT, text=True,
                                env={**os.environ, 'PORT': str(port), 'ZOLT_WEB_BUILD': build})
        try:
            address = 'http://127.0.0.1:%d/' % port
            for line in proc.stdout:
                if 'served on' in line:
                    break
            self.assertEqual(line.strip(), 'zolt is served on ' + address)
            with urllib.request.urlopen(address) as r:
                self.assertIn(b'<canvas id="screen"', r.read())
            with urllib.request.urlopen(address + 'zolt.wasm') as r:
                self.assertEqual(r.headers['Content-Type'], 'application/wasm')
                self.assertEqual(r.read(4), b'\0asm')
        finally:
            proc.terminate()
            proc.wait(10)
            proc.stdout.close()


class FreshBrowser(unittest.TestCase):
    """A browser of its own for each test: a service worker outlives a page."""

    def setUp(self):
        self.b = Browser(self.site())

    def site(self):
        return SITE

    def tearDown(self):
        try:
            self.assertEqual(self.b.problems(), [])
        finally:
            self.b.close()

    def wait_for_worker(self):
        self.b.wait_for('navigator.serviceWorker.controller')


def cache_names(b):
    return b.driver.execute_async_script('caches.keys().then(arguments[arguments.length - 1])')


class Offline(FreshBrowser):
    def test_a_reload_without_the_server_starts_the_run(self):
        self.b.open('?autostart=1&seed=1&until=1')
        self.wait_for_worker()
        self.b.server.shutdown()
        self.b.server.server_close()
        with self.assertRaises(OSError):
            urllib.request.urlopen(self.b.origin + '/', timeout=5)
        self.b.driver.refresh()
        self.b.wait_for('window.zolt && zolt.ready && zolt.state() === "paused"')
        self.assertEqual(self.b.js('return zolt.time()'), 1)
        self.assertEqual(page_text(self.b.page()), sim_page(1, [], 1))

    def test_the_built_worker_names_every_file_and_their_hash(self):
        with open(os.path.join(SITE, 'sw.js')) as f:
            worker = f.read()
        version = re.search(r"^const VERSION = '([0-9a-f]{16})';$", worker, re.M).group(1)
        files = json.loads(re.search(r'^const FILES = (\[.*\]);$', worker, re.M).group(1))
        on_disk = sorted(os.path.relpath(os.path.join(d, n), SITE) for d, _, names in os.walk(SITE) for n in names)
        self.assertEqual(files, [f for f in on_disk if f != 'sw.js'])
        hashes = ''
        for name in files:
            with open(os.path.join(SITE, name), 'rb') as f:
                hashes += '%s %s\n' % (name, hashlib.sha256(f.read()).hexdigest())
        self.assertEqual(version, hashlib.sha256(hashes.encode()).hexdigest()[:16])


class Rebuilt(FreshBrowser):
    def site(self):
        self.folder = tempfile.mkdtemp(prefix='zolt-site-')
        shutil.copytree(SITE, self.folder, dirs_exist_ok=True)
        return self.folder

    def tearDown(self):
        super().tearDown()
        shutil.rmtree(self.folder, ignore_errors=True)

    def test_a_new_build_replaces_the_cache_on_the_next_visit(self):
        self.b.open('')
        self.wait_for_worker()
        self.assertEqual([n.rsplit(' ', 1)[1] for n in cache_names(self.b)], [self.version()])
        for name, old, new in [('sw.js', self.version(), 'f' * 16), ('index.html', '<body', '<body data-build="2"')]:
            path = os.path.join(self.folder, name)
            with open(path) as f:
                text = f.read()
            with open(path, 'w') as f:
                f.write(text.replace(old, new))
        # The visit after the build is served from the cache, and fetches the new one.
        self.b.open('')
        build = 'return document.body.dataset.build || ""'
        self.assertEqual(self.b.js(build), '')
        end = time.monotonic() + 30
        while [n.rsplit(' ', 1)[1] for n in cache_names(self.b)] != ['f' * 16] and time.monotonic() < end:
            time.sleep(0.1)
        self.assertEqual([n.rsplit(' ', 1)[1] for n in cache_names(self.b)], ['f' * 16])
        self.b.open('')
        self.assertEqual(self.b.js(build), '2')

    def version(self):
        with open(os.path.join(self.folder, 'sw.js')) as f:
            return re.search(r"^const VERSION = '(.*)';$", f.read(), re.M).group(1)


HOST_PAGE = b"""<!DOCTYPE html>
<html><head><meta charset="utf-8"><title>host</title><link rel="icon" href="data:,"></head><body>
<iframe id="zolt" width="980" height="720"></iframe>
<script>
window.answers = [];
addEventListener('message', (e) => answers.push({ origin: e.origin, data: e.data }));
</script>
</body></html>
"""


class FramedByHost(FreshBrowser):
    """A page of another origin (another port) holds the page in a frame and talks to it by messages."""

    def setUp(self):
        super().setUp()
        self.host_folder = tempfile.mkdtemp(prefix='zolt-host-')
        with open(os.path.join(self.host_folder, 'host.html'), 'wb') as f:
            f.write(HOST_PAGE)
        self.host = serve.make_server(self.host_folder, 0)
        threading.Thread(target=self.host.serve_forever, daemon=True).start()
        self.host_url = 'http://127.0.0.1:%d/host.html' % self.host.server_address[1]

    def tearDown(self):
        self.host.shutdown()
        self.host.server_close()
        shutil.rmtree(self.host_folder, ignore_errors=True)
        super().tearDown()

    def ask(self, message, timeout=30):
        """Posts `message` (a JS expression) to the frame; the first answer."""
        self.b.js('answers.length = 0; document.getElementById("zolt").contentWindow.postMessage(%s, arguments[0])'
                  % message, self.b.origin)
        self.b.wait_for('answers.length > 0', timeout)
        answer = self.b.js('return answers[0]')
        self.assertEqual(answer['origin'], self.b.origin)
        return answer['data']


class Embedding(FramedByHost):
    """The host drives the page by messages."""

    def ask_until(self, message, state, t):
        # Until the frame holds the page, a message for its origin is dropped.
        end, a = time.monotonic() + 30, None
        while time.monotonic() < end:
            try:
                a = self.ask(message, timeout=1)
            except AssertionError:
                continue
            if a['state'] == state and a['time'] == t:
                return a
            time.sleep(0.1)
        self.fail('the frame did not come to %s at %s: %s' % (state, t, a))

    def test_the_host_drives_the_page_by_messages(self):
        self.b.driver.get(self.host_url)
        self.b.js('document.getElementById("zolt").src = arguments[0]', self.b.origin + '/?autostart=1&seed=3&until=2')
        self.ask_until('{zolt: "state"}', 'paused', 2)
        self.assertEqual(self.ask('{zolt: "state"}'), {'zolt': 'state', 'time': 2, 'state': 'paused', 'exitCode': None})
        self.assertEqual(self.ask('{zolt: "resume"}')['state'], 'running')
        paused = self.ask('{zolt: "pause"}')
        self.assertEqual(paused['state'], 'paused')
        self.assertGreaterEqual(paused['time'], 2)
        self.assertEqual(self.ask('{zolt: "seek", t: 5}'), {'zolt': 'seek', 'time': 5, 'state': 'paused', 'exitCode': None})
        # Refused, each named, and the run stays where it was.
        for message in ['{zolt: "seek", t: -1}', '{zolt: "seek", t: "5"}', '{zolt: "seek"}', '{zolt: "seek", t: NaN}',
                        '{zolt: "seek", t: Infinity}', '{zolt: "seek", t: 1e9}', '{zolt: "load", link: 42}',
                        '{zolt: "load", link: "http://["}', '{zolt: "eval", code: "window.hacked = 1"}']:
            with self.subTest(message=message):
                answer = self.ask(message)
                self.assertIn('error', answer)
                self.assertEqual((answer['state'], answer['time']), ('paused', 5))
        # What is not a message of ours has no answer: the next answer is the next message's.
        self.b.js('const w = document.getElementById("zolt").contentWindow;'
                  'for (const m of ["state", null, 5, {state: 1}, {zolt: 5}]) w.postMessage(m, "*")')
        self.assertEqual(self.ask('{zolt: "state"}')['zolt'], 'state')
        self.assertEqual(self.b.js('return answers.length'), 1)
        # A replay link made anywhere: its query on this page.
        self.assertEqual(self.ask('{zolt: "load", link: "https://example.org/zolt/?seed=8&autostart=1&until=1"}')['state'],
                         'loading')
        self.ask_until('{zolt: "state"}', 'paused', 1)
        self.assertEqual(self.b.driver.current_url, self.host_url)
        self.b.driver.switch_to.frame('zolt')
        try:
            self.assertEqual(self.b.js('return zolt.seed()'), '8')
            self.assertEqual(page_text(self.b.page()), sim_page(8, [], 1))
            self.assertIsNone(self.b.js('return window.hacked'))
        finally:
            self.b.driver.switch_to.default_content()


class Compression(unittest.TestCase):
    """serve.py: brotli or gzip to a client that accepts it, for text and wasm; headers to revalidate by."""

    def setUp(self):
        self.folder = tempfile.mkdtemp(prefix='zolt-serve-')
        shutil.copytree(SITE, self.folder, dirs_exist_ok=True)
        self.server = serve.make_server(self.folder, 0)
        threading.Thread(target=self.server.serve_forever, daemon=True).start()

    def tearDown(self):
        self.server.shutdown()
        self.server.server_close()
        shutil.rmtree(self.folder, ignore_errors=True)

    def get(self, path, **headers):
        c = http.client.HTTPConnection('127.0.0.1', self.server.server_address[1], timeout=10)
        try:
            c.request('GET', path, headers={k.replace('_', '-'): v for k, v in headers.items()})
            r = c.getresponse()
            return r.status, {k.lower(): v for k, v in r.getheaders()}, r.read()
        finally:
            c.close()

    def file(self, path):
        with open(os.path.join(self.folder, path.lstrip('/') or 'index.html'), 'rb') as f:
            return f.read()

    def test_text_and_wasm_go_compressed_as_the_client_accepts(self):
        # (path, Accept-Encoding, the coding sent, Content-Type): brotli first, then gzip.
        cases = [('/main.js', 'gzip', 'gzip', 'text/javascript'),
                 ('/zolt.wasm', 'gzip, deflate, br', 'br', 'application/wasm'),
                 ('/', 'gzip', 'gzip', 'text/html'),
                 ('/samples.json', 'br;q=1.0, GZIP;q=0.5', 'br', 'application/json'),
                 ('/samples/threads.txt', 'gzip', 'gzip', 'text/plain; charset=ibm866'),
                 ('/zolt.wasm', None, None, 'application/wasm'),
                 ('/main.js', 'gzip;q=0', None, 'text/javascript'),
                 ('/main.js', 'deflate, br', 'br', 'text/javascript'),
                 ('/main.js', 'br;q=0, gzip', 'gzip', 'text/javascript'),
                 ('/main.js', 'deflate', None, 'text/javascript'),
                 ('/glyphs.bin', 'gzip', 'gzip', 'application/octet-stream'),
                 ('/glyphs.bin', 'identity', None, 'application/octet-stream')]
        unpack = {'gzip': gzip.decompress, 'br': brotli.decompress, None: lambda body: body}
        for path, accept, coding, ctype in cases:
            with self.subTest(path=path, accept=accept):
                status, h, body = self.get(path, **({'Accept_Encoding': accept} if accept else {}))
                self.assertEqual(status, 200)
                self.assertEqual(h['content-type'], ctype)
                self.assertEqual(h.get('content-encoding'), coding)
                self.assertEqual(int(h['content-length']), len(body))
                self.assertEqual(unpack[coding](body), self.file(path))
                self.assertEqual((h['cache-control'], h['vary']), ('no-cache', 'Accept-Encoding'))
                self.assertIn('last-modified', h)
                # Nothing keeps the page out of another site's frame.
                self.assertNotIn('x-frame-options', h)
                self.assertNotIn('content-security-policy', h)

    def test_a_file_is_revalidated_by_its_etag_or_date(self):
        _, plain, _ = self.get('/main.js')
        _, packed, _ = self.get('/main.js', Accept_Encoding='gzip')
        self.assertNotEqual(plain['etag'], packed['etag'])
        for headers, status in [({'If_None_Match': plain['etag']}, 304),
                                ({'If_None_Match': '"other", ' + packed['etag'], 'Accept_Encoding': 'gzip'}, 304),
                                ({'If_None_Match': packed['etag']}, 200),  # the other encoding's tag
                                ({'If_Modified_Since': plain['last-modified']}, 304),
                                ({'If_Modified_Since': 'Thu, 01 Jan 1970 00:00:00 GMT'}, 200)]:
            with self.subTest(headers=headers):
                got, h, body = self.get('/main.js', **headers)
                self.assertEqual(got, status)
                self.assertEqual(body == b'', status == 304)
                self.assertEqual(h['cache-control'], 'no-cache')
        # A file written again is sent again, compressed anew.
        with open(os.path.join(self.folder, 'main.js'), 'ab') as f:
            f.write(b'// rebuilt\n')
        got, h, body = self.get('/main.js', Accept_Encoding='gzip', If_None_Match=packed['etag'])
        self.assertEqual(got, 200)
        self.assertEqual(gzip.decompress(body), self.file('/main.js'))

    def test_folders_and_missing_files_are_not_found(self):
        for path, status in [('/samples', 404), ('/nosuch.js', 404), ('/main.js/', 404), ('/samples/', 404)]:
            with self.subTest(path=path):
                self.assertEqual(self.get(path, Accept_Encoding='gzip')[0], status)


class Scheduler(PageTest):
    def seed_draws(self, seed, until, keys=()):
        args = ['--seed', str(seed), '--until', str(until), '--print-draws']
        for k in keys:
            args += ['--key', k]
        out = sim_run(*args, '--', 'a', os.path.join(TOP, 'samples', 'threads.txt'))
        return [int(w) for w in re.search(r'^draws: (.*)$', out, re.M).group(1).split(',')]

    def next_choice(self):
        self.b.wait_for('zolt.pendingChoice() !== null || zolt.state() === "ended"', timeout=60)
        return self.b.js('return zolt.pendingChoice()')

    def test_draws_in_the_link_give_the_screens_of_zolt_sim_draws(self):
        # (seed, draws, time): the list, then the generator draws again.
        cases = [(1, '3,3,0,1', 5), (7, '0,0,0,0,2,2', 6), (12, '2', 4)]
        for seed, draws, t in cases:
            with self.subTest(seed=seed, draws=draws):
                self.paused_at('seed=%d&draws=%s&speed=4' % (seed, draws), t)
                self.assertEqual(page_text(self.b.page()), sim_page(seed, [], t, ['--draws', draws]))
                self.assertIsNone(self.b.js('return zolt.pendingChoice()'))

    def test_a_bad_entry_is_named_by_its_place_and_nothing_starts(self):
        for query, named in [('draws=0,9', 'entry 2 ("9")'), ('draws=1,,2', 'entry 2 ("")'),
                             ('draws=x', 'entry 1 ("x")'), ('mode=teacher', 'teacher')]:
            with self.subTest(query=query):
                self.b.open('?autostart=1&' + query)
                self.assertEqual(self.b.js('return zolt.state()'), 'setup')
                self.assertIn(named, self.b.js('return document.getElementById("message").textContent'))

    def test_an_entry_the_drain_cannot_take_is_named_and_the_run_stands_there(self):
        # As zolt-sim --seed 3 --key 0.5:Esc --draws 1,1,0,3,2 refuses its entry 5.
        self.b.open('?autostart=1&seed=3&keys=0.5:Esc&draws=1,1,0,3,2&speed=16')
        self.b.wait_for('!document.getElementById("choice").hidden')
        said = self.b.js('return document.querySelector("#choice p").textContent')
        self.assertIn('entry 5 ("2") cannot be taken in the drain, which takes 1 or 3', said)
        self.assertIsNone(self.b.js('return zolt.pendingChoice()'))
        self.assertFalse(self.b.js('return zolt.choose(1)'))
        t = self.b.js('return zolt.time()')
        time.sleep(0.3)  # real time: the run must not go on
        self.assertEqual(self.b.js('return [zolt.time(), zolt.state()]'), [t, 'running'])

    def test_time_stands_while_a_draw_waits_and_the_drain_offers_the_consumers(self):
        self.b.open('?autostart=1&seed=3&mode=scheduler&keys=1.5:Esc')
        self.assertEqual(self.next_choice(), [0, 1, 2, 3])
        self.assertTrue(self.b.js('return document.getElementById("scheduler").checked'))
        buttons = self.b.js('return Array.from(document.querySelectorAll("#choice button"), (b) => b.textContent)')
        self.assertEqual(len(buttons), 4)
        self.assertTrue(buttons[0].startswith('key A 0 · Производитель 1 — '), buttons)
        before = self.b.js('return [zolt.time(), zolt.tones().length]')
        time.sleep(0.5)  # real time: virtual time must not follow it
        self.assertEqual(self.b.js('return [zolt.time(), zolt.tones().length]'), before)
        # A choice key is the page's, not the program's: no key reaches the
        # record. Several draws come at 0 s: the consumers find nothing to take.
        scan = re.search(r'scan=[^&]*', self.b.js('return zolt.replayLink()')).group(0)
        self.b.key('KeyS', 's', 83)
        self.b.wait_for('zolt.trace().includes("\\"индекс\\":1,\\"место\\":1}")')
        self.assertEqual(re.search(r'scan=[^&]*', self.b.js('return zolt.replayLink()')).group(0), scan)
        offered = []
        while True:
            choice = self.next_choice()
            if choice is None:
                break
            offered.append(choice)
            # In turn round what is offered: a consumer alone may find nothing, over and over.
            self.assertTrue(self.b.js('return zolt.choose(arguments[0])', choice[len(offered) % len(choice)]))
        self.assertEqual(self.b.js('return zolt.exitCode()'), 0)
        self.assertIn([1, 3], offered)
        self.assertEqual(offered[offered.index([1, 3]):], [[1, 3]] * (len(offered) - offered.index([1, 3])))
        self.assertFalse(self.b.js('return zolt.choose(1)'))

    def test_a_key_pressed_while_a_draw_waits_acts_after_it_and_replays_from_the_link(self):
        self.b.open('?autostart=1&seed=5&mode=scheduler&speed=16')
        self.next_choice()
        self.b.key('KeyP', 'p', 80)  # Производитель 1 stops
        self.assertTrue(self.b.js('return zolt.choose(2)'))
        self.next_choice()
        self.b.js('zolt.pause()')
        t, page, link = self.b.js('return [zolt.time(), Array.from(zolt.page()), zolt.replayLink()]')
        self.assertIn('Производитель 1 :  Остановлен', page_text(bytes(page))[0][4])
        self.assertIn('scan=', link)
        self.b.driver.get(link + '&speed=64&until=%r' % t)
        self.b.wait_for('window.zolt && zolt.pendingChoice() !== null')
        self.assertEqual(self.b.page(), bytes(page))

    def test_a_key_at_a_later_draw_of_a_moment_acts_before_the_next_one_and_replays_alike(self):
        # Seed 3 begins with draws at 0 s that move no time (the consumers
        # find nothing): P at the second stops producer 1 there and then,
        # the answer before it stands, and the producer's turn is stopped too.
        self.b.open('?autostart=1&seed=3&mode=scheduler&speed=16')
        self.next_choice()
        self.assertTrue(self.b.js('return zolt.choose(1)'))
        self.assertEqual(self.next_choice(), [0, 1, 2, 3])
        self.assertEqual(self.b.js('return zolt.time()'), 0)
        self.b.key('KeyP', 'p', 80)
        self.assertEqual(self.b.js('return [zolt.time(), zolt.pendingChoice()]'), [0, [0, 1, 2, 3]])
        self.assertIn('Производитель 1 :  Остановлен', page_text(self.b.page())[0][4])
        self.assertTrue(self.b.js('return zolt.choose(0)'))
        self.assertIsNotNone(self.next_choice())
        self.assertEqual(self.b.js('return zolt.time()'), 0)  # a stopped worker's turn moves no time
        page, link = self.b.js('return [Array.from(zolt.page()), zolt.replayLink()]')
        self.assertIn('draws=1%2C0&', link)
        self.b.driver.get(link + '&speed=64')
        self.b.wait_for('window.zolt && zolt.pendingChoice() !== null')
        self.assertEqual(self.b.js('return zolt.time()'), 0)
        self.assertEqual(self.b.page(), bytes(page))
        # zolt-sim takes the key at 0 s before the draws of the moment, as the page did.
        self.assertEqual(page_text(bytes(page))[0][4], sim_page(3, ['0:P'], 0.4, ['--draws', '1,0'])[0][4])

    def test_esc_at_a_later_draw_of_a_moment_asks_again_from_the_answer_it_makes_impossible(self):
        # Seed 1, producer 1 stopped at 30 s and drawn there (no time moves),
        # then Esc: the drain begins before the draws of 30 s, where the
        # producer cannot be drawn; from that draw on the page asks again.
        self.b.open('?autostart=1&seed=1&mode=scheduler&speed=16')
        for w in [0, 2, 2]:
            self.next_choice()
            self.b.js('zolt.choose(arguments[0])', w)
        self.next_choice()
        self.assertEqual(self.b.js('return zolt.time()'), 30)
        self.b.key('KeyP', 'p', 80)
        self.assertTrue(self.b.js('return zolt.choose(0)'))
        self.assertEqual(self.next_choice(), [0, 1, 2, 3])
        self.assertEqual(self.b.js('return zolt.time()'), 30)
        self.b.key('Escape', 'Escape', 27)
        self.assertEqual(self.b.js('return [zolt.time(), zolt.pendingChoice()]'), [30, [1, 3]])
        link = self.b.js('return zolt.replayLink()')
        self.assertIn('draws=0%2C2%2C2&', link)
        page = self.b.page()
        self.b.driver.get(link + '&speed=64')
        self.b.wait_for('window.zolt && zolt.pendingChoice() !== null')
        self.assertEqual(self.b.js('return [zolt.time(), zolt.pendingChoice()]'), [30, [1, 3]])
        self.assertEqual(self.b.page(), page)

    def test_choosing_the_seeds_draws_gives_the_seeds_page_and_the_link_replays_a_chosen_run(self):
        seed, t = 5, 4
        for i, want in enumerate(self.seed_draws(seed, t)):
            if i == 0:
                self.b.open('?autostart=1&seed=%d&mode=scheduler&speed=16&until=%s' % (seed, t))
            self.assertIsNotNone(self.next_choice())
            self.b.js('zolt.choose(arguments[0])', want)
        self.b.wait_for('zolt.state() === "paused"')
        self.assertEqual(page_text(self.b.page()), sim_page(seed, [], t))
        # Other choices, and the link of the run as it stands.
        self.b.open('?autostart=1&seed=%d&mode=scheduler&speed=16' % seed)
        chosen = [2, 2, 0]
        for w in chosen:
            self.next_choice()
            self.b.js('zolt.choose(arguments[0])', w)
        self.next_choice()
        self.b.js('zolt.pause()')
        t, page, link = self.b.js('return [zolt.time(), Array.from(zolt.page()), zolt.replayLink()]')
        self.assertIn('draws=2%2C2%2C0&mode=scheduler', link)
        self.b.driver.get(link + '&speed=64&until=%r' % t)
        self.b.wait_for('window.zolt && zolt.pendingChoice() !== null')
        self.assertEqual(self.b.page(), bytes(page))
        self.assertAlmostEqual(self.b.js('return zolt.time()'), t, places=6)


    def test_each_draw_button_names_its_index_its_key_and_its_worker_in_either_language(self):
        names = ['Производитель 1', 'Потребитель 1', 'Производитель 2', 'Потребитель 2']
        for lang, key in [('en', 'key'), ('ru', 'клавиша')]:
            with self.subTest(lang=lang):
                self.b.open('?autostart=1&seed=3&mode=scheduler&lang=' + lang)
                self.assertEqual(self.next_choice(), [0, 1, 2, 3])
                buttons = self.b.js('return Array.from(document.querySelectorAll("#choice button"), (b) =>'
                                    ' [b.dataset.worker, b.textContent, b.lang || b.closest("[lang]").lang,'
                                    '  b.querySelector("[lang=ru]") &&'
                                    '  b.querySelector("[lang=ru]").textContent])')
                for i, (worker, text, marked, russian) in enumerate(buttons):
                    m = re.fullmatch(r'%s ([A-Z]) (\d) · (.*) — (.*)' % key, text)
                    self.assertIsNotNone(m, text)
                    self.assertEqual((m.group(2), worker, m.group(3)), (str(i), str(i), names[i]))
                    self.assertEqual(m.group(4), 'Не запущен')  # the first draw: no turn yet
                    # The screen's words are marked Russian on an English page.
                    self.assertEqual(marked, lang)
                    if lang == 'en':
                        self.assertEqual(russian, names[i] + ' — ' + m.group(4))
                # The key a button names chooses its worker.
                letter = re.match(r'%s ([A-Z]) ' % key, buttons[3][1]).group(1)
                self.b.key('Key' + letter, letter.lower(), ord(letter))
                self.b.wait_for('zolt.trace().includes("\\"индекс\\":3,\\"место\\":1}")')

    def test_a_blocked_worker_s_turn_ends_at_once_takes_no_time_and_uses_a_choice_as_the_words_say(self):
        said = {'en': ['ends its turn at once', 'moves no virtual time', 'the choice is used'],
                'ru': ['его ход кончается сразу', 'не сдвигает виртуальное время', 'выбор израсходован']}
        for lang, parts in said.items():
            with self.subTest(lang=lang):
                self.b.open('?autostart=1&speed=16&challenge=fill-buffer-1&seed=1&lang=' + lang)
                section = self.b.js('return document.getElementById("explain-scheduler").nextElementSibling.innerText')
                for part in parts:
                    self.assertIn(part, section)
                self.assertEqual(self.next_choice(), [0, 1, 2, 3])
                self.assertEqual(self.b.js('return zolt.challenge().left.choices'), 13)
                # Consumer 1 at the empty buffer 1, three times over: no time passes.
                for n in range(3):
                    self.assertTrue(self.b.js('return zolt.choose(1)'))
                    self.next_choice()
                    self.assertEqual(self.b.js('return [zolt.time(), zolt.challenge().left.choices]'), [0, 12 - n])
                consumer = self.b.js('return document.querySelector("#choice button[data-worker=\'1\']").textContent')
                self.assertTrue(consumer.endswith('Потребитель 1 — Ожидание'), consumer)


class Rewind(PageTest):
    """Seeks start from checkpoints of the machine (one every CHECKPOINT_SECONDS): what
    they give is what zolt-sim's straight run gives, wherever the keys and draws fall.
    The tables are written for checkpoints every 1800 s; `at` puts their moments on
    the page's own interval."""
    TEXT = os.path.join(TOP, 'samples', 'threads.txt')

    def sim_args(self, seed, args):
        return ['--seed', str(seed), *args]

    def sim_tones_and_trace(self, seed, args, until):
        trace = os.path.join(tempfile.mkdtemp(prefix='zolt-trace-'), 'trace.json')
        out = sim_run(*self.sim_args(seed, args), '--until', str(until), '--sound', '--trace', trace, '--', 'a', self.TEXT)
        with open(trace) as f:
            events = json.load(f)
        shutil.rmtree(os.path.dirname(trace))
        return [line for line in out.split('\n') if line.endswith((' off', ' Hz'))], events

    def seek(self, t):
        """Goes to t; a draw that waits on the way holds the run at its own moment."""
        self.b.js('zolt.seek(arguments[0])', t)
        if self.b.js('return zolt.pendingChoice()') is None:
            self.assertAlmostEqual(self.b.js('return zolt.time()'), t, places=6)
        else:
            self.assertLessEqual(self.b.js('return zolt.time()'), t)

    def same_as_sim(self, seed, args, t, record=False):
        """The page at t (and, with record, the tones and the trace so far) as zolt-sim has them."""
        rows, attrs = page_text(self.b.page())
        want = sim_page(seed, [], t, self.sim_args(seed, args)[2:])
        self.assertEqual((rows, attrs), want)
        if record:
            tones, trace = self.sim_tones_and_trace(seed, args, t)
            got = ['%.4f on %.2f Hz' % (s, hz) if hz else '%.4f off' % s for s, hz in self.b.js('return zolt.tones()')]
            self.assertEqual(got, tones)
            # zolt-sim closes the spans still open at its end; the page's trace so far has the rest.
            shown = json.loads(self.b.js('return zolt.trace()'))
            n = len(shown['traceEvents'])
            self.assertEqual(dict(shown, traceEvents=None), dict(trace, traceEvents=None))
            self.assertEqual(trace['traceEvents'][:n], shown['traceEvents'])
            for e in trace['traceEvents'][n:]:
                self.assertEqual(e['ph'], 'X')
                self.assertAlmostEqual((e['ts'] + e['dur']) / 1e6, t, places=5)

    def checkpoints(self):
        return self.b.js('return zolt.checkpoints()')

    def at(self, t):
        """Virtual second t of the tables, on the page's interval of checkpoints."""
        if not hasattr(self, 'every'):
            self.every = self.with_store('return m.CHECKPOINT_SECONDS')
        v = t * self.every / 1800
        return int(v) if v == int(v) else v

    def scan(self, t, byte):
        return ['--scan', '%g:0x%02x' % (self.at(t), byte)]

    def test_back_and_forth_across_checkpoints_with_live_keys(self):
        self.paused_at('seed=3', 0.5)
        at = self.at
        self.seek(at(2000))
        self.assertEqual(self.checkpoints()['seconds'], [at(1800)])
        self.b.js('document.getElementById("screen").focus()')
        self.b.key('Digit2', '2', 50)  # live, after the first checkpoint: at 2000 s, down and up
        two = self.scan(2000, 0x03) + self.scan(2000, 0x83)
        self.seek(at(4000))
        self.b.key('KeyE', 'e', 69)  # after the second
        e = self.scan(4000, 0x12) + self.scan(4000, 0x92)
        # (moment, the keys of the straight run, the checkpoint the seek starts from, with the record)
        for t, args, start, record in [
                (4000, two + e, 3600, True),
                (3700, two, 3600, False),   # the key at 4000 is dropped; the checkpoint knew only the one at 2000
                (4100, two, 3600, True),
                (1900, [], 1800, False),    # the one at 3600 knew the key at 2000: gone
                (3601, [], 1800, False),
                (5500, [], 3600, True),     # taken again as the run passed there
                (1799, [], 0, False),
        ]:
            with self.subTest(t=t):
                self.seek(at(t))
                self.assertEqual(self.checkpoints()['from'], at(start))
                self.same_as_sim(3, args, at(t), record)
        self.assertEqual(self.b.js('return zolt.state()'), 'paused')

    def sim_explain(self, seed, args, t):
        out = sim_run(*self.sim_args(seed, args), '--until', str(t + 1), '--explain', str(t), '--', 'a', self.TEXT)
        lines = out.split('\n')
        return json.loads(lines[lines.index('--- explain t=%s' % t) + 1])

    def test_a_restore_puts_back_every_page_other_runs_changed(self):
        # Each seek lands from another checkpoint than the last, far from it,
        # some taken by runs that went other ways (a live key, then none):
        # nothing of what the memory held before may stay.
        # (The keys at 300 and 600 s come before the first checkpoint on any interval.)
        self.paused_at('seed=4&keys=300:P,600:J', 0.5)
        at = self.at
        stops = ['--key', '300:P', '--key', '600:J']
        k = stops + self.scan(5500, 0x25) + self.scan(5500, 0xa5)
        self.seek(at(9100))
        self.assertEqual(self.checkpoints()['seconds'], [at(1800 * i) for i in range(1, 6)])

        def check(t, start, args, record):
            self.seek(at(t))
            self.assertEqual(self.checkpoints()['from'], at(start))
            self.same_as_sim(4, args, at(t), record)
            self.assertEqual(self.b.js('return zolt.explain()'), self.sim_explain(4, args, at(t)))
        for t, start in [(9000, 9000), (1801, 1800), (7299, 7200), (3599.5, 1800), (9100, 9000), (5500, 5400)]:
            with self.subTest(t=t):
                check(t, start, stops, t in (1801, 9100))
        # A live key at 5500 s: the checkpoints after it go, the run passes there again with it.
        self.b.js('document.getElementById("screen").focus()')
        self.b.key('KeyK', 'k', 75)
        self.seek(at(9100))
        # (moment, the checkpoint, the straight run's keys); back before 5500 s the key goes,
        # and so do the checkpoints that knew it.
        for t, start, args in [(7300, 7200, k), (9050, 9000, k), (5600, 5400, k), (8999, 7200, k),
                               (5499, 5400, stops), (8000, 5400, stops), (7300, 7200, stops), (100, 0, [])]:
            with self.subTest(t=t, keys=len(args)):
                check(t, start, args, t in (7300, 5499))

    def test_the_drain_and_the_end_come_back_as_a_straight_run_has_them(self):
        esc = ['--key', '3700:Esc']
        self.paused_at('seed=3&keys=3700:Esc', 0.5)
        stats = sim_run('--seed', '3', '--until', '86400', '--stats', *esc, '--', 'a', self.TEXT)
        stats = re.sub(r'(exit \d+|running at t=.*)\n$', '', stats)
        stdout = lambda: self.b.js('return document.getElementById("stdout").textContent')
        self.b.js('zolt.seek(3800)')  # from the start-up: what the program writes to standard output then
        written = stdout()
        # (moment, the run has the Esc, it has ended there); a seek before 3700 s drops the Esc.
        for t, has_esc, ended in [(3800, True, True), (3730, True, False), (3759.5, True, False), (3900, True, True),
                                  (3650, False, False), (3900, False, False), (1000, False, False)]:
            with self.subTest(t=t, has_esc=has_esc):
                self.b.js('zolt.seek(arguments[0])', t)
                self.assertEqual(self.b.js('return zolt.state()'), 'ended' if ended else 'paused')
                if ended:
                    self.assertEqual(self.b.js('return [zolt.exitCode(), zolt.time()]'), [0, 3760])
                    self.assertEqual(self.b.js('return zolt.stats()'), stats)
                    tones, trace = self.sim_tones_and_trace(3, esc, 86400)
                    self.assertEqual(json.loads(self.b.js('return zolt.trace()')), trace)
                    got = ['%.4f on %.2f Hz' % (s, hz) if hz else '%.4f off' % s for s, hz in self.b.js('return zolt.tones()')]
                    self.assertEqual(got, tones)
                    self.assertEqual(stdout(), written)
                else:
                    self.same_as_sim(3, esc if has_esc else [], t, record=True)
        self.assertIn(3600, self.checkpoints()['seconds'])

    def with_store(self, script):
        """Runs `script` (JS with the module checkpoints.js as m) in the page and returns its value."""
        return self.b.driver.execute_async_script(
            'const done = arguments[0]; import("./checkpoints.js").then((m) => done((() => {%s})()))' % script)

    def test_a_checkpoint_fits_the_draws_a_straight_run_makes(self):
        self.b.open('')
        # (made, steered, the run's list, scheduler mode, fits)
        cases = [
            ([], [], [], True, True),
            ([1, 2], [0, 0], [], False, True),         # the generator's, as a run without a list
            ([1, 2], [0, 0], [], True, False),         # scheduler mode would have asked
            ([1, 2], [1, 1], [1, 2], True, True),      # the list's
            ([1, 2], [1, 1], [1, 3], False, False),
            ([1, 2], [0, 1], [1, 2], False, False),    # the generator drew 1, the list would choose it
            ([1, 2, 3], [1, 1, 0], [1, 2], False, True),
            ([1, 2, 3], [1, 1, 1], [1, 2], False, False),  # chosen beyond the list
            ([1, 2, 3], [1, 1, 0], [1, 2], True, False),
            ([1], [1], [1, 2, 3], True, True),         # the list goes on after it
        ]
        # An image holds how many draws were made and the chosen ones, by index.
        got = self.with_store('return %s.map(([made, steered, draws, asking]) => {'
                              ' const at = steered.flatMap((s, i) => (s ? [i] : []));'
                              ' return m.fits({ pages: [], made: made.length, steered: Float64Array.from(at),'
                              ' chosen: Uint8Array.from(at, (i) => made[i]) }, draws, asking); })'
                              % json.dumps([c[:4] for c in cases]))
        self.assertEqual(got, [c[4] for c in cases])

    def test_the_store_counts_shared_pages_once_and_thins_out_beyond_its_bytes(self):
        self.b.open('')
        got = self.with_store('''
            const store = new m.Checkpoints(1), every = store.every, big = () => ({ byteLength: 24 * 2 ** 20 });
            const shared = big(), facts = [];
            const add = (at, pages) => store.add({ clock: at * every, keys: 0, stdout: [], wake: () => {},
              image: { pages, made: 0, steered: new Float64Array(0), chosen: new Uint8Array(0) } });
            add(2, [shared, big()]);
            add(1, [shared]);  // taken later, earlier in time: kept in order
            facts.push([store.list.map((c) => c.clock / every), store.bytes / 2 ** 20]);
            store.keyAt(2 * every);  // the one at 2 lacks a key there; the page it shared stays
            facts.push([store.list.map((c) => c.clock / every), store.bytes / 2 ** 20]);
            for (const at of [2, 3, 4, 5]) add(at, [big()]);  // 24 MB more each: the fifth is beyond 96 MB
            facts.push([store.list.map((c) => c.clock / every), store.bytes / 2 ** 20, store.every / every]);
            // With the module's memory: the two together stay within 96 MB.
            store.clear();
            const part = () => ({ byteLength: 8 * 2 ** 20 });
            for (const at of [1, 2, 3]) store.add({ clock: at * every, keys: 0, stdout: [], wake: () => {},
              image: { pages: [part()], made: 0, steered: new Float64Array(0), chosen: new Uint8Array(0) } }, 80 * 2 ** 20);
            facts.push([store.list.map((c) => c.clock / every), store.bytes / 2 ** 20, store.every / every]);
            return facts;''')
        self.assertEqual(got, [[[1, 2], 48], [[1], 24], [[1, 3, 5], 72, 2], [[1, 3], 16, 2]])

    def answer_until_none(self, rule):
        """Answers every draw that waits, the ith by `rule` (JS over i and the offered workers)."""
        self.b.js('let i = 0; for (let c = zolt.pendingChoice(); c; c = zolt.pendingChoice(), i++)'
                  ' zolt.choose(c[(%s) %% c.length]);' % rule)

    def made_draws(self):
        link = self.b.js('return zolt.replayLink()')
        return urllib.parse.unquote(re.search(r'draws=([^&]*)', link).group(1))

    def test_scheduler_mode_choices_before_and_after_checkpoints(self):
        self.b.open('?autostart=1&seed=5&mode=scheduler')
        self.b.wait_for('zolt.pendingChoice() !== null')
        self.b.js('zolt.pause()')
        at = self.at
        self.seek(at(2500))
        self.answer_until_none('i * 7 + 1')
        self.seek(at(4000))
        self.answer_until_none('i * 7 + 1')
        first = self.made_draws()
        self.same_as_sim(5, ['--draws', first], at(4000), record=True)
        self.assertEqual(self.checkpoints()['seconds'], [at(2500), at(4000)])
        # Back: the answers up to the moment are the run's list now.
        self.seek(at(3000))
        self.assertEqual(self.checkpoints()['from'], at(2500))
        self.assertIsNone(self.b.js('return zolt.pendingChoice()'))
        self.same_as_sim(5, ['--draws', first], at(3000))
        # Forward again, the run waits for the draw after 3000 s: the checkpoint at
        # 4000 s, past that draw, is not for it.
        self.seek(at(4100))
        self.assertEqual(self.checkpoints()['from'], at(2500))
        self.assertIsNotNone(self.b.js('return zolt.pendingChoice()'))
        # Other answers after 3000 s: the checkpoint at 4000 s had the first ones.
        self.seek(at(3500))
        self.assertIsNotNone(self.b.js('return zolt.pendingChoice()'))
        self.answer_until_none('i * 3')
        self.assertEqual(self.checkpoints()['seconds'], [at(2500)])
        self.seek(at(4200))
        self.assertEqual(self.checkpoints()['from'], at(2500))
        self.answer_until_none('i')
        second = self.made_draws()
        self.assertNotEqual(second[:len(first)], first)
        self.same_as_sim(5, ['--draws', second], at(4200), record=True)
        # The run's list now holds every answer: going back keeps it, and the checkpoints with it.
        for t, start in [(4200, 4200), (3999, 2500), (2600, 2500), (4200, 4200)]:
            with self.subTest(t=t):
                self.seek(at(t))
                self.assertEqual(self.checkpoints()['from'], at(start))
                self.assertIsNone(self.b.js('return zolt.pendingChoice()'))
                self.same_as_sim(5, ['--draws', second], at(t), record=t == 3999)
                out = sim_run('--seed', '5', '--until', '%g' % at(t), '--draws', second, '--print-draws', '--', 'a',
                              self.TEXT)
                self.assertEqual(self.made_draws(), re.search(r'^draws: (.*)$', out, re.M).group(1))


def main(axe=False):
    global SITE, SIM, NPM
    ap = argparse.ArgumentParser()
    ap.add_argument('--site', required=True)
    ap.add_argument('--sim', required=True)
    ap.add_argument('--npm', required=True)
    args, rest = ap.parse_known_args()
    SITE, SIM, NPM = args.site, args.sim, args.npm
    if not os.path.exists(os.path.join(SITE, 'zolt.wasm')):
        sys.exit('no site in %s: build it with ZOLT_WEB_BUILD=%s bash scripts/web.sh --build'
                 % (SITE, os.path.dirname(SITE)))
    if axe:
        need_axe()
    unittest.main(argv=[sys.argv[0]] + rest, verbosity=2)


if __name__ == '__main__':
    main()
