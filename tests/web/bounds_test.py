#!/usr/bin/python3
"""The page's bounds under hostile values, in headless chromium: numbers as
zolt-sim's grammar takes them, a link's text and name within what a file may
be, seeks within a day, a module that breaks off shown as such, messages that
quote a value cut short, and the draws of a still day kept small.

Usage: bounds_test.py --site DIR --sim ZOLT_SIM [unittest arguments]
"""
import base64
import os
import subprocess
import time
import urllib.parse
import zlib

import page_test
from page_test import TOP, PageTest

THREADS = os.path.join(TOP, 'samples', 'threads.txt')
MIB = 1 << 20

# The page's module, kept where a test can reach it: zolt.js's factory is
# wrapped before the page's script calls it.
KEEP_MODULE = """
Object.defineProperty(window, 'createZolt', { configurable: true, set(make) {
  Object.defineProperty(window, 'createZolt', { configurable: true, writable: true,
    value: async (settings) => (window.zoltModule = await make(settings)) });
} });
"""

MESSAGE = 'return document.getElementById("message").textContent'


def packed(data):
    """data deflated raw, base64url without padding, as a link's text= carries it."""
    c = zlib.compressobj(9, zlib.DEFLATED, -15)
    return base64.urlsafe_b64encode(c.compress(data) + c.flush()).rstrip(b'=').decode()


def sim_takes(option, text):
    """Whether zolt-sim takes `text` where `option` wants a time (--until, or --key T:1)."""
    # A key far off never comes in a run stopped at 0; Esc at 0 ends a run soon whatever its --until.
    tail = ['--key', text + ':1', '--until', '0'] if option == '--key' else ['--key', '0:Esc', '--until', text]
    r = subprocess.run([page_test.SIM, *tail, '--', 'a', THREADS], capture_output=True, timeout=60)
    return r.returncode != 2


# Times as users type them, good and bad; zolt-sim judges each.
TIMES = ['0', '5', '5.25', '007.50', '5.', '.5', '0x10', '1e3', ' 2 ', '%202%20', '+1', '-0', '1e-300', '',
         '1_5', 'Infinity', 'NaN', '\u0663', '1000000000', '1000000000.000', '1000000000.0000000001',
         '999999999.99999999999999', '1000000001', '00001000000000.0']


class Numbers(PageTest):
    def parse(self, query):
        """parseParams of link.js on the page: [errors, keys, until, speed]."""
        return self.b.driver.execute_async_script("""
            const done = arguments[arguments.length - 1];
            import('./link.js').then((m) => {
              const { p, errors } = m.parseParams(arguments[0], { threads: 'threads.txt' }, { hz: 1193182,
                keyReleaseSeconds: 0.1, latestSeconds: 1e9, keyCode: (n) => (n === '1' ? 2 : -1), constantNames: [], constantFault: () => '' });
              done([errors, p.keys.length, p.until, p.speed]);
            }, (e) => done(String(e)));""", query)

    def test_key_times_and_until_follow_zolt_sim(self):
        self.b.open()
        for text in TIMES:
            raw = urllib.parse.unquote(text)
            with self.subTest(text=raw):
                q = urllib.parse.quote(raw, safe='')
                key_errors, keys, _, _ = self.parse('?keys=' + q + ':1')
                until_errors, _, until, _ = self.parse('?until=' + q)
                self.assertEqual(not key_errors, sim_takes('--key', raw))
                self.assertEqual(not until_errors, sim_takes('--until', raw))
                self.assertEqual(keys, 0 if key_errors else 2)
                if not until_errors:
                    self.assertAlmostEqual(until, float(raw))

    def test_speeds_have_the_grammar_and_the_page_range(self):
        self.b.open()
        for text, took in [('0.25', 0.25), ('1024', 1024), ('0.015625', 0.015625), ('64.0', 64),
                           ('1024.0000000000000001', None), ('0.0156249', None), ('0', None), ('1e-300', None),
                           ('0x10', None), ('1e3', None), (' 2 ', None), ('2.', None), ('-1', None)]:
            with self.subTest(text=text):
                errors, _, _, speed = self.parse('?speed=' + urllib.parse.quote(text, safe=''))
                self.assertEqual(speed if not errors else None, took)
                if errors:
                    self.assertIn('from 0.015625 to 1024', errors[0])
        self.b.open('?autostart=1&until=1')
        self.b.wait_for('zolt.state() === "paused"')
        for x in ['1e3', '0x10', 1e-300, 2048, ' 2 ']:
            with self.subTest(x=x):
                said = self.b.js('try { zolt.setSpeed(arguments[0]); return null; } catch (e) { return e.message; }', x)
                self.assertIn('is not a speed from 0.015625 to 1024', said)
        self.b.js('zolt.setSpeed("0.25")')
        self.assertEqual(self.b.js('return document.getElementById("speed").value'), '0.25')

    def test_a_long_key_record_is_read_whole(self):
        # 200000 bytes a clock apart: a spread of them overflows the stack.
        self.b.open()
        scan = base64.urlsafe_b64encode(bytes([1, 0x1E]) * 200000).rstrip(b'=').decode()
        errors, keys, _, _ = self.parse('?scan=' + scan)
        self.assertEqual((errors, keys), ([], 200000))

    def test_messages_quote_a_value_cut_short(self):
        long = 'x' * 5000
        for query, named in [('lang=' + long, 'lang: "' + 'x' * 40 + '…"'),
                             ('challenge=' + long, 'challenge: no challenge named "' + 'x' * 40 + '…"')]:
            with self.subTest(query=query[:12]):
                self.b.open('?autostart=1&' + query)
                said = self.b.js(MESSAGE)
                self.assertIn(named, said)
                self.assertLess(len(said), 300)
        self.b.open('?autostart=1&until=1')
        self.b.wait_for('zolt.state() === "paused"')
        said = self.b.js('try { zolt.seek(arguments[0]); return null; } catch (e) { return e.message; }', '9' * 5000)
        self.assertLess(len(said), 200)


