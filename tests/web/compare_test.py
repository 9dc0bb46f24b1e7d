#!/usr/bin/python3
"""Fork and compare on the page in headless chromium: run B forked from the
run shown at its moment, with zolt-sim --versus as the oracle for the first
difference and the figures; seeks that move both, the link that opens the
pair, refused changes, the two screens on a desktop and on a phone.

Usage: compare_test.py --site DIR --sim ZOLT_SIM [unittest arguments]
"""
import os
import re
import urllib.parse

import page_test
from page_test import TOP, PageTest, sim_run

SAMPLE = os.path.join(TOP, 'samples', 'threads.txt')
ZEROS = '0,0,0,0,0,0'


def versus(a, b):
    """zolt-sim --versus: the two columns of its table and the first difference (seconds or None)."""
    out = sim_run(*a, '--versus', ' '.join(b), '--', 'a', SAMPLE).split('\n')
    last = out[-2]
    assert last.startswith('first difference: '), out
    rows = [re.split(' [|≠] ', line, maxsplit=1) for line in out[1:-2]]
    # The last rows are each run's end line, not a figure.
    a_table = ''.join(r[0].rstrip() + '\n' for r in rows[:-1])
    b_table = ''.join(r[1] + '\n' for r in rows[:-1])
    moment = last[len('first difference: '):]
    return a_table, b_table, None if moment == 'none' else float(moment[2:])


def trimmed(table):
    return ''.join(line.rstrip() + '\n' for line in table.splitlines())


def paused(test, query, t):
    """The run of `query` paused at virtual second t, reached by a seek."""
    test.paused_at(query, 0.5)
    test.b.js('zolt.seek(arguments[0])', t)
    test.assertAlmostEqual(test.b.js('return zolt.time()'), t, places=6)


