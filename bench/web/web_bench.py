#!/usr/bin/python3
"""Figures of the browser site in headless chromium; it tests nothing.

Usage: web_bench.py [--cpu] SITE [SECONDS]   (SECONDS of the CPU measure, default 30;
       --cpu: only the two CPU figures at x1, single and with a compare)

- page weight: every file of the site, each gzip-compressed, summed;
- transferred: the bytes serve.py sends (headers included, compressed as the
  browser asks) on a first visit with a fresh profile until the service
  worker, with its copy of the site, controls the page: the files (200) and
  the worker's revalidations of them (304), together against the goal of
  100000 bytes; and on a visit after that;
- first picture: from the click on Start to the first frame that shows the
  program's screen (polled every animation frame), and the layouts the
  page's scripts force before it (from a chromium trace; goal: none);
- CPU at x1: the page's main-thread busy time (CDP TaskDuration) and every
  chromium process's CPU time from /proc, each as a share of one core; and
  the same with a compare (zolt.fork({}) at 1 s: run B beside it), with the
  ratio of the two main-thread figures (goal: at most 2);
- seek to one virtual hour: zolt.seek(3600) timed in the page, median of 7;
- seeks in a day: the first zolt.seek(86400) (from the start-up, taking the
  checkpoints on its way; goal: at most 400 ms), then 41 seeks to random
  moments of that day (a fixed sequence), median and max (goals: at most 3 and
  10 ms), and the bytes the checkpoints hold; then the same 41 to the moments
  of the checkpoints they start from (the floor: the memory put back, nothing
  run);
- a still day: every worker stopped at 1 s (some 13 M draws a virtual day),
  zolt.seek(86400) timed, and the module's memory and the checkpoints' after it.
"""
import gzip
import json
import os
import random
import statistics
import sys
import time
import urllib.request

try:
    import trio
    from trio_websocket import open_websocket_url
except ImportError:  # no trace then
    trio = None

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, '..', '..', 'tests', 'web'))
from page_test import Browser  # noqa: E402
from bounds_test import KEEP_MODULE  # noqa: E402
import serve  # noqa: E402  (the one page_test serves with)


class CountingHandler(serve.Handler):
    """serve.py's handler, counting what it writes to the sockets: files sent whole (200) and revalidated (304)."""
    sent = {200: 0, 304: 0}

    def send_response(self, code, message=None):
        self.counted_as = code
        super().send_response(code, message)

    def setup(self):
        super().setup()
        real, handler = self.wfile, self

        class Counted:
            def write(self, data):
                code = getattr(handler, 'counted_as', 200)
                CountingHandler.sent[code] = CountingHandler.sent.get(code, 0) + len(data)
                return real.write(data)

            def __getattr__(self, name):
                return getattr(real, name)
        self.wfile = Counted()


serve.Handler = CountingHandler


def page_weight(site):
    total = raw = 0
    for folder, _, files in os.walk(site):
        for name in files:
            with open(os.path.join(folder, name), 'rb') as f:
                data = f.read()
            raw += len(data)
            total += len(gzip.compress(data, 9))
    return raw, total


def descendants(pid):
    children = {}
    for entry in os.listdir('/proc'):
        if entry.isdigit():
            try:
                with open('/proc/%s/stat' % entry) as f:
                    fields = f.read().rsplit(')', 1)[1].split()
                children.setdefault(int(fields[1]), []).append(int(entry))
            except OSError:
                pass
    found, todo = [], [pid]
    while todo:
        p = todo.pop()
        found.append(p)
        todo += children.get(p, [])
    return found


def cpu_seconds(pids):
    total = 0
    for p in pids:
        try:
            with open('/proc/%d/stat' % p) as f:
                fields = f.read().rsplit(')', 1)[1].split()
            total += int(fields[11]) + int(fields[12])
        except OSError:
            pass
    return total / os.sysconf('SC_CLK_TCK')


