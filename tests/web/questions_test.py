#!/usr/bin/python3
"""The page's question mode in headless chromium: the seed's worksheet
questions asked at their "asked" moments and graded by the run, with zolt-sim's
--worksheet as the oracle.

Usage: questions_test.py --site DIR --sim ZOLT_SIM [unittest arguments]
"""
import base64
import csv
import json
import os
import subprocess
import tempfile
import time
import urllib.parse
import zlib

from selenium.webdriver.common.by import By
from selenium.webdriver.common.keys import Keys
from selenium.webdriver.support.ui import Select

import page_test
from page_test import TOP, PageTest, axe_violations, sim_run

RESULT = 'return document.querySelector("#question [role=status]").textContent'
STATE_LABELS = ['Не запущен', 'Активен', 'Ожидание', 'Остановлен', 'Время вышло']


def worksheet(seed, *args, whole=False):
    """zolt-sim's worksheet of the seed, on the sample the page starts with."""
    with tempfile.TemporaryDirectory(prefix='zolt-worksheet-') as d:
        path = os.path.join(d, 'w.json')
        sim_run(*(['--seed', str(seed)] if seed is not None else []), '--until', '121', *args, '--worksheet', path, '--',
                'a', os.path.join(TOP, 'samples', 'threads.txt'))
        with open(path, encoding='utf-8') as f:
            sheet = json.load(f)
            return sheet if whole else sheet['questions']


def set_worksheet(text, *args):
    """zolt-sim's worksheet of a teacher's set: (status, questions or its one line of error)."""
    with tempfile.TemporaryDirectory(prefix='zolt-set-') as d:
        src, out = os.path.join(d, 'set.json'), os.path.join(d, 'w.json')
        with open(src, 'w', encoding='utf-8') as f:
            f.write(text)
        r = subprocess.run([page_test.SIM, '--questions', src, '--worksheet', out, '--until', '121', *args, '--',
                            'a', os.path.join(TOP, 'samples', 'threads.txt')], capture_output=True, timeout=60)
        if r.returncode == 2:
            return 2, r.stderr.decode()
        with open(out, encoding='utf-8') as f:
            return r.returncode, json.load(f)


# The page's module, kept where a test can reach it (as bounds_test.py does).
KEEP_MODULE = """
Object.defineProperty(window, 'createZolt', { configurable: true, set(make) {
  Object.defineProperty(window, 'createZolt', { configurable: true, writable: true,
    value: async (settings) => (window.zoltModule = await make(settings)) });
} });
"""
# The module's zolt_question_set on a text.
QUESTION_SET = """
const m = window.zoltModule, bytes = new TextEncoder().encode(arguments[0] + '\0'), p = m._malloc(bytes.length);
m.HEAPU8.set(bytes, p);
const out = m.UTF8ToString(m._zolt_question_set(p));
m._free(p);
return out;
"""


def asked(q):
    """The question as the page asks it: the worksheet's fields without the answer."""
    return {k: v for k, v in q.items() if k != 'answer'}


def right_text(q):
    """The answer to type or choose: a number's digits, a state's label."""
    return str(q['answer'])


def wrong_text(q):
    if q['kind'] == 'state':
        return next(s for s in STATE_LABELS if s != q['answer'])
    return str(q['answer'] + 1)