class Compare(PageTest):
    def forked(self, query, t, changes):
        paused(self, query, t)
        self.b.js('return zolt.fork(arguments[0])', changes)
        self.b.wait_for('!document.getElementById("screen-b").hidden')

    def compare(self):
        return self.b.js('return zolt.compare()')

    def test_an_exact_copy_never_differs(self):
        self.forked('seed=3', 100, {})
        for t in (600, 50, 900):
            self.b.js('zolt.seek(arguments[0])', t)
            c = self.compare()
            self.assertIsNone(c['first_difference'], t)
            self.assertEqual(c['a'], c['b'])
            self.assertAlmostEqual(c['b']['seconds'], t, places=6)
        # Running on under the one clock.
        self.b.js('zolt.setSpeed(64); zolt.resume()')
        self.b.wait_for('zolt.time() > 1000')
        self.b.js('zolt.pause()')
        self.assertIsNone(self.compare()['first_difference'])

    def test_one_changed_draw_first_differs_at_its_moment(self):
        # Three draws by 25 s (at 0, 10 and 20); B's fourth takes consumer 2.
        self.forked('seed=1&draws=' + ZEROS, 25, {'draws': [3]})
        a_table, b_table, moment = versus(['--until', '600', '--draws', ZEROS], ['--until', '600', '--draws', '0,0,0,3,0,0'])
        self.assertEqual(moment, 30)
        self.b.js('zolt.seek(600)')
        c = self.compare()
        self.assertAlmostEqual(c['first_difference'], moment, places=4)
        self.assertEqual(trimmed(c['a']['table']), a_table)
        self.assertEqual(c['b']['table'], b_table)
        self.assertNotEqual(c['a']['table'], c['b']['table'])

    def test_page_and_zolt_sim_agree_on_the_figures(self):
        # (query, fork moment, changes, zolt-sim's options of A, of B, end)
        cases = [
            ('seed=7', 100, {'keys': ['130:P', '400:P']}, ['--seed', '7'], ['--seed', '7', '--key', '130:P', '--key', '400:P'], 900),
            ('seed=2&keys=50:J', 60, {'keys': ['60.5:J']}, ['--seed', '2', '--key', '50:J'],
             ['--seed', '2', '--key', '50:J', '--key', '60.5:J'], 700),
            ('seed=5', 200, {'keys': ['250:Esc']}, ['--seed', '5'], ['--seed', '5', '--key', '250:Esc'], 400),
        ]
        for query, t, changes, a, b, end in cases:
            with self.subTest(query=query, changes=changes):
                self.forked(query, t, changes)
                self.b.js('zolt.seek(arguments[0])', end)
                a_table, b_table, moment = versus(a + ['--until', str(end)], b + ['--until', str(end)])
                c = self.compare()
                self.assertEqual(trimmed(c['a']['table']), a_table)
                self.assertEqual(c['b']['table'], b_table)
                self.assertAlmostEqual(c['first_difference'], moment, places=4)
                # The figures as numbers say what the table says.
                w = c['b']['workers'][0]
                self.assertIn('%d' % w['turns'], b_table.split('\n')[2])

    def test_a_changed_pause_acts_from_the_fork_on(self):
        # The pause that began at 20 s ends at 30 s in both; B's next, of 200 ms, ends sooner.
        self.forked('seed=1&draws=' + ZEROS, 25, {'pause': 200})
        self.b.js('zolt.seek(150)')
        c = self.compare()
        self.assertAlmostEqual(c['first_difference'], 30.2, places=4)
        self.assertGreater(c['b']['workers'][0]['items'] + c['b']['workers'][2]['items'],
                           c['a']['workers'][0]['items'] + c['a']['workers'][2]['items'])
        # B's figures name B's variant, as zolt-sim --versus names the second run's; A's are the program's.
        self.assertTrue(c['b']['table'].startswith('Вариант: pause=200\nПрогон '), c['b']['table'])
        self.assertTrue(c['a']['table'].startswith('Прогон '), c['a']['table'])
        self.assertIn('B: forked from it at 25.0 s (right or bottom), a variant of the program: pause=200',
                      self.b.js('return document.getElementById("pair-says").textContent'))
        # Back from further on, or on from before the fork, B keeps its pause:
        # the same figures at the same moment.
        self.b.js('zolt.seek(300); zolt.seek(150)')
        self.assertEqual(self.compare(), c)
        self.b.js('zolt.seek(10); zolt.seek(150)')
        self.assertEqual(self.compare(), c)
        # The link carries it.
        link = self.b.js('return zolt.replayLink()')
        self.assertEqual(urllib.parse.parse_qs(urllib.parse.urlsplit(link).query)['versus'], ['{"pause":200}'])

    def test_a_different_draw_in_scheduler_mode(self):
        # The list makes the first draw; the second, at 10 s, waits for the user in A and is B's own.
        self.paused_at('seed=1&mode=scheduler&draws=0&speed=64', 5)
        self.b.js('return zolt.fork({draws: [2]})')
        self.b.js('zolt.resume()')
        self.b.wait_for('zolt.pendingChoice() !== null')
        self.assertAlmostEqual(self.b.js('return zolt.time()'), 10, places=6)
        self.assertTrue(self.b.js('return zolt.choose(0)'))
        self.b.wait_for('zolt.pendingChoice() !== null')  # the third draw, at 20 s
        c = self.compare()
        self.assertAlmostEqual(c['first_difference'], 10, places=4)
        _, b_table, moment = versus(['--until', '20', '--draws', '0,0'], ['--until', '20', '--draws', '0,2'])
        self.assertEqual(moment, 10)
        self.assertEqual(c['b']['table'], b_table)

    def test_seeking_moves_both(self):
        self.forked('seed=1&draws=' + ZEROS, 25, {'draws': [3]})
        self.b.js('zolt.seek(200)')
        self.assertAlmostEqual(self.compare()['b']['seconds'], 200, places=6)
        # Before the fork B is A, and the difference is to come.
        self.b.js('zolt.seek(10)')
        c = self.compare()
        self.assertIsNone(c['first_difference'])
        self.assertEqual(c['a'], c['b'])
        self.b.js('zolt.seek(100)')
        self.assertAlmostEqual(self.compare()['first_difference'], 30, places=4)

    def test_the_link_opens_the_same_pair(self):
        self.forked('seed=7', 100, {'keys': ['130:P']})
        link = self.b.js('return zolt.replayLink()')
        q = urllib.parse.parse_qs(urllib.parse.urlsplit(link).query)
        self.assertEqual(q['fork'], ['100'])
        self.b.js('zolt.seek(500)')
        before = self.compare()
        self.b.driver.get(link)
        self.b.wait_for('window.zolt && zolt.ready && zolt.compare() !== null')
        self.b.js('zolt.pause(); zolt.seek(500)')
        self.assertEqual(self.compare(), before)

    def test_refuses_changes_it_cannot_make(self):
        paused(self, 'seed=1', 25)
        for changes, says in [({'colour': 1}, '"colour" is not one of'), ({'draws': [4]}, 'not a worker index'),
                              ({'keys': ['25:P']}, 'does not come after the fork'), ({'keys': ['30:Nope']}, 'is not T:NAME'),
                              ([], 'not an object'), ({'draws': [0] * 1001}, 'at most 1000'),
                              ({'quanta': '1,1,1,1'}, 'quanta: a start value'), ({'pause': 0}, 'pause: "0" is not'),
                              ({'policy': 'fair'}, 'policy: "fair" is not')]:
            with self.subTest(changes=changes):
                with self.assertRaisesRegex(Exception, re.escape(says)):
                    self.b.js('return zolt.fork(arguments[0])', changes)
                self.assertIsNone(self.compare())
        for query, says in [('fork=abc', 'fork: "abc" is not a time'), ('versus=%7B%7D', 'versus: goes with fork='),
                            ('fork=5&versus=nope', 'is not JSON'), ('fork=5&versus=%7B%22draws%22:[9]%7D', 'not a worker index'),
                            ('fork=5&versus=' + 'x' * 5000, 'longer than 4096')]:
            with self.subTest(query=query):
                self.b.open('?autostart=1&' + query)
                self.assertIn(says, self.b.js('return document.getElementById("message").textContent'))

    def test_the_button_forks_with_what_the_user_types(self):
        paused(self, 'seed=1&draws=' + ZEROS + '&lang=ru', 25)
        self.b.driver.find_element('id', 'compare').click()
        self.assertEqual(self.b.driver.find_element('id', 'compare').text, 'Сравнить')
        self.b.driver.find_element('id', 'fork-draws').send_keys('3')
        self.b.driver.find_element('id', 'fork-go').click()
        self.b.wait_for('zolt.compare() !== null')
        self.b.js('zolt.seek(100)')
        self.b.wait_for('document.getElementById("pair-says").textContent.includes("30.0000")')
        self.assertTrue(self.b.js('return document.querySelectorAll("#pair-figures .differs").length > 0'))
        self.b.driver.find_element('id', 'fork-stop').click()
        self.b.wait_for('document.getElementById("screen-b").hidden && zolt.compare() === null')


