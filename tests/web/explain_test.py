#!/usr/bin/python3
"""Why each worker is where it is, on the page in headless chromium:
zolt.explain() equals zolt-sim's --explain at the same moments, pointing at a
worker's state field or its row of the timeline tells its cause in the page's
language, and the paused page tells all four.

Usage: explain_test.py --site DIR --sim ZOLT_SIM [unittest arguments]
"""
import json
import os

from selenium.webdriver.common.action_chains import ActionChains

import page_test
from page_test import TOP, PageTest, axe_violations, sim_run


def sim_explain(seed, keys, t):
    """zolt-sim's explanation at virtual second t, in a run that goes on after it."""
    args = ['--seed', str(seed), '--until', str(t + 1), '--explain', str(t)]
    for k in keys:
        args += ['--key', k]
    out = sim_run(*args, '--', 'a', os.path.join(TOP, 'samples', 'threads.txt')).split('\n')
    return json.loads(out[out.index('--- explain t=%s' % t) + 1])


# The causes the paused page shows, as written (a browser's text folds blanks).
CAUSES = 'return Array.from(document.querySelectorAll("#why dd"), (dd) => dd.textContent)'
TIP_CAUSE = 'return document.querySelector("#explain-tip .why").textContent'
ZERO_QUANTUM = ['%.1f:1' % (1 + i / 10) for i in range(30)]


class Explain(PageTest):
    def at(self, seed, keys, t, lang='en'):
        self.paused_at('seed=%d&keys=%s&lang=%s' % (seed, ','.join(keys), lang), 0.5)
        self.b.js('zolt.seek(arguments[0])', t)
        self.assertAlmostEqual(self.b.js('return zolt.time()'), t, places=6)

    def test_the_page_explains_as_zolt_sim_does(self):
        # (what, seed, keys, moment)
        cases = [
            ('a producer behind a stopped consumer', 1, ['5:J'], 400),
            ('a label that lags its buffer', 1, ['5:J', '420:J'], 425),
            ('quantum 0', 1, ZERO_QUANTUM, 45),
            ('quantum 0 in a turn', 1, ZERO_QUANTUM, 35),
            ('a stopped worker', 9, ['4:P'], 30),
            ('the drain', 1, ['5:J', '300:Esc'], 305),
            ('an ordinary turn', 1, [], 150),
        ]
        for what, seed, keys, t in cases:
            with self.subTest(what):
                self.at(seed, keys, t)
                got = self.b.js('return zolt.explain()')
                self.assertEqual(len(got), 4)
                self.assertEqual(got, sim_explain(seed, keys, t))

    def test_pointing_at_a_worker_tells_its_cause_in_the_page_language(self):
        for lang in ('en', 'ru'):
            with self.subTest(lang=lang):
                self.at(1, ['5:J'], 400, lang)
                why = self.b.js('return zolt.explain()')
                canvas = self.b.driver.find_element('id', 'screen')
                tip = self.b.driver.find_element('id', 'explain-tip')
                w, h = canvas.size['width'], canvas.size['height']
                # Producer 1's state field: column 66, row 5.
                ActionChains(self.b.driver).move_to_element_with_offset(
                    canvas, int(65.5 / 80 * w - w / 2), int(4.5 / 25 * h - h / 2)).perform()
                self.assertTrue(tip.is_displayed())
                self.assertEqual(self.b.js(TIP_CAUSE), why[0]['why_' + lang])
                # Consumer 1's row of the timeline, the second.
                timeline = self.b.driver.find_element('id', 'timeline')
                tw, th = timeline.size['width'], timeline.size['height']
                ActionChains(self.b.driver).move_to_element_with_offset(
                    timeline, int(-tw / 4), int(27 / 132 * th - th / 2)).perform()
                self.assertTrue(tip.is_displayed())
                self.assertEqual(self.b.js(TIP_CAUSE), why[1]['why_' + lang])
                ActionChains(self.b.driver).move_to_element(self.b.driver.find_element('tag name', 'h1')).perform()
                self.assertFalse(tip.is_displayed())

    def test_the_paused_page_tells_all_four_and_hides_them_while_running(self):
        for lang in ('en', 'ru'):
            with self.subTest(lang=lang):
                self.at(1, ['5:J', '420:J'], 425, lang)
                why = self.b.js('return zolt.explain()')
                panel = self.b.driver.find_element('id', 'why')
                self.assertTrue(panel.is_displayed())
                causes = self.b.js(CAUSES)
                self.assertEqual(causes, [w['why_' + lang] for w in why])
                self.assertEqual(axe_violations(self.b), [])
                # The screen's own words in an English cause are marked Russian.
                page_test.Words.assert_marked_right(self, lang)
                self.b.js('zolt.resume()')
                self.b.wait_for('document.getElementById("why").hidden')
                self.b.js('zolt.pause()')
                self.b.wait_for('!document.getElementById("why").hidden')
                # The causes of the moment the page now shows.
                self.assertEqual(self.b.js(CAUSES), [w['why_' + lang] for w in self.b.js('return zolt.explain()')])


def main():
    page_test.main(axe=True)


if __name__ == '__main__':
    main()
