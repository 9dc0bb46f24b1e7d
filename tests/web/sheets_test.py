#!/usr/bin/python3
"""zolt-sim's worksheet in the formats its file's name asks for, each read back
by what reads it: Moodle XML by an XML parser, held to what Moodle's question
bank imports; GIFT by gift-pegjs, a GIFT parser from npm; the sheet to print
printed by headless Debian chromium and read back with poppler's pdfinfo and
pdftotext. The JSON worksheet of the same run is the oracle, in English and
in Russian.

Usage: sheets_test.py --sim ZOLT_SIM --npm FOLDER --node NODE [unittest arguments]
"""
import argparse
import html
import html.parser
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile
import unittest
import xml.etree.ElementTree as ET

import npm_packages
from page_test import CHROMIUM, TOP, chromium_flags

SIM = NPM = NODE = None
SAMPLE = os.path.join(TOP, 'samples', 'threads.txt')
STATE_LABELS = ['Не запущен', 'Активен', 'Ожидание', 'Остановлен', 'Время вышло']
LANGS = ['en', 'ru']
# Every character GIFT gives a meaning, the backslash, and what HTML and
# XML would take as markup, in a teacher's own words.
SPECIAL_EN = 'Quantum ~ = # { } : \\ of <b>consumer 1</b> & "Q" at 30 s?'
SPECIAL_RU = 'Квант ~ = # { } : \\ потока <i>«Потребитель 1»</i> & «Q» в 30 с?'
TEACHERS_SET = {'id': 'week-3', 'seed': 3, 'questions': [
    {'t': 30, 'kind': 'quantum', 'worker': 1, 'text_en': SPECIAL_EN, 'text_ru': SPECIAL_RU},
    {'t': 50, 'kind': 'state', 'worker': 3},
    {'t': 70, 'kind': 'turns', 'worker': 0},
    {'t': 90, 'kind': 'buffer', 'buffer': 2},
]}
STUDENT = 'Аня <&> "К"'


def sim(*args):
    return subprocess.run([SIM, *args], capture_output=True, text=True, encoding='utf-8', timeout=120)


def plain(text):
    """Collapsed whitespace: a text as it reads, however lines wrapped it."""
    return ' '.join(text.split())