class CompareLayout(PageTest):
    def boxes(self):
        return self.b.js('return ["screen", "screen-b", "timeline", "timeline-b"].map((id) => {'
                         'const r = document.getElementById(id).getBoundingClientRect();'
                         'return [r.left, r.top, r.right, r.bottom]; })')

    def test_side_by_side_on_a_desktop_one_above_the_other_on_a_phone(self):
        for width, height, dpr, mobile in [(1280, 800, 1, False), (390, 844, 3, True)]:
            with self.subTest(width=width):
                page_test.Touch.view(self, width, height, dpr, mobile)
                paused(self, 'seed=1', 20)
                self.b.js('return zolt.fork({})')
                self.b.js('return new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r)))')
                a, b, ta, tb = self.boxes()
                for box in (a, b, ta, tb):
                    self.assertGreaterEqual(box[0], 0)
                    self.assertLessEqual(box[2], width + 0.5)
                self.assertAlmostEqual(a[2] - a[0], b[2] - b[0], delta=1)  # the same size
                if mobile:
                    self.assertGreaterEqual(b[1], a[3])  # under A's
                    self.assertGreater(a[2] - a[0], width * 0.9)
                else:
                    self.assertAlmostEqual(b[1], a[1], delta=1)  # beside A's
                    self.assertGreaterEqual(b[0], a[2])
                self.assertGreaterEqual(tb[1], ta[3])  # the timelines one above the other
                # A new size clears a canvas: B's timeline is drawn again
                # at once, as A's is, while the run stands.
                page_test.Touch.view(self, width - 40, height, dpr, mobile)
                self.b.js('return new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r)))')
                self.assertTrue(self.b.js(
                    'const c = document.getElementById("timeline-b"), g = c.getContext("2d");'
                    'const d = g.getImageData(0, 0, c.width, c.height).data;'
                    'for (let i = 3; i < d.length; i += 4) if (d[i]) return true; return false'), 'B\'s timeline is blank')


def main():
    page_test.main()


if __name__ == '__main__':
    main()
