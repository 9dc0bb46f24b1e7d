#!/usr/bin/python3
"""Variants of the program on the page in headless chromium: a link's pause=,
quanta=, paces= and policy= give the run zolt-sim gives with --pause,
--quanta, --paces and --policy (screens, figures, trace), the page says the
run is a variant outside the program's picture, a replay link carries it, and
a bad value is named in zolt-sim's words with nothing started.

Usage: variant_test.py --site DIR --sim ZOLT_SIM [unittest arguments]
"""
import json
import os
import re
import shutil
import tempfile
import urllib.parse

import page_test
from page_test import TOP, PageTest, page_text, sim_page, sim_run

SAMPLE = os.path.join(TOP, 'samples', 'threads.txt')
# (link parameters, zolt-sim's options): each constant alone, and all at once.
VARIANTS = [
    ('pause=200', ['--pause', '200']),
    ('pause=200&quanta=70,1,35,0', ['--pause', '200', '--quanta', '70,1,35,0']),
    ('paces=1,25', ['--paces', '1,25']),
    ('policy=round-robin', ['--policy', 'round-robin']),
    ('pause=50&quanta=5,6,7,8&paces=25,1&policy=round-robin',
     ['--pause', '50', '--quanta', '5,6,7,8', '--paces', '25,1', '--policy', 'round-robin']),
]
LINE = 'return document.getElementById("variant")'


def shown_line(b):
    return b.js(LINE + '.hidden ? null : ' + LINE[7:] + '.textContent')


class Variants(PageTest):
    def test_each_variant_is_zolt_sim_s_run_and_says_so_outside_the_picture(self):
        for query, options in VARIANTS:
            with self.subTest(query=query):
                for t, keys in [(7.5, []), (41, ['3:1', '20:K', '30:K'])]:
                    self.paused_at('seed=4&%s&keys=%s&speed=64' % (query, ','.join(keys)), t)
                    self.assertEqual(page_text(self.b.page()), sim_page(4, keys, t, options))
                # Going back starts the variant again, not the program as written.
                self.b.js('zolt.seek(2.5)')
                self.assertEqual(page_text(self.b.page()), sim_page(4, [], 2.5, options))
                text = sim_run('--stats', '--until', '1', *options, '--', 'a', SAMPLE).split('\n')[0]
                self.assertTrue(text.startswith('Вариант: '), text)
                self.assertEqual(shown_line(self.b).split(': ', 1)[1], text[len('Вариант: '):])

    def test_the_program_as_written_says_nothing(self):
        self.paused_at('seed=4&pause=10000&quanta=30,30,30,30&paces=6,5&policy=random', 12)
        self.assertIsNone(shown_line(self.b))
        self.assertEqual(page_text(self.b.page()), sim_page(4, [], 12))

    def test_scheduler_mode_asks_nothing_of_round_robin(self):
        # Each draw can take the worker in turn alone: nothing waits for the
        # user, and the run reaches its moment.
        self.paused_at('seed=2&mode=scheduler&policy=round-robin&speed=64', 25)
        self.assertEqual(page_text(self.b.page()), sim_page(2, [], 25, ['--policy', 'round-robin']))

    def test_figures_and_trace_after_the_end_are_zolt_sim_s(self):
        query, options = VARIANTS[-1]
        self.b.open('?autostart=1&speed=1024&seed=6&keys=200:Esc&' + query)
        self.b.wait_for('zolt.state() === "ended"', timeout=60)
        folder = tempfile.mkdtemp(prefix='zolt-variant-')
        trace = os.path.join(folder, 'trace.json')
        out = sim_run('--seed', '6', '--key', '200:Esc', '--stats', '--trace', trace, *options, '--', 'a', SAMPLE)
        with open(trace) as f:
            events = json.load(f)
        shutil.rmtree(folder)
        stats = re.sub(r'(exit \d+|running at t=.*)\n$', '', out)
        self.assertEqual(self.b.js('return zolt.stats()'), stats)
        got = json.loads(self.b.js('return zolt.trace()'))
        self.assertEqual(got, events)
        self.assertEqual(got['otherData']['variant'],
                         {'pause': 50, 'quanta': [5, 6, 7, 8], 'paces': [25, 1], 'policy': 'round-robin'})

    def test_a_replay_link_carries_the_variant(self):
        query = VARIANTS[1][0]
        self.paused_at('seed=9&speed=64&' + query, 30)
        self.b.js('document.getElementById("link").click()')
        link = self.b.js('return document.getElementById("link-text").value')
        q = urllib.parse.parse_qs(urllib.parse.urlsplit(link).query)
        self.assertEqual((q['pause'], q['quanta']), (['200'], ['70,1,35,0']))
        self.paused_at(urllib.parse.urlsplit(link).query + '&speed=64', 30)
        self.assertEqual(page_text(self.b.page()), sim_page(9, [], 30, VARIANTS[1][1]))

    def test_a_bad_value_is_named_in_zolt_sim_s_words_and_nothing_starts(self):
        long_value = '9' * 300
        for query, said in [
                ('pause=0', 'pause: "0" is not a whole number of ms from 1 to 60000'),
                ('pause=60001', 'pause: "60001" is not a whole number of ms from 1 to 60000'),
                ('quanta=1,2,3', 'quanta: "1,2,3" is not four quanta from 0 to 70 ticks'),
                ('quanta=1,2,3,71', 'quanta: "1,2,3,71" is not four quanta'),
                ('paces=0,5', 'paces: "0,5" is not two paces from 1 to 25 ticks'),
                ('policy=fair', 'policy: "fair" is not random or round-robin'),
                ('pause=' + long_value, 'pause: "' + '9' * 40)]:
            with self.subTest(query=query[:40]):
                self.b.open('?autostart=1&' + query)
                self.assertEqual(self.b.js('return zolt.state()'), 'setup')
                message = self.b.js('return document.getElementById("message").textContent')
                self.assertIn(said, message)
                # A long value is quoted in part.
                self.assertLess(len(message), 400)


def main():
    page_test.main()


if __name__ == '__main__':
    main()