class Questions(PageTest):
    def open_questions(self, seed, speed, lang='en'):
        self.b.open('?autostart=1&mode=questions&lang=%s&speed=%d&seed=%d' % (lang, speed, seed))

    def next_question(self):
        self.b.wait_for('zolt.pendingQuestion() !== null', timeout=60)
        return self.b.js('return zolt.pendingQuestion()')

    def test_the_questions_are_the_worksheets_of_the_seed(self):
        seen = {}
        # The largest seed does not fit a double: it must come through whole.
        for seed in (4, 18446744073709551615):
            with self.subTest(seed=seed):
                self.b.open('?autostart=1&seed=%d' % seed)
                got = self.b.js('return zolt.questions()')
                self.assertEqual(got, [asked(q) for q in worksheet(seed)])
                seen[seed] = got
        self.assertNotEqual(seen[4], seen[18446744073709551615])

    def test_a_students_questions_are_on_the_students_seed_whatever_the_link_s_seed(self):
        for name in ('Ann', 'Ёжик 2'):
            with self.subTest(name=name):
                sheet = worksheet(None, '--student', name, whole=True)
                self.b.open('?autostart=1&mode=questions&seed=4&student=' + urllib.parse.quote(name))
                self.assertEqual(self.b.js('return zolt.seed()'), str(sheet['seed']))
                self.assertEqual(self.b.js('return zolt.questions()'), [asked(q) for q in sheet['questions']])
                self.assertIn('student=', self.b.js('return zolt.replayLink()'))

    def test_the_worksheets_answers_grade_right_and_a_wrong_one_shows_the_right_answer(self):
        # (seed, the question answered wrong): a state's label, then a number.
        for seed, bad in [(4, 2), (9, 2)]:
            with self.subTest(seed=seed):
                ws = worksheet(seed)
                self.assertNotEqual(ws[bad]['kind'], 'turns')  # graded at its moment, before the next is asked
                self.open_questions(seed, 1024)
                shown = []
                for i, q in enumerate(ws):
                    self.assertEqual(self.next_question(), asked(q))
                    shown.append(self.b.js(RESULT))
                    given = wrong_text(q) if i == bad else right_text(q)
                    self.assertTrue(self.b.js('return zolt.answer(arguments[0])', given))
                self.b.wait_for('zolt.grades().length === %d' % len(ws), timeout=60)
                want = [{'t': q['t'], 'kind': q['kind'], 'answer': right_text(q), 'right': i != bad,
                         'given': wrong_text(q) if i == bad else right_text(q)} for i, q in enumerate(ws)]
                self.assertEqual(self.b.js('return zolt.grades()'), want)
                self.assertEqual(shown[bad + 1], 'Wrong: at t = %d s it was %s, not %s.'
                                 % (ws[bad]['t'], ws[bad]['answer'], wrong_text(ws[bad])))
                self.assertIn('Score: %d of %d' % (len(ws) - 1, len(ws)),
                              self.b.js('return document.getElementById("question").textContent'))

    def test_a_number_field_refuses_what_is_not_a_whole_number(self):
        self.open_questions(4, 64)
        self.assertNotEqual(self.next_question()['kind'], 'state')
        for text in ['', 'two', '-1', '1.5']:
            with self.subTest(text=text):
                self.assertFalse(self.b.js('return zolt.answer(arguments[0])', text))
                self.assertIsNotNone(self.b.js('return zolt.pendingQuestion()'))
        self.assertEqual(self.b.js(RESULT), 'The answer is a whole number.')

    def test_the_run_stands_while_a_question_waits(self):
        # The question comes at its "asked", before its moment.
        first = worksheet(4)[0]
        self.assertLess(first['asked'], first['t'])
        self.open_questions(4, 64)
        self.next_question()
        before = self.b.js('return [zolt.time(), zolt.tones().length, zolt.state()]')
        self.assertEqual(before[0], first['asked'])
        self.assertEqual(before[2], 'paused')
        self.assertTrue(self.b.js('return document.getElementById("pause").disabled'))
        self.assertTrue(self.b.js('return document.getElementById("step").disabled'))
        self.b.js('zolt.resume(); zolt.step();')
        time.sleep(0.3)  # real time: the run must not go on
        self.assertEqual(self.b.js('return [zolt.time(), zolt.tones().length, zolt.state()]'), before)
        self.assertTrue(self.b.js('return zolt.answer("1")'))
        self.assertEqual(self.b.js('return zolt.state()'), 'running')
        self.b.wait_for('zolt.time() > %s' % (first['asked'] + 0.5))

    def test_a_seek_stops_at_the_question_to_answer_and_one_never_asked_is_not_counted(self):
        ws = worksheet(15)  # a number first: graded at its moment
        # Seeks beyond the first question's moment and beyond the second's asking,
        # and a moment between the second's and the third's asking.
        beyond, later = ws[0]['t'] + 2, ws[1]['t'] + 3
        self.assertLess(beyond, ws[1]['asked'])
        self.assertLess(later, ws[2]['asked'])
        stopped = {'en': 'The run stops at t = %s s, where this question is asked: answer it to go further.',
                   'ru': 'Прогон остановлен в момент t = %s с, где задан этот вопрос: ответьте, чтобы идти дальше.'}
        for lang in ('en', 'ru'):
            with self.subTest(lang=lang):
                self.open_questions(15, 64, lang)
                self.assertEqual(self.next_question()['t'], ws[0]['t'])
                # The slider and zolt.seek alike: the run stands at the asking moment, the question waits.
                slider = self.b.driver.find_element(By.ID, 'slider')
                self.b.js('arguments[0].value = arguments[1]; arguments[0].dispatchEvent(new Event("change"))',
                          slider, str(beyond))
                self.assertEqual(self.b.js('return [zolt.time(), zolt.pendingQuestion(), zolt.grades()]'),
                                 [ws[0]['asked'], asked(ws[0]), []])
                self.assertEqual(self.b.js(RESULT), stopped[lang] % ws[0]['asked'])
                self.assertTrue(self.b.js('return zolt.answer(arguments[0])', right_text(ws[0])))
                self.b.js('zolt.seek(%d)' % later)
                self.assertEqual(self.next_question()['t'], ws[1]['t'])
                self.assertEqual(self.b.js('return zolt.time()'), ws[1]['asked'])
                self.assertEqual([g['right'] for g in self.b.js('return zolt.grades()')], [True])
        # The mode switched on later: the questions before are not asked, nor counted.
        self.paused_at('seed=15&speed=64', later)
        self.b.driver.find_element(By.ID, 'questions').click()
        self.assertIsNone(self.b.js('return zolt.pendingQuestion()'))
        self.b.js('zolt.resume()')
        self.assertEqual(self.next_question()['t'], ws[2]['t'])
        self.assertEqual(self.b.js('return [zolt.time(), zolt.grades()]'), [ws[2]['asked'], []])

    def test_typing_in_the_answer_field_does_not_reach_the_program_and_the_pointer_answers_too(self):
        ws = worksheet(9)  # a number, then a state
        self.open_questions(9, 64)
        self.next_question()
        # The question takes the keys from the screen: digits the program acts on.
        self.assertEqual(self.b.js('return document.activeElement.id'), 'question-number')
        self.b.key('Digit1', '1', 49)
        self.b.key('Digit2', '2', 50)
        self.assertEqual(self.b.js('return document.getElementById("question-number").value'), '12')
        self.b.driver.find_element(By.ID, 'question-number').send_keys(Keys.ENTER)
        self.assertIsNone(self.b.js('return zolt.pendingQuestion()'))
        self.assertEqual(self.b.js('return document.activeElement.id'), 'screen')
        # The second is a state: a choice of the screen's labels, by pointer.
        self.assertEqual(self.next_question()['kind'], 'state')
        Select(self.b.driver.find_element(By.ID, 'question-state')).select_by_visible_text(ws[1]['answer'])
        self.b.driver.find_element(By.CSS_SELECTOR, '#question button[type=submit]').click()
        self.next_question()
        self.assertEqual([(g['given'], g['right']) for g in self.b.js('return zolt.grades()')],
                         [('12', ws[0]['answer'] == 12), (ws[1]['answer'], True)])
        self.assertNotIn('scan=', self.b.js('return zolt.replayLink()'))
        self.assertIn('mode=questions', self.b.js('return zolt.replayLink()'))

    def test_a_teachers_set_is_asked_and_graded_as_zolt_sim_grades_it(self):
        teacher = json.dumps({'id': 'week-3', 'seed': 4, 'questions': [
            {'t': 10, 'kind': 'state', 'worker': 3}, {'t': 30, 'kind': 'buffer', 'buffer': 1},
            {'t': 33, 'kind': 'quantum', 'worker': 0, 'text_en': 'The quantum of producer 1?'}]})
        status, sheet = set_worksheet(teacher)
        self.assertEqual(status, 3)
        self.b.driver.execute_cdp_cmd('Page.addScriptToEvaluateOnNewDocument', {'source': KEEP_MODULE})
        self.open_questions(4, 1024)
        self.b.wait_for('window.zoltModule !== undefined')
        # A faulty set is refused with zolt-sim's own words, the set before kept.
        faulty = '{"questions": [{"t": 9, "kind": "size", "buffer": 1}]}'
        status, line = set_worksheet(faulty)
        self.assertEqual(status, 2)
        fault = json.loads(self.b.js(QUESTION_SET, faulty))['fault']
        self.assertTrue(line.rstrip('\n').endswith("set.json': " + fault), (line, fault))
        got = json.loads(self.b.js(QUESTION_SET, teacher))
        self.assertEqual(got, {'id': 'week-3', 'seed': 4, 'questions': [asked(q) for q in sheet['questions']]})
        # The next run asks the set; answered as zolt-sim answers, every answer is right.
        self.b.driver.find_element(By.ID, 'restart').click()
        for q in sheet['questions']:
            self.assertEqual(self.next_question(), asked(q))
            self.assertTrue(self.b.js('return zolt.answer(arguments[0])', right_text(q)))
        self.b.wait_for('zolt.grades().length === 3', timeout=60)
        self.assertEqual([g['right'] for g in self.b.js('return zolt.grades()')], [True] * 3)
        self.assertEqual(self.b.js('return zolt.questions()'), [asked(q) for q in sheet['questions']])
        self.assertEqual(self.b.js(QUESTION_SET, ''), '')

    def pick_set(self, text, query='?speed=1024'):
        with tempfile.TemporaryDirectory(prefix='zolt-set-') as d:
            path = os.path.join(d, 'set.json')
            with open(path, 'w', encoding='utf-8') as f:
                f.write(text)
            self.b.open(query)
            self.b.driver.find_element(By.ID, 'teacher-file').send_keys(path)
            self.b.wait_for('document.getElementById("message").textContent !== ""')
        return self.b.js('return document.getElementById("message").textContent')

    def answer_all(self, questions):
        for q in questions:
            self.assertEqual(self.next_question(), asked(q))
            self.assertTrue(self.b.js('return zolt.answer(arguments[0])', right_text(q)))
        self.b.wait_for('zolt.grades().length === %d' % len(questions), timeout=60)
        self.assertEqual([g['right'] for g in self.b.js('return zolt.grades()')], [True] * len(questions))

    def test_a_teachers_set_from_a_file_or_a_link_on_its_seed_the_pages_or_the_students(self):
        questions = [{'t': 10, 'kind': 'state', 'worker': 3}, {'t': 30, 'kind': 'buffer', 'buffer': 1}]
        # (the set's seed, zolt-sim's arguments for the same run, the seed typed, a student's name)
        for seed, args, typed, name in [(4, [], '', None), ('any', ['--seed', '9'], '9', None),
                                        ('per-student', ['--student', 'Ann'], '', 'Ann')]:
            with self.subTest(seed=seed):
                text = json.dumps({'id': 'week-3', 'seed': seed, 'questions': questions})
                status, sheet = set_worksheet(text, *args)
                self.assertEqual(status, 3)
                self.assertEqual(self.pick_set(text),
                                 'Question set “week-3”: 2 questions, asked in question mode from the start on.')
                self.assertTrue(self.b.js('return document.getElementById("questions").checked'))
                self.b.js('localStorage.clear(); document.getElementById("seed").value = arguments[0]', typed or '5')
                self.b.driver.find_element(By.ID, 'start').click()
                if name:
                    self.assertEqual(self.b.js('return zolt.state()'), 'setup')
                    self.b.driver.find_element(By.ID, 'student').send_keys(name)
                    self.b.driver.find_element(By.ID, 'student-ok').click()
                self.b.wait_for('zolt.state() !== "setup"')
                self.assertEqual(self.b.js('return zolt.seed()'), str(sheet['seed']))
                self.answer_all(sheet['questions'])
                # The replay link carries the set: a page that never saw it asks it alike.
                link = self.b.js('return zolt.replayLink()')
                self.assertIn('#question-file=', link)
                self.b.driver.get(link.replace('#', '&speed=1024#'))
                self.b.wait_for('window.zolt && zolt.ready')
                self.assertEqual(self.b.js('return zolt.seed()'), str(sheet['seed']))
                self.answer_all(sheet['questions'])

    def test_a_faulty_teachers_set_is_refused_in_zolt_sims_words_from_a_file_or_a_link(self):
        faulty = '{"questions": [{"t": 9, "kind": "size", "buffer": 1}]}'
        status, line = set_worksheet(faulty)
        self.assertEqual(status, 2)
        shown = self.pick_set(faulty)
        self.assertTrue(line.rstrip('\n').endswith("set.json': " + shown), (line, shown))
        packed = base64.urlsafe_b64encode(zlib.compress(faulty.encode(), wbits=-15)).decode().rstrip('=')
        self.b.open('?autostart=1&mode=questions#question-file=' + packed)
        self.assertEqual(self.b.js('return document.getElementById("message").textContent'),
                         'The run cannot start:\nquestion-file: ' + shown)

    def test_axe_finds_nothing_wrong_and_the_words_are_marked_in_both_languages(self):
        for lang in ('en', 'ru'):
            with self.subTest(lang=lang):
                self.open_questions(4, 1024, lang)
                # The first question; the second (a choice of states) with the first's grade; the
                # third with the second's, a wrong state: both labels Russian on either page.
                for _ in range(3):
                    q = self.next_question()
                    self.assertIn(q['text_' + lang], self.b.js('return document.getElementById("question").innerText'))
                    self.assertEqual(axe_violations(self.b), [])
                    page_test.Words.assert_marked_right(self, lang)
                    self.b.js('zolt.answer(arguments[0])', '0' if q['kind'] != 'state' else STATE_LABELS[0])


    def grade(self, text):
        """zolt-sim --grade of one answer file: its CSV row (file, student, task, result, score, max, reason)."""
        with tempfile.TemporaryDirectory(prefix='zolt-grade-') as d:
            path = os.path.join(d, 'answers.json')
            with open(path, 'w', encoding='utf-8') as f:
                f.write(text)
            r = subprocess.run([page_test.SIM, '--grade', path, '--', 'a', os.path.join(TOP, 'samples', 'threads.txt')],
                               capture_output=True, timeout=60)
            self.assertEqual(r.returncode, 0, r.stderr)
            lines = r.stdout.decode().split('\r\n')
            self.assertEqual(lines[0], 'file,student,task,result,score,max,reason')
            return next(csv.reader([lines[1]]))

    def save(self):
        """Presses "Save answers"; the download's name and text, caught on their way out."""
        self.b.js('window.saved = [null, null]; const made = URL.createObjectURL;'
                  'URL.createObjectURL = (b) => { b.text().then((t) => { window.saved[1] = t; }); return made(b); };'
                  'HTMLAnchorElement.prototype.click = function () { window.saved[0] = this.download; };')
        self.b.driver.find_element(By.ID, 'question-save').click()
        self.b.wait_for('window.saved[0] !== null && window.saved[1] !== null')
        return self.b.js('return window.saved')

    def test_the_saved_answers_grade_in_zolt_sim_as_the_page_grades_them(self):
        # A key pressed during the run changes the answers after it, not the
        # questions, which were picked before it; a variant's answers are
        # graded under the variant the file names.
        for student, key, variant in [('Ann', None, None), ('Bea', 'J', None), ('Cy', None, 200)]:
            with self.subTest(student=student, key=key, variant=variant):
                ws = worksheet(None, '--student', student, *(['--pause', str(variant)] if variant else []))
                self.b.open('?autostart=1&mode=questions&lang=en&speed=1024&student=' + student +
                            ('&pause=%d' % variant if variant else ''))
                self.assertFalse(self.shown('#question-save'))
                for i, q in enumerate(ws):
                    self.assertEqual(self.next_question(), asked(q))
                    self.assertTrue(self.b.js('return zolt.answer(arguments[0])',
                                              wrong_text(q) if i % 3 == 1 else right_text(q)))
                    if key and i == 1:
                        self.b.driver.find_element(By.CSS_SELECTOR, '#keys [data-key="%s"]' % key).click()
                self.b.wait_for('zolt.grades().length === %d' % len(ws), timeout=60)
                right = sum(g['right'] for g in self.b.js('return zolt.grades()'))
                name, text = self.save()
                self.assertEqual(name, 'zolt-questions-%s.json' % student)
                self.assertEqual(text, self.b.js('return zolt.answers()'))
                saved = json.loads(text)
                self.assertEqual(saved['questions'], 'questions')
                self.assertEqual(saved.get('picked'), 0 if key else None)
                self.assertEqual(len(saved.get('keys', [])), 1 if key else 0)
                self.assertEqual(saved.get('variant'), {'pause': variant} if variant else None)
                self.assertEqual(self.grade(text)[1:6], [student, 'questions', 'pass' if right == len(ws) else 'fail',
                                                         str(right), str(len(ws))])

    def test_a_seek_after_a_key_typed_keeps_the_runs_questions(self):
        # A seek starts the run anew with the keys typed so far in its script;
        # the questions are still those the run was started with, which the
        # page asks and grades.
        ws = worksheet(None, '--student', 'Bea')
        self.b.open('?autostart=1&mode=questions&lang=en&speed=1024&student=Bea')
        self.assertEqual(self.next_question(), asked(ws[0]))
        self.assertTrue(self.b.js('return zolt.answer(arguments[0])', right_text(ws[0])))
        self.assertEqual(self.next_question(), asked(ws[1]))
        # A quantum lowered: the questions about quanta become ones to pick.
        self.b.driver.find_element(By.CSS_SELECTOR, '#keys [data-key="1"]').click()
        self.assertTrue(self.b.js('return zolt.answer(arguments[0])', right_text(ws[1])))
        self.b.wait_for('zolt.grades().length === 2 && JSON.parse(zolt.answers()).keys !== undefined', timeout=60)
        # The key's own run picks other questions: the seek's start must not.
        key = json.loads(self.b.js('return zolt.answers()'))['keys']
        self.assertNotEqual([asked(q) for q in worksheet(None, '--student', 'Bea', '--key', key[0])],
                            [asked(q) for q in ws])
        self.b.js('zolt.seek(zolt.time())')
        self.assertEqual(self.b.js('return zolt.questions()'), [asked(q) for q in ws])
        self.assertEqual(self.next_question(), asked(ws[2]))

    def shown(self, selector):
        return self.b.js('const e = document.querySelector(arguments[0]);'
                         'return e.getClientRects().length > 0 && getComputedStyle(e).visibility === "visible"', selector)


def main():
    page_test.main(axe=True)


if __name__ == '__main__':
    main()