class Seeks(PageTest):
    def test_a_seek_beyond_a_day_is_refused_and_the_run_stays(self):
        self.b.open('?autostart=1&seed=3&until=2')
        self.b.wait_for('zolt.state() === "paused"')
        for t in [120 * 86400, 86400.5, '86400.0000000000001', '1e3', '0x10', ' 5', -1]:
            with self.subTest(t=t):
                began = time.monotonic()
                said = self.b.js('try { zolt.seek(arguments[0]); return null; } catch (e) { return e.message; }', t)
                self.assertLess(time.monotonic() - began, 5)
                self.assertIn('is not a number of seconds from 0 to 86400', said)
                self.assertEqual(self.b.js('return [zolt.time(), zolt.state()]'), [2, 'paused'])
        self.b.js('zolt.seek("86400")')
        self.assertEqual(self.b.js('return zolt.time()'), 86400)

    def test_the_slider_goes_no_further_than_a_day(self):
        self.b.open('?autostart=1&seed=3&until=2')
        self.b.wait_for('zolt.state() === "paused"')
        self.b.js('zolt.seek(86400)')
        self.assertEqual(self.b.js('return document.getElementById("slider").max'), '86400')

    def test_a_module_that_breaks_off_ends_the_run_with_its_reason(self):
        self.b.driver.execute_cdp_cmd('Page.addScriptToEvaluateOnNewDocument', {'source': KEEP_MODULE})
        self.b.open('?autostart=1&seed=3&until=2')
        self.b.wait_for('zolt.state() === "paused"')
        # The next run aborts the module as a failed allocation would: a C++
        # exception with none to catch it.
        self.b.js('const m = window.zoltModule; m._zolt_target = () => m._zolt_timeline_what(1e9);')
        self.b.js('try { zolt.seek(600); } catch (e) { window.seekError = e.message; }')
        self.assertEqual(self.b.js('return [zolt.state(), zolt.exitCode()]'), ['ended', None])
        said = self.b.js(MESSAGE)
        self.assertIn('The run stopped: the machine broke off', said)
        self.assertFalse(self.b.js('return document.getElementById("message").hidden'))
        self.assertFalse(self.b.js('return document.getElementById("ended").hidden'))
        t = self.b.js('return zolt.time()')
        time.sleep(0.3)  # real time: nothing runs on
        self.assertEqual(self.b.js('return [zolt.time(), zolt.state()]'), [t, 'ended'])
        said = self.b.js('try { zolt.seek(5); return null; } catch (e) { return e.message; }')
        self.assertIsNotNone(said)
        self.b.driver.get_log('browser')  # the module's own report of its abort