def transferred(b):
    """Bytes sent on a first visit until the worker keeps the site: whole files, revalidations; then on a next visit."""
    CountingHandler.sent = {200: 0, 304: 0}
    b.open('')
    b.wait_for('navigator.serviceWorker.controller')
    first = dict(CountingHandler.sent)
    CountingHandler.sent = {200: 0, 304: 0}
    b.open('')
    b.wait_for('navigator.serviceWorker.controller')
    return first[200], first[304], sum(CountingHandler.sent.values())


def traced(b, action, seconds=1.0):
    """The chromium trace events (devtools.timeline) while `action` runs and `seconds` after; None without trio."""
    if trio is None:
        return None
    address = b.driver.capabilities['goog:chromeOptions']['debuggerAddress']
    pages = json.load(urllib.request.urlopen('http://%s/json' % address))
    url = [p for p in pages if p['type'] == 'page'][0]['webSocketDebuggerUrl']

    async def run():
        events = []
        async with open_websocket_url(url, max_message_size=2**28) as conn:
            await conn.send_message(json.dumps({'id': 1, 'method': 'Tracing.start', 'params': {
                'transferMode': 'ReportEvents', 'traceConfig': {'includedCategories': [
                    'devtools.timeline', 'disabled-by-default-devtools.timeline.stack', 'blink.user_timing']}}}))
            await trio.sleep(0.2)
            action()
            await trio.sleep(seconds)
            await conn.send_message(json.dumps({'id': 2, 'method': 'Tracing.end'}))
            while True:
                m = json.loads(await conn.get_message())
                if m.get('method') == 'Tracing.dataCollected':
                    events += m['params']['value']
                elif m.get('method') == 'Tracing.tracingComplete':
                    return events
    return trio.run(run)


def forced_layouts(events):
    """Layouts a script asked for (they carry its stack) before the mark 'picture'."""
    picture = min((e['ts'] for e in events if e.get('name') == 'picture'), default=float('inf'))
    return sum(1 for e in events if e.get('name') == 'Layout' and e.get('ts', 0) < picture
               and (e.get('args', {}).get('beginData') or {}).get('stackTrace'))


def first_picture(b):
    b.open('')
    b.js('''window.benchStart = 0; window.benchPicture = 0;
        document.getElementById('start').addEventListener('click', () => {
          benchStart = performance.now();
          const ctx = document.getElementById('screen').getContext('2d');
          const poll = () => {
            // Column 1 of row 2 is the first panel's frame once the screen is built.
            const p = ctx.getImageData(0, 24, 1, 1).data;
            if (p[0] || p[1] || p[2]) {
              benchPicture = performance.now();
              performance.mark('picture');
            } else requestAnimationFrame(poll);
          };
          requestAnimationFrame(poll);
        }, { capture: true });''')
    events = traced(b, lambda: b.js('document.getElementById("start").click()'))
    b.wait_for('window.benchPicture > 0')
    return b.js('return benchPicture - benchStart'), None if events is None else forced_layouts(events)


def cpu_at_x1(b, seconds, fork=None):
    b.open('?autostart=1&seed=1')
    b.wait_for('zolt.time() > 1')
    if fork is not None:
        b.js('return zolt.fork(arguments[0])', fork)
        b.wait_for('zolt.compare() !== null')
    b.driver.execute_cdp_cmd('Performance.enable', {})
    metric = lambda: {m['name']: m['value'] for m in b.driver.execute_cdp_cmd('Performance.getMetrics', {})['metrics']}
    pids = descendants(b.driver.service.process.pid)
    m0, c0, t0 = metric(), cpu_seconds(pids), time.monotonic()
    time.sleep(seconds)
    m1, c1, t1 = metric(), cpu_seconds(pids), time.monotonic()
    wall = t1 - t0
    return (m1['TaskDuration'] - m0['TaskDuration']) / wall, (c1 - c0) / wall


def seek_hour(b):
    b.open('?autostart=1&seed=1')
    b.wait_for('zolt.time() > 0.5')
    times = [b.js('const t = performance.now(); zolt.seek(3600); return performance.now() - t') for _ in range(7)]
    # The run goes on from there at x1.
    assert 3600 <= b.js('return zolt.time()') < 3601
    return statistics.median(times), max(times)


