#!/usr/bin/python3
"""The page's challenge mode in headless chromium: a challenge played on the
page, its verdict, and the solution it saves judged by zolt-sim --verify.

Usage: challenge_test.py --site DIR --sim ZOLT_SIM [unittest arguments]
"""
import base64
import json
import os
import subprocess
import tempfile
import time
import zlib

import page_test
from page_test import TOP, PageTest, axe_violations, page_text

SAMPLE = os.path.join(TOP, 'samples', 'threads.txt')
# A teacher's challenge, as a teacher would write it.
TEACHERS = {'id': 'teach-fill', 'goal': {'ru': 'Заполните буфер 1 за 16 выборов.', 'en': 'Fill buffer 1 within 16 choices.'},
            'seed': 'any', 'limits': {'choices': 16, 'keys': 0, 'seconds': 600}, 'when': 'eventually buffer1 == 13'}


def packed(text):
    """A file as a link's fragment carries it."""
    return base64.urlsafe_b64encode(zlib.compress(text.encode(), wbits=-15)).decode().rstrip('=')


def drain_held_wide():
    """drain-held as a teacher's file with room for six choices: for plans
    that go on past its real budget of three."""
    with open(os.path.join(TOP, 'src', 'teaching', 'challenges', '05-drain-held.json'), encoding='utf-8') as f:
        c = json.load(f)
    return json.dumps({**c, 'id': 'drain-held-wide', 'limits': {**c['limits'], 'choices': 6}}, ensure_ascii=False)


def presses(n, first, every, name):
    """n presses of key `name` from second `first` on, `every` seconds apart."""
    return ['%g:%s' % (round(first + every * i, 3), name) for i in range(n)]


def solve(b, draws, zolt='zolt'):
    """Answers the challenge's draws until its verdict is there; `zolt` is where the page's
    window.zolt is (a frame's, for one)."""
    for w in draws:
        b.wait_for('%s.pendingChoice() !== null || %s.challenge().verdict !== null' % (zolt, zolt), timeout=60)
        if b.js('return %s.challenge().verdict' % zolt) is not None:
            break
        if not b.js('return %s.choose(arguments[0])' % zolt, w):
            raise AssertionError('the draw does not take %d' % w)
    b.wait_for('%s.challenge().verdict !== null' % zolt, timeout=60)