class SchedulerTime(PageTest):
    def test_a_seek_that_meets_a_waiting_draw_stands_at_its_moment(self):
        self.b.open('?autostart=1&seed=3&mode=scheduler&speed=64')
        self.b.wait_for('zolt.pendingChoice() !== null')
        # Answered until a draw comes after the start-up's moment.
        while self.b.js('return zolt.time()') == 0:
            self.assertTrue(self.b.js('return zolt.choose(zolt.pendingChoice()[0])'))
            self.b.wait_for('zolt.pendingChoice() !== null')
        at = self.b.js('return zolt.time()')
        self.b.js('zolt.seek(3600)')
        self.assertIsNotNone(self.b.js('return zolt.pendingChoice()'))
        self.assertEqual(self.b.js('return zolt.time()'), at)
        self.assertTrue(self.b.js('return zolt.choose(zolt.pendingChoice()[0])'))
        self.b.wait_for('zolt.pendingChoice() !== null')
        after = self.b.js('return zolt.time()')
        self.assertGreaterEqual(after, at)
        self.assertLess(after, 3600)


class OwnText(PageTest):
    def test_a_text_unpacks_to_at_most_a_mib(self):
        self.b.open('?autostart=1&until=1#name=big.txt&text=' + packed(b'A' * (MIB + 1)))
        self.b.wait_for('document.getElementById("message").textContent !== ""')
        self.assertEqual(self.b.js('return zolt.state()'), 'setup')
        self.assertIn('text: the text in the link is over 1048576 bytes', self.b.js(MESSAGE))
        self.b.open('?autostart=1&until=1&seed=5#name=big.txt&text=' + packed(b'A' * MIB))
        self.b.wait_for('zolt.state() === "paused"')
        self.assertEqual(self.b.js('return zolt.exitCode()'), None)

    def test_a_long_name_is_cut_to_what_a_file_system_takes(self):
        # 3000 two-byte letters: 127 of them fit the 255 bytes.
        name = urllib.parse.quote('\u0436' * 3000 + '.txt')
        self.b.open('?autostart=1&until=2#name=' + name + '&text=' + packed('Привет\r\n'.encode('cp866')))
        self.b.wait_for('zolt.state() !== "setup"')
        self.b.wait_for('zolt.state() === "paused" || zolt.state() === "ended"')
        self.assertEqual(self.b.js('return [zolt.state(), zolt.exitCode()]'), ['paused', None])
        self.b.wait_for('zolt.replayLink() !== null')
        link = self.b.js('return zolt.replayLink()')
        got = urllib.parse.parse_qs(urllib.parse.urlparse(link).fragment)['name'][0]
        self.assertEqual(got, '\u0436' * 127)


class StillDay(PageTest):
    def test_a_day_with_every_worker_stopped_stays_small(self):
        self.b.driver.execute_cdp_cmd('Page.addScriptToEvaluateOnNewDocument', {'source': KEEP_MODULE})
        self.b.open('?autostart=1&seed=1&keys=1:P,1:J,1:K,1:L&until=2')
        self.b.wait_for('zolt.state() === "paused"')
        self.b.js('zolt.seek(86400)')
        self.assertEqual(self.b.js('return zolt.time()'), 86400)
        memory = self.b.js('return window.zoltModule.HEAPU8.length')
        self.assertLess(memory, 100e6)
        # A seek back starts from a checkpoint and gives the same screen as a straight run.
        self.b.js('zolt.seek(40000)')
        back = self.b.page()
        self.b.open('?autostart=1&seed=1&keys=1:P,1:J,1:K,1:L&until=2')
        self.b.wait_for('zolt.state() === "paused"')
        self.b.js('zolt.seek(40000)')
        self.assertEqual(self.b.page(), back)


class LoadMessage(page_test.FramedByHost):
    """A page of another origin frames the page and asks it to load a link."""

    def test_a_link_whose_text_is_over_a_mib_is_refused(self):
        self.b.driver.get(self.host_url)
        self.b.js('document.getElementById("zolt").src = arguments[0]', self.b.origin + '/?autostart=1&seed=3&until=2')
        # Until the frame holds the page, a message for its origin is dropped.
        end = time.monotonic() + 30
        while True:
            self.assertLess(time.monotonic(), end)
            try:
                if self.ask('{zolt: "state"}', timeout=1)['state'] == 'paused':
                    break
            except AssertionError:
                pass
        big = '?autostart=1#name=big.txt&text=' + packed(b'A' * (8 * MIB))
        answer = self.ask('{zolt: "load", link: %r}' % big)
        self.assertIn('text: the text in the link is over 1048576 bytes', answer.get('error', ''))
        self.assertEqual((answer['state'], answer['time']), ('paused', 2))
        answer = self.ask('{zolt: "seek", t: 1e9}')
        self.assertIn('is not a number of seconds from 0 to 86400', answer.get('error', ''))


if __name__ == '__main__':
    page_test.main()