def seeks_in_a_day(b):
    b.open('?autostart=1&seed=1')
    b.wait_for('zolt.time() > 0.5')
    timed = 'const t = performance.now(); zolt.seek(arguments[0]); return performance.now() - t'
    first = b.js(timed, 86400)
    moments = random.Random(1).sample(range(86400 * 10), 41)
    times = [b.js(timed, m / 10) for m in moments]
    facts = b.js('return zolt.checkpoints()')
    every = b.driver.execute_async_script(
        'const done = arguments[0]; import("./checkpoints.js").then((m) => done(m.CHECKPOINT_SECONDS))')
    # The floor of those: the same seeks to the checkpoint each started from, nothing to run on.
    floor = [b.js(timed, m / 10 // every * every) for m in moments]
    return (first, statistics.median(times), max(times), len(facts['seconds']), facts['bytes'],
            statistics.median(floor), max(floor))


def still_day(b):
    b.driver.execute_cdp_cmd('Page.addScriptToEvaluateOnNewDocument', {'source': KEEP_MODULE})
    b.open('?autostart=1&seed=1&keys=1:P,1:J,1:K,1:L&until=2')
    b.wait_for('zolt.state() === "paused"')
    took = b.js('const t = performance.now(); zolt.seek(86400); return performance.now() - t')
    return (took, b.js('return zoltModule._zolt_made_count()'), b.js('return zoltModule.HEAPU8.length'),
            b.js('return zolt.checkpoints().bytes'))


def cpu_figures(b, seconds):
    main_thread, processes = cpu_at_x1(b, seconds)
    print('CPU at x1 over %.0f s: page main thread %.2f %%, all chromium processes %.2f %% of a core'
          % (seconds, 100 * main_thread, 100 * processes))
    pair_thread, pair_processes = cpu_at_x1(b, seconds, {})
    print('CPU at x1 with a compare over %.0f s: page main thread %.2f %% (%.2f times the single run; goal: at'
          ' most 2), all chromium processes %.2f %% of a core'
          % (seconds, 100 * pair_thread, pair_thread / main_thread, 100 * pair_processes))


def main():
    args = sys.argv[1:]
    cpu_only = args[:1] == ['--cpu']
    if cpu_only:
        args = args[1:]
    if len(args) not in (1, 2):
        sys.exit(__doc__.strip())
    site = args[0]
    seconds = float(args[1]) if len(args) == 2 else 30
    b = None
    try:
        if cpu_only:
            b = Browser(site)
            cpu_figures(b, seconds)
            return
        raw, packed = page_weight(site)
        print('page weight: %.1f KB compressed (%.1f KB as files)' % (packed / 1024, raw / 1024))
        b = Browser(site)
        whole, revalidated, again = transferred(b)
        print('transferred on a first visit: %.1f KB of files (headers included), %.1f KB of the service worker\'s'
              ' revalidations, %d bytes together (goal: at most 100000); %.1f KB on the next visit'
              % (whole / 1024, revalidated / 1024, whole + revalidated, again / 1024))
        took, forced = first_picture(b)
        print('first picture after Start: %.0f ms, %s layouts forced by the scripts before it (goal: none)'
              % (took, 'no trace:' if forced is None else forced))
        cpu_figures(b, seconds)
        median, worst = seek_hour(b)
        print('seek to one virtual hour: median %.0f ms, max %.0f ms' % (median, worst))
        first, median, worst, count, held, floor, floor_worst = seeks_in_a_day(b)
        print('seek to 24 h the first time: %.0f ms (goal: at most 400); then to random moments of the day: median'
              ' %.1f ms, max %.1f ms (goals: at most 3 and 10); %d checkpoints holding %.1f MB; the same seeks to'
              ' their checkpoints\' own moments: median %.1f ms, max %.1f ms'
              % (first, median, worst, count, held / 2**20, floor, floor_worst))
        took, draws, memory, held = still_day(b)
        print('a still day: seek to 24 h %.0f ms, %d draws, the module\'s memory %.1f MB, the checkpoints %.1f MB,'
              ' together %.1f MB' % (took, draws, memory / 1e6, held / 1e6, (memory + held) / 1e6))
    finally:
        if b is not None:
            b.close()


if __name__ == '__main__':
    main()