class Challenges(PageTest):
    def play(self, query, draws):
        """Opens the challenge and answers its draws; returns window.zolt.challenge()
        once the verdict is there."""
        self.b.open('?autostart=1&speed=64&sample=threads&' + query)
        solve(self.b, draws)
        return self.b.js('return zolt.challenge()')

    def verify(self, text, *args, lang='en'):
        with tempfile.NamedTemporaryFile('w', encoding='utf-8', suffix='.json', delete=False) as f:
            f.write(text)
        try:
            r = subprocess.run([page_test.SIM, '--lang', lang, *args, '--verify', f.name, 'a', SAMPLE],
                               capture_output=True, text=True)
        finally:
            os.unlink(f.name)
        return r.returncode, r.stdout + r.stderr

    def test_a_played_solution_verifies_and_a_near_miss_fails_alike(self):
        # (challenge, link, draws, passed, part of the judge's line)
        empty = 'challenge=empty-turn&seed=1&keys='
        cases = [
            ('fill-buffer-1', 'challenge=fill-buffer-1&seed=1', [0] * 13, True,
             'eventually buffer1 == 13: first held at 120.0 s'),
            # The verdict waits for the budget's last choice; the draws after
            # it are the generator's, and count for nothing.
            ('fill-buffer-1', 'challenge=fill-buffer-1&seed=1', [0] * 12 + [1] * 8, False,
             'buffer1 was from 1 to 12'),
            ('empty-turn', empty + ','.join(presses(30, 0, 0, '1')), [0], True, 'first held at 10.0 s'),
            ('empty-turn', empty + ','.join(presses(29, 0, 0, '1')), [0], False, 'never held up to 10.0 s'),
            ('drain-held', 'challenge=drain-held&seed=1&keys=1:P,2:P,3:P', [0, 0, 1], False,
             '3 keys, over the budget of 2'),
        ]
        for challenge, query, draws, passed, why in cases:
            with self.subTest(query=query[:60], draws=draws):
                got = self.play(query, draws)
                self.assertEqual(got['id'], challenge)
                self.assertEqual(got['verdict']['passed'], passed, got['verdict']['why'])
                self.assertIn(why, got['verdict']['why'])
                self.b.wait_for('document.querySelector("#challenge-panel [role=status]").textContent.startsWith(%r)'
                                % ('passed: ' if passed else 'failed: '))
                solution = self.b.js('return zolt.solution()')
                self.assertEqual(json.loads(solution)['challenge'], challenge)
                status, said = self.verify(solution)
                self.assertEqual(status, 0 if passed else 1, said + solution)
                self.assertIn(why, said)

    def test_a_pass_holds_past_an_entry_the_drain_cannot_take_on_the_page_as_in_verify(self):
        # drain-held with room for a fourth choice, seed 1, Esc at 15 s and L
        # at 21 s: with [0, 2, 1, 0] the goal is reached at 21 s, before entry 4
        # (0, a producer) comes up in the drain, which cannot take it; with 3
        # for entry 3 the run reaches entry 4 undecided and the refusal is the verdict.
        self.folder = tempfile.TemporaryDirectory(prefix='zolt-teacher-')
        self.addCleanup(self.folder.cleanup)
        wide = drain_held_wide()
        path = self.teacher_file(wide)
        refused = 'choice 4 (0, producer 1) cannot be taken in the drain, which takes 1 or 3'
        for draws, passed, why in [([0, 2, 1, 0], True, 'first held at 21.0 s'),
                                   ([0, 2, 3, 0], False, refused)]:
            with self.subTest(draws=draws):
                status, said = self.verify(json.dumps({'challenge': 'drain-held-wide', 'seed': 1,
                                                       'keys': ['15:Esc', '21:L'], 'draws': draws, 'version': 1}),
                                           '--challenge', path)
                self.assertEqual(status, 0 if passed else 1, said)
                self.assertIn(why, said)
                self.b.open('?autostart=1&speed=64&sample=threads&lang=en&challenge=drain-held-wide&seed=1'
                            '&keys=15:Esc,21:L&draws=' + ','.join(map(str, draws)) + '#challenge-file=' + packed(wide))
                self.b.wait_for('zolt.challenge().verdict !== null', timeout=60)
                got = self.b.js('return zolt.challenge().verdict')
                self.assertEqual(got['passed'], passed, got['why'])
                self.assertIn(why, got['why'])
                self.assertIn(got['why'], said)
                # Gone on past the verdict to the refused entry, where the run
                # stops: the verdict stands as it was.
                self.b.wait_for('zolt.state() === "paused"')
                self.b.js('zolt.resume()')
                self.b.wait_for('document.querySelector("#choice").textContent.startsWith("draws: entry 4")',
                                timeout=60)
                self.assertTrue(self.shown('#choice'))
                self.assertEqual(self.b.js('return zolt.challenge().verdict'), got)
                self.b.wait_for('document.querySelector("#challenge-panel [role=status]").textContent === %r'
                                % (('passed: ' if passed else 'failed: ') + got['why']))
                # The solution the page saves is judged alike.
                solution = self.b.js('return zolt.solution()')
                self.assertEqual(self.verify(solution, '--challenge', path), (status, said), solution)

    def test_the_verdict_s_reason_is_in_the_page_language_as_zolt_sim_gives_it(self):
        # (the page's language, the panel's word for a fail, the reason; then the other language's)
        ru = 'eventually buffer1 == 13: не выполнено ни разу до момента 130.0 с (buffer1: от 1 до 12)'
        en = 'eventually buffer1 == 13: never held up to 130.0 s (buffer1 was from 1 to 12)'
        cases = [('ru', 'не пройдена', ru, 'en', 'failed', en),
                 ('en', 'failed', en, 'ru', 'не пройдена', ru)]
        panel = 'document.querySelector("#challenge-panel [role=status]").textContent'
        for lang, failed, why, other, other_failed, other_why in cases:
            with self.subTest(lang=lang):
                got = self.play('lang=%s&challenge=fill-buffer-1&seed=1' % lang, [0] * 12 + [1] * 8)
                self.assertEqual(got['verdict'], {'passed': False, 'why': why})
                self.b.wait_for('%s === %r' % (panel, failed + ': ' + why))
                status, said = self.verify(self.b.js('return zolt.solution()'), lang=lang)
                self.assertEqual((status, said.splitlines()[1:]), (1, [why]))
                # A switch of the page's language says the same verdict in the other.
                self.b.driver.find_element('id', 'lang-' + other).click()
                self.b.wait_for('%s === %r' % (panel, other_failed + ': ' + other_why))
                self.assertEqual(self.b.js('return zolt.challenge().verdict.why'), other_why)

    def test_keys_pressed_on_the_page_go_into_the_solution(self):
        # drain-held by hand: Esc in the second turn (10 to 20 s), J in the
        # drain's first, each pressed while the run is paused there.
        self.b.open('?autostart=1&speed=16&challenge=drain-held&seed=1')
        for w, key in [(0, None), (0, ('Escape', 'Escape', 27)), (1, ('KeyJ', 'j', 74))]:
            self.b.wait_for('zolt.pendingChoice() !== null || zolt.challenge().verdict !== null', timeout=60)
            t = self.b.js('zolt.choose(arguments[0]); return zolt.time()', w)
            if key:
                self.b.wait_for('zolt.time() > %r' % (t + 1))
                self.b.js('zolt.pause()')
                self.b.key(*key)
                self.b.js('zolt.resume()')
        self.b.wait_for('zolt.challenge().verdict !== null', timeout=60)
        got = self.b.js('return zolt.challenge()')
        self.assertTrue(got['verdict']['passed'], got['verdict']['why'])
        self.assertEqual(got['left']['keys'], 0)
        solution = self.b.js('return zolt.solution()')
        self.assertEqual([k.split(':')[1] for k in json.loads(solution)['keys']], ['Esc', 'J'])
        self.assertEqual(self.verify(solution)[0], 0, solution)

    def test_the_save_button_downloads_the_solution_and_the_link_plays_it_again(self):
        self.play('challenge=fill-buffer-1&seed=7', [0] * 13)
        # Decided: the budget left stands as it was at the verdict while the run goes on.
        left = self.b.js('return zolt.challenge().left')
        self.assertEqual(left, {'choices': 0, 'keys': 0, 'seconds': 600 - 120})
        self.b.js('zolt.resume()')  # going on past the verdict, draws and all
        for _ in range(3):
            self.b.wait_for('zolt.pendingChoice() !== null', timeout=60)
            self.b.js('zolt.choose(0)')
        self.assertEqual(self.b.js('return zolt.challenge().left'), left)
        # Asked once for the name, then saved under it; in scheduler mode A, S, D and F typed there are the name's.
        self.b.js('localStorage.clear()')
        name, text = self.save(name='Ann Lee/3 asdf')
        self.assertEqual(name, 'zolt-fill-buffer-1-Ann Lee_3 asdf.json')
        self.assertEqual(text, self.b.js('return zolt.solution()'))
        self.assertEqual(json.loads(text), {'challenge': 'fill-buffer-1', 'seed': 7, 'keys': [],
                                            'draws': [0] * 13, 'student': 'Ann Lee/3 asdf', 'version': 1})
        self.assertEqual(self.verify(text)[0], 0)
        self.assertEqual(self.save()[0], 'zolt-fill-buffer-1-Ann Lee_3 asdf.json')
        # The replay link plays the challenge again, to the same verdict, the name with it.
        link = self.b.js('return zolt.replayLink()')
        self.assertIn('challenge=fill-buffer-1', link)
        self.assertIn('student=Ann+Lee%2F3+asdf', link)
        self.b.driver.get(link + '&speed=64')
        self.b.wait_for('window.zolt && zolt.challenge() && zolt.challenge().verdict !== null', timeout=60)
        self.assertEqual(self.b.js('return zolt.challenge().verdict.passed'), True)

    def save(self, name=None, refused=()):
        """Presses Save (giving `name` when the page asks, after each of `refused`);
        returns the download's name and text, caught on their way out."""
        self.b.js('window.saved = [null, null]; const made = URL.createObjectURL;'
                  'URL.createObjectURL = (b) => { b.text().then((t) => { window.saved[1] = t; }); return made(b); };'
                  'HTMLAnchorElement.prototype.click = function () { window.saved[0] = this.download; };')
        self.b.driver.find_element('id', 'challenge-save').click()
        if name is not None:
            self.assertTrue(self.shown('#student-form'))
            self.assertEqual(self.b.js('return window.saved'), [None, None])
            self.assertEqual(axe_violations(self.b), [])
            field = self.b.driver.find_element('id', 'student')
            for given in [*refused, name]:
                # A control character cannot be typed: it is put there as a paste would.
                self.b.js('arguments[0].value = ""', field)
                if given == name:
                    field.send_keys(given)
                else:
                    self.b.js('arguments[0].value = arguments[1]', field, given)
                self.b.driver.find_element('id', 'student-ok').click()
                if given != name:
                    self.assertEqual(self.b.js('return document.getElementById("student-note").textContent'),
                                     'A name is 1 to 100 characters, none of them a control character.')
                    self.assertEqual(self.b.js('return window.saved'), [None, None])
        self.b.wait_for('window.saved[0] !== null && window.saved[1] !== null')
        self.assertFalse(self.shown('#student-form'))
        return self.b.js('return window.saved')

    def test_the_page_takes_the_names_zolt_sim_takes(self):
        self.b.open('')
        solution = {'challenge': 'fill-buffer-1', 'seed': 7, 'keys': [], 'draws': [0] * 13, 'version': 1}
        for name in ['Ann', 'x' * 100, 'x' * 101, '', 'Ёж' * 50, 'Ёж' * 51, '\U0001F600' * 100, 'a\tb',
                     'a\x7fb', 'a\x1fb', ' ']:
            with self.subTest(name=name):
                took = self.b.driver.execute_async_script(
                    'import("./student.js").then((m) => arguments[1](m.isStudentName(arguments[0])))', name)
                status, said = self.verify(json.dumps({**solution, 'student': name}, ensure_ascii=False))
                self.assertEqual(took, status == 0, said)
                self.assertIn(status, (0, 2))
        # A link's student= is held to the same rule.
        self.b.open('?autostart=1&student=' + 'x' * 101)
        self.assertIn('student: "' + 'x' * 40, self.b.js('return document.getElementById("message").textContent'))
        self.assertEqual(self.b.js('return zolt.state()'), 'setup')

    def test_a_refused_name_is_asked_again_and_a_kept_one_is_not_asked(self):
        self.b.js('localStorage.clear()')
        self.play('challenge=fill-buffer-1&seed=7', [0] * 13)
        name, text = self.save(name='Ёжик', refused=['', 'a\x01b'])
        self.assertEqual((name, json.loads(text)['student']), ('zolt-fill-buffer-1-Ёжик.json', 'Ёжик'))
        # Kept in the browser; a link's student= is taken over it, for that page.
        self.play('challenge=fill-buffer-1&seed=7', [0] * 13)
        self.assertEqual(self.save()[0], 'zolt-fill-buffer-1-Ёжик.json')
        self.play('challenge=fill-buffer-1&seed=7&student=Bo', [0] * 13)
        self.assertEqual(json.loads(self.save()[1])['student'], 'Bo')

    def teacher_file(self, text):
        """A teacher's file in the test's folder; its path."""
        path = os.path.join(self.folder.name, 'file-%d.json' % len(os.listdir(self.folder.name)))
        with open(path, 'w', encoding='utf-8') as f:
            f.write(text)
        return path

    def pick_teacher_file(self, text):
        self.b.open('?speed=64&sample=threads')
        self.b.driver.find_element('id', 'teacher-file').send_keys(self.teacher_file(text))

    def test_a_teachers_challenge_from_a_file_or_a_link_is_played_like_a_built_in_one(self):
        self.folder = tempfile.TemporaryDirectory(prefix='zolt-teacher-')
        self.addCleanup(self.folder.cleanup)
        path = self.teacher_file(json.dumps(TEACHERS))
        self.pick_teacher_file(json.dumps(TEACHERS))
        self.b.wait_for('document.getElementById("challenge").value === "teach-fill"')
        # Picked again, the same file is the same challenge, not an id taken.
        listed = self.b.js('return document.getElementById("challenge").options.length')
        self.b.js('document.getElementById("challenge").value = ""')
        self.b.driver.find_element('id', 'teacher-file').send_keys(path)
        self.b.wait_for('document.getElementById("challenge").value === "teach-fill"')
        self.assertEqual(self.b.js('return [document.getElementById("challenge").options.length, '
                                   'document.getElementById("message").textContent]'), [listed, ''])
        self.b.js('document.getElementById("seed").value = "7"')
        self.b.driver.find_element('id', 'start').click()
        self.b.wait_for('zolt.pendingChoice() !== null')
        self.assertEqual(self.b.js('return zolt.challenge()'),
                         {'id': 'teach-fill', 'goal': TEACHERS['goal']['en'], 'verdict': None,
                          'left': {'choices': 16, 'keys': 0, 'seconds': 600}})
        for _ in range(13):
            self.b.wait_for('zolt.pendingChoice() !== null || zolt.challenge().verdict !== null', timeout=60)
            self.b.js('zolt.choose(0)')
        self.b.wait_for('zolt.challenge().verdict !== null', timeout=60)
        self.assertTrue(self.b.js('return zolt.challenge().verdict.passed'))
        self.assertIn('teach-fill', self.b.js('return document.getElementById("challenge-panel").textContent'))
        status, said = self.verify(self.b.js('return zolt.solution()'), '--challenge', path)
        self.assertEqual(status, 0, said)
        # The replay link carries the file: a page that never saw it plays it to the same verdict.
        link = self.b.js('return zolt.replayLink()')
        self.assertIn('#challenge-file=', link)
        self.b.driver.get(link.replace('#', '&speed=64#'))
        self.b.wait_for('window.zolt && zolt.ready && zolt.challenge() && zolt.challenge().verdict !== null',
                        timeout=60)
        self.assertEqual(self.b.js('return [zolt.challenge().id, zolt.challenge().verdict.passed]'),
                         ['teach-fill', True])

    def test_a_faulty_teachers_challenge_is_refused_in_zolt_sims_words(self):
        self.folder = tempfile.TemporaryDirectory(prefix='zolt-teacher-')
        self.addCleanup(self.folder.cleanup)
        # (the fault, what the file is)
        for what, bad in [('an unknown name', {**TEACHERS, 'when': 'eventually buffer3 == 13'}),
                          ('a limit out of range', {**TEACHERS, 'limits': {'choices': 1000000, 'keys': 0, 'seconds': 600}}),
                          ('bad syntax', '{"id": "teach-fill", "goal": ')]:
            with self.subTest(what=what):
                text = bad if isinstance(bad, str) else json.dumps(bad)
                r = subprocess.run([page_test.SIM, '--challenge', self.teacher_file(text), '--challenges'],
                                   capture_output=True, text=True, encoding='utf-8')
                self.assertEqual(r.returncode, 2)
                self.pick_teacher_file(text)
                self.b.wait_for('document.getElementById("message").textContent !== ""')
                shown = self.b.js('return document.getElementById("message").textContent')
                self.assertTrue(r.stderr.rstrip('\n').endswith(': ' + shown), (r.stderr, shown))
                self.assertEqual(self.b.js('return document.getElementById("challenge").value'), '')
                # Alike from a link, its parameter named.
                self.b.open('?autostart=1#challenge-file=' + packed(text))
                self.assertIn('challenge-file: ' + shown,
                              self.b.js('return document.getElementById("message").textContent'))
                self.assertEqual(self.b.js('return zolt.state()'), 'setup')

    def test_a_per_student_challenge_runs_on_the_students_seed_and_another_name_fails(self):
        self.folder = tempfile.TemporaryDirectory(prefix='zolt-teacher-')
        self.addCleanup(self.folder.cleanup)
        own = {**TEACHERS, 'id': 'teach-own', 'seed': 'per-student'}
        path = self.teacher_file(json.dumps(own))
        self.pick_teacher_file(json.dumps(own))
        self.b.js('localStorage.clear()')
        self.b.wait_for('document.getElementById("challenge").value === "teach-own"')
        # The start waits for the name, then runs on its seed.
        self.b.driver.find_element('id', 'start').click()
        self.assertTrue(self.shown('#student-form'))
        self.assertEqual(self.b.js('return zolt.state()'), 'setup')
        self.b.driver.find_element('id', 'student').send_keys('Ann')
        self.b.driver.find_element('id', 'student-ok').click()
        self.b.wait_for('zolt.pendingChoice() !== null')
        for _ in range(13):
            self.b.wait_for('zolt.pendingChoice() !== null || zolt.challenge().verdict !== null', timeout=60)
            self.b.js('zolt.choose(0)')
        self.b.wait_for('zolt.challenge().verdict !== null', timeout=60)
        solution = json.loads(self.b.js('return zolt.solution()'))
        self.assertEqual(solution['student'], 'Ann')
        self.assertEqual(self.verify(json.dumps(solution), '--challenge', path)[0], 0)
        # Handed in under another name, the same file fails, with the reason.
        status, said = self.verify(json.dumps({**solution, 'student': 'Bo'}), '--challenge', path)
        self.assertEqual(status, 1)
        self.assertIn("the challenge is played with each student's own seed: Bo's is", said)
        # Another student's run is another seed.
        self.b.open('?autostart=1&speed=64&student=Bo&challenge=teach-own#'
                    + self.b.js('return zolt.replayLink()').split('#')[1])
        self.b.wait_for('zolt.pendingChoice() !== null')
        self.assertNotEqual(self.b.js('return zolt.seed()'), str(solution['seed']))

    def shown(self, selector):
        return self.b.js('const e = document.querySelector(arguments[0]);'
                         'return e.getClientRects().length > 0 && getComputedStyle(e).visibility === "visible"', selector)

    def test_at_the_verdict_the_run_pauses_asks_no_draw_and_offers_to_save_or_try_again(self):
        for draws, passed in [([0] * 13, True), ([0] * 12 + [1] * 8, False)]:
            with self.subTest(passed=passed):
                got = self.play('challenge=fill-buffer-1&seed=1', draws)
                words = self.b.js('return import("./texts.js").then((m) => m.words().challenge)')
                self.assertEqual(got['verdict']['passed'], passed)
                self.assertEqual(self.b.js('return zolt.state()'), 'paused')
                t, made = self.b.js('return [zolt.time(), JSON.parse(zolt.solution()).draws.length]')
                # No draw is asked: neither offered nor taken by a choice key, and time stands.
                self.assertIsNone(self.b.js('return zolt.pendingChoice()'))
                self.assertFalse(self.shown('#choice button'))
                self.b.key('KeyA', 'a', 65)
                self.assertFalse(self.b.js('return zolt.choose(0)'))
                time.sleep(0.3)  # real time: the run must not go on
                self.assertEqual(self.b.js('return [zolt.time(), zolt.state()]'), [t, 'paused'])
                self.assertEqual(self.b.js('return JSON.parse(zolt.solution()).draws.length'), made)
                self.assertEqual(self.b.js('return [...document.querySelectorAll("#challenge-panel button")]'
                                           '.map((b) => b.textContent)'), [words['save'], words['again']])
                self.assertTrue(self.shown('#challenge-save') and self.shown('#challenge-again'))
                # Trying again: the same challenge from its start, with the same seed.
                self.b.driver.find_element('id', 'challenge-again').click()
                self.b.wait_for('zolt.pendingChoice() !== null')
                again = self.b.js('return [zolt.challenge(), zolt.seed(), zolt.time(), zolt.state()]')
                self.assertEqual(again[0]['id'], 'fill-buffer-1')
                self.assertIsNone(again[0]['verdict'])
                self.assertEqual(again[0]['left']['choices'], 13)
                self.assertEqual(again[1:], ['1', 0, 'running'])
                self.assertFalse(self.shown('#challenge-save'))

    view = page_test.Touch.view
    frames = page_test.Touch.frames

    def test_the_goal_the_budget_and_the_verdict_are_in_view_beside_or_under_the_screen(self):
        inside = ('return [...arguments].filter((s) => { const r = document.querySelector(s).getBoundingClientRect();'
                  ' return !(r.height > 0 && r.left >= 0 && r.top >= -1 && r.right <= innerWidth + 0.5'
                  ' && r.bottom <= innerHeight + 0.5); }).map((s) => [s, scrollY,'
                  ' JSON.stringify(document.querySelector(s).getBoundingClientRect())])')
        run = ['#screen', '#challenge-panel p:nth-of-type(1)', '#challenge-panel p:nth-of-type(2)',
               '#challenge-panel [role=status]']
        for w, h, dpr in [(1280, 800, 1), (1366, 768, 1), (390, 844, 3), (844, 390, 3)]:
            with self.subTest(w=w, h=h):
                self.view(w, h, dpr, mobile=dpr == 3)
                self.b.open('?autostart=1&speed=64&challenge=fill-buffer-1&seed=1')
                self.b.wait_for('zolt.pendingChoice() !== null')
                self.frames()
                # While it runs, with a draw waiting: its buttons too.
                self.assertEqual(self.b.js(inside, *run, '#choice button:last-of-type'), [])
                self.play('challenge=fill-buffer-1&seed=1', [0] * 13)
                self.frames()
                self.assertEqual(self.b.js(inside, *run, '#challenge-save', '#challenge-again'), [])
                self.doCleanups()

    def test_a_key_at_a_waiting_draw_reaches_the_program_and_the_solution_and_replays_alike(self):
        # drain-held with room for six choices, seed 1: Esc while the fourth
        # draw waits begins the drain at once, at that draw's moment; L while
        # the drain's second waits stops consumer 2 there, so that drawing it
        # moves no time and the next draw comes at the same moment; consumer 1
        # then empties buffer 1.
        self.folder = tempfile.TemporaryDirectory(prefix='zolt-teacher-')
        self.addCleanup(self.folder.cleanup)
        wide = drain_held_wide()
        path = self.teacher_file(wide)
        self.b.open('?autostart=1&speed=16&challenge=drain-held-wide&seed=1#challenge-file=' + packed(wide))
        for w in [0, 2, 2]:
            self.b.wait_for('zolt.pendingChoice() !== null', timeout=60)
            self.b.js('zolt.choose(arguments[0])', w)
        self.b.wait_for('zolt.pendingChoice() !== null', timeout=60)
        t = self.b.js('return zolt.time()')
        self.b.key('Escape', 'Escape', 27)
        self.assertEqual(self.b.js('return [zolt.time(), zolt.pendingChoice()]'), [t, [1, 3]])
        self.b.js('zolt.choose(3)')
        self.b.wait_for('zolt.pendingChoice() !== null', timeout=60)
        t2 = self.b.js('return zolt.time()')
        self.assertGreater(t2, t)
        self.b.key('KeyL', 'l', 76)
        self.assertIn('Потребитель 2 :    Остановлен', page_text(self.b.page())[0][7])
        self.assertEqual(self.b.js('return [zolt.time(), zolt.pendingChoice(), zolt.challenge().left.keys]'),
                         [t2, [1, 3], 0])
        self.b.js('zolt.choose(3)')
        self.b.wait_for('zolt.pendingChoice() !== null', timeout=60)
        self.assertEqual(self.b.js('return zolt.time()'), t2)
        self.b.js('zolt.choose(1)')
        self.b.wait_for('zolt.challenge().verdict !== null', timeout=60)
        got = self.b.js('return zolt.challenge()')
        self.assertTrue(got['verdict']['passed'], got['verdict']['why'])
        solution = json.loads(self.b.js('return zolt.solution()'))
        self.assertEqual(solution['keys'], ['%g:Esc' % t, '%g:L' % t2])
        self.assertEqual(solution['draws'], [0, 2, 2, 3, 3, 1])
        status, said = self.verify(json.dumps(solution), '--challenge', path)
        self.assertEqual(status, 0, said)
        self.assertIn(got['verdict']['why'], said)

    def test_the_goal_is_the_module_s_in_the_page_language_and_the_budget_counts_down(self):
        listing = subprocess.run([page_test.SIM, '--challenges'], capture_output=True, text=True, check=True).stdout
        goals = {line.split('\t')[0]: line.split('\t')[1:] for line in listing.splitlines()}
        for lang, column in (('ru', 0), ('en', 1)):
            with self.subTest(lang=lang):
                self.b.open('?autostart=1&speed=64&challenge=both-full&lang=' + lang)
                self.b.wait_for('zolt.pendingChoice() !== null')
                got = self.b.js('return zolt.challenge()')
                self.assertEqual(got['goal'], goals['both-full'][column])
                self.assertEqual(got['left'], {'choices': 26, 'keys': 0, 'seconds': 900})
                self.assertIsNone(got['verdict'])
                self.b.js('zolt.choose(2)')
                self.b.wait_for('zolt.challenge().left.choices === 25')
                self.b.wait_for('zolt.pendingChoice() !== null')
                left, t = self.b.js('return [zolt.challenge().left.seconds, zolt.time()]')
                self.assertAlmostEqual(t, 10, places=6)  # the draw's moment, as zolt-sim's trace has it
                self.assertAlmostEqual(left, 900 - t, places=6)

    def test_the_form_s_list_shows_each_goal_in_the_page_language(self):
        listing = subprocess.run([page_test.SIM, '--challenges'], capture_output=True, text=True, check=True).stdout
        rows = [line.split('\t') for line in listing.splitlines()]
        options = 'return Array.from(document.querySelectorAll("#challenge option"), (o) => [o.value, o.textContent])'
        self.b.open('?lang=en')
        for lang, column in (('ru', 1), ('en', 2)):
            with self.subTest(lang=lang):
                # The other language first: a switch puts the goals into the new one.
                self.b.driver.find_element('id', 'lang-' + lang).click()
                got = self.b.js(options)
                self.assertEqual(got[0][0], '')
                self.assertEqual(got[1:], [[r[0], r[column] + ' (' + r[0] + ')'] for r in rows])

    def test_the_challenge_s_own_seed_and_scheduler_mode_are_taken(self):
        self.b.open('?autostart=1&speed=64&challenge=producer-waits&seed=5')
        self.b.wait_for('zolt.pendingChoice() !== null')
        self.assertEqual(self.b.js('return zolt.seed()'), '1')
        self.assertTrue(self.b.js('return document.getElementById("scheduler").checked'))
        self.assertEqual(self.b.js('return JSON.parse(zolt.solution()).seed'), 1)

    def test_the_picker_plays_a_challenge_and_a_bad_id_is_named(self):
        # (challenge, the seed typed after picking it, the run's seed)
        for challenge, typed, seed in [('starve-consumer-2', '9', '9'), ('producer-waits', '9', '1')]:
            with self.subTest(challenge=challenge):
                self.b.open('')
                self.assertIsNone(self.b.js('return zolt.challenge()'))
                self.b.js('const s = document.getElementById("challenge"); s.value = arguments[0];'
                          's.dispatchEvent(new Event("change")); document.getElementById("seed").value = arguments[1];',
                          challenge, typed)
                self.b.driver.find_element('id', 'start').click()
                self.b.wait_for('zolt.pendingChoice() !== null')
                self.assertEqual(self.b.js('return [zolt.challenge().id, zolt.seed()]'), [challenge, seed])
        self.b.open('?autostart=1&challenge=fill-every-buffer')
        self.assertEqual(self.b.js('return zolt.state()'), 'setup')
        self.assertIn('no challenge named "fill-every-buffer"',
                      self.b.js('return document.getElementById("message").textContent'))

    def test_axe_finds_nothing_wrong_with_the_challenge_controls(self):
        for lang in ('en', 'ru'):
            for query in ('', 'autostart=1&speed=64&challenge=fill-buffer-1'):
                with self.subTest(lang=lang, query=query):
                    self.b.open('?lang=%s&%s' % (lang, query))
                    if query:
                        self.b.wait_for('zolt.pendingChoice() !== null')
                        self.b.wait_for('!document.getElementById("challenge-panel").hidden')
                    self.assertEqual(axe_violations(self.b), [])

def main():
    page_test.main(axe=True)


if __name__ == '__main__':
    main()