class Sheets(unittest.TestCase):
    """The same runs written as JSON and in each format and language."""

    @classmethod
    def setUpClass(cls):
        cls.dir = tempfile.mkdtemp(prefix='zolt-sheets-')
        set_path = os.path.join(cls.dir, 'set.json')
        with open(set_path, 'w', encoding='utf-8') as f:
            json.dump(TEACHERS_SET, f, ensure_ascii=False)
        cases = {'seed': ['--seed', '7'], 'student': ['--student', STUDENT], 'set': ['--questions', set_path]}
        cls.sheets = {}  # case: (the JSON worksheet, {(format, lang): path})
        for case, args in cases.items():
            files = {}
            for ending, lang in [('json', None)] + [(e, l) for e in ('xml', 'gift', 'html') for l in LANGS]:
                path = os.path.join(cls.dir, '%s-%s.%s' % (case, lang, ending))
                r = sim(*args, *(['--lang', lang] if lang else []), '--until', '121', '--worksheet', path, '--',
                        'a', SAMPLE)
                assert r.returncode == 3, r.stderr
                files[ending, lang] = path
            with open(files['json', None], encoding='utf-8') as f:
                cls.sheets[case] = (json.load(f), files)

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.dir, ignore_errors=True)

    def for_each(self, ending, check):
        """check(JSON questions, language, file) for every case and language, each a subtest."""
        for case, (sheet, files) in self.sheets.items():
            for lang in LANGS:
                with self.subTest(case=case, lang=lang):
                    check(sheet['questions'], lang, files[ending, lang])

    def test_cases_ask_every_kind(self):
        kinds = {q['kind'] for sheet, _ in self.sheets.values() for q in sheet['questions']}
        self.assertEqual(kinds, {'buffer', 'state', 'turns', 'quantum'})

    def test_moodle_xml_is_a_quiz_moodle_imports_with_the_worksheets_answers(self):
        def check(questions, lang, path):
            root = ET.parse(path).getroot()
            self.assertEqual(root.tag, 'quiz')
            found = root.findall('question')
            self.assertEqual(len(found), len(questions))
            names = set()
            for q, want in zip(found, questions):
                number = want['kind'] != 'state'
                self.assertEqual(q.get('type'), 'numerical' if number else 'multichoice')
                name = q.findtext('name/text')
                self.assertIn('t = %d ' % want['t'], name)
                names.add(name)
                text = q.find('questiontext')
                self.assertEqual(text.get('format'), 'html')
                self.assertEqual(html.unescape(text.findtext('text')), want['text_' + lang])
                self.assertIn('t = %d %s: %s' % (want['t'], 's' if lang == 'en' else 'с', want['answer']),
                              html.unescape(q.findtext('generalfeedback/text')))
                answers = q.findall('answer')
                self.assertEqual(sorted(a.get('fraction') for a in answers), ['0'] * (len(answers) - 1) + ['100'])
                right = [a for a in answers if a.get('fraction') == '100']
                if number:
                    self.assertEqual(len(answers), 1)
                    self.assertEqual(right[0].findtext('text'), str(want['answer']))
                    self.assertEqual(right[0].findtext('tolerance'), '0')
                else:
                    self.assertEqual(q.findtext('single'), 'true')
                    choices = [html.unescape(a.findtext('text')) for a in answers]
                    self.assertEqual(choices[:len(STATE_LABELS)], STATE_LABELS)
                    self.assertEqual(html.unescape(right[0].findtext('text')), want['answer'])
            self.assertEqual(len(names), len(questions))

        self.for_each('xml', check)

    def test_gift_read_by_a_gift_parser_gives_the_worksheets_answers(self):
        parser = npm_packages.package_file(NPM, os.path.join('gift-pegjs', 'pegjs-gift.js'))
        files = [files['gift', lang] for _, files in self.sheets.values() for lang in LANGS]
        script = ('const p = require(process.argv[1]), fs = require("fs");'
                  'console.log(JSON.stringify(process.argv.slice(2).map((f) => p.parse(fs.readFileSync(f, "utf8")))));')
        r = subprocess.run([NODE, '-e', script, os.path.abspath(parser), *files], capture_output=True, text=True, encoding='utf-8',
                           timeout=60)
        self.assertEqual(r.returncode, 0, r.stderr)
        parsed = dict(zip(files, json.loads(r.stdout)))

        def check(questions, lang, path):
            found = parsed[path]
            self.assertEqual(len(found), len(questions))
            for q, want in zip(found, questions):
                self.assertIn('t = %d ' % want['t'], q['title'])
                self.assertEqual(q['stem']['format'], 'html')
                self.assertEqual(html.unescape(q['stem']['text']), want['text_' + lang])
                self.assertIn('t = %d %s: %s' % (want['t'], 's' if lang == 'en' else 'с', want['answer']),
                              html.unescape(q['globalFeedback']['text']))
                right = [c for c in q['choices'] if c['isCorrect']]
                self.assertEqual(len(right), 1)
                if want['kind'] != 'state':
                    self.assertEqual(q['type'], 'Numerical')
                    self.assertEqual(len(q['choices']), 1)
                    self.assertEqual((right[0]['text']['number'], right[0]['text']['range']), (want['answer'], 0))
                else:
                    self.assertEqual(q['type'], 'MC')
                    choices = [html.unescape(c['text']['text']) for c in q['choices']]
                    self.assertEqual(choices[:len(STATE_LABELS)], STATE_LABELS)
                    self.assertEqual(html.unescape(right[0]['text']['text']), want['answer'])

        self.for_each('gift', check)

    def test_the_sheet_is_self_contained_and_shows_its_texts_as_text(self):
        class Tags(html.parser.HTMLParser):
            def __init__(self):
                super().__init__()
                self.tags, self.outside = set(), []

            def handle_starttag(self, tag, attrs):
                self.tags.add(tag)
                self.outside += [(tag, a) for a, v in attrs if a in ('src', 'href', 'srcset', 'action', 'data')]

        def check(questions, lang, path):
            with open(path, encoding='utf-8') as f:
                text = f.read()
            tags = Tags()
            tags.feed(text)
            self.assertEqual(tags.outside, [])
            # No script, picture, frame or link; the teacher's <b> and <i> are text.
            self.assertLessEqual(tags.tags, {'html', 'head', 'meta', 'title', 'style', 'body', 'main', 'h1', 'h2', 'p',
                                             'span', 'ol', 'ul', 'li', 'strong', 'section'})
            self.assertNotRegex(text, r'url\(|@import')

        self.for_each('html', check)

    def test_the_sheet_prints_on_a4_with_the_key_on_a_page_after_the_questions(self):
        def check(questions, lang, path):
            pdf = path + '.pdf'
            profile = tempfile.mkdtemp(prefix='zolt-print-', dir=self.dir)
            r = subprocess.run([CHROMIUM, *chromium_flags(profile), '--no-pdf-header-footer', '--print-to-pdf=' + pdf,
                                'file://' + path], capture_output=True, timeout=120)
            self.assertTrue(os.path.exists(pdf), r.stderr.decode(errors='replace')[-2000:])
            info = subprocess.run(['pdfinfo', '-f', '1', '-l', '99', pdf], capture_output=True, text=True,
                                  check=True).stdout
            count = int(re.search(r'^Pages:\s+(\d+)', info, re.M).group(1))
            sizes = re.findall(r'^Page\s+\d+ size:\s+([\d.]+) x ([\d.]+) pts', info, re.M)
            self.assertEqual(len(sizes), count)
            for w, h in sizes:  # 210 x 297 mm
                self.assertAlmostEqual(float(w), 595.28, delta=1)
                self.assertAlmostEqual(float(h), 841.89, delta=1)
            pages = [plain(subprocess.run(['pdftotext', '-enc', 'UTF-8', '-f', str(n), '-l', str(n), pdf, '-'],
                                          capture_output=True, text=True, encoding='utf-8', check=True).stdout)
                     for n in range(1, count + 1)]
            heading = 'Answer key' if lang == 'en' else 'Ответы'
            key = next((n for n, p in enumerate(pages) if p.startswith(heading)), None)
            self.assertIsNotNone(key, 'no page begins with the key: %r' % pages)
            last_question = 0
            for q in questions:
                on = [n for n, p in enumerate(pages) if plain(q['text_' + lang]) in p]
                self.assertEqual(len(on), 1, q['text_' + lang])
                last_question = max(last_question, on[0])
                if q['kind'] == 'state':
                    for label in STATE_LABELS:
                        self.assertIn(label, pages[on[0]])
                unit = 's' if lang == 'en' else 'с'
                self.assertIn('t = %d %s: %s' % (q['t'], unit, q['answer']), ' '.join(pages[key:]))
            self.assertGreater(key, last_question)

        self.for_each('html', check)


def main():
    global SIM, NPM, NODE
    ap = argparse.ArgumentParser()
    ap.add_argument('--sim', required=True)
    ap.add_argument('--npm', required=True)
    ap.add_argument('--node', required=True)
    args, rest = ap.parse_known_args()
    SIM, NPM, NODE = args.sim, args.npm, args.node
    unittest.main(argv=[sys.argv[0]] + rest, verbosity=2)


if __name__ == '__main__':
    main()
