#!/usr/bin/python3
"""scripts/serve.py under hostile use: bad paths and request lines, clients
that go, idle and half-sent requests, a slowloris run, links as long as the
page makes. Everything talks to 127.0.0.1 on the port the test's own server
got; the server is scripts/serve.py itself (its standard error is read
back) or, for short timeouts, serve.make_server in the test.

Usage: serve_test.py --site DIR [unittest arguments]
"""
import argparse
import os
import resource
import shutil
import socket
import struct
import subprocess
import sys
import tempfile
import threading
import time
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
TOP = os.path.dirname(os.path.dirname(HERE))
sys.path.insert(0, os.path.join(TOP, 'scripts'))
import serve  # noqa: E402

SITE = None
PAGE = b'<canvas id="screen"'


def site_copy():
    """A temporary folder: the site in `site/`, a folder with an index of its own, a big file, a link out."""
    top = tempfile.mkdtemp(prefix='zolt-serve-')
    folder = os.path.join(top, 'site')
    shutil.copytree(SITE, folder)
    with open(os.path.join(top, 'secret.txt'), 'w') as f:
        f.write('outside the site\n')
    os.symlink(os.path.join(top, 'secret.txt'), os.path.join(folder, 'link-out.txt'))
    os.symlink(top, os.path.join(folder, 'up'))
    os.mkdir(os.path.join(folder, 'docs'))
    with open(os.path.join(folder, 'docs', 'index.html'), 'w') as f:
        f.write('<p>docs</p>\n')
    os.mkdir(os.path.join(folder, 'out'))
    os.symlink(os.path.join(top, 'secret.txt'), os.path.join(folder, 'out', 'index.html'))
    with open(os.path.join(folder, 'big.bin'), 'wb') as f:
        f.write(bytes(16 << 20))  # more than a socket's buffers take
    return top, folder


def exchange(port, request, timeout=10):
    """Sends the bytes; all that comes back until the server closes."""
    with socket.create_connection(('127.0.0.1', port), timeout=timeout) as s:
        s.sendall(request)
        answer = b''
        while chunk := s.recv(65536):
            answer += chunk
    return answer


def status(answer):
    return int(answer.split(b' ', 2)[1])


def header(answer, name):
    for line in answer.split(b'\r\n\r\n', 1)[0].split(b'\r\n')[1:]:
        key, _, value = line.partition(b':')
        if key.strip().lower() == name.lower():
            return value.strip().decode()
    return None


def reset(s):
    """Closes with a reset rather than an orderly end."""
    s.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, struct.pack('ii', 1, 0))
    s.close()


class ServeProcess(unittest.TestCase):
    """scripts/serve.py as scripts/web.sh runs it, on a free port; its standard error must stay empty."""

    def setUp(self):
        self.top, self.folder = site_copy()
        self.stderr = open(os.path.join(self.top, 'stderr'), 'w+')
        self.proc = subprocess.Popen(['/usr/bin/python3', '-I', os.path.join(TOP, 'scripts', 'serve.py'), self.folder, '0'],
                                     stdout=subprocess.PIPE, stderr=self.stderr, stdin=subprocess.DEVNULL, text=True)
        line = self.proc.stdout.readline()
        self.assertTrue(line.startswith('zolt is served on http://127.0.0.1:'), line)
        self.port = int(line.strip().rstrip('/').rsplit(':', 1)[1])

    def tearDown(self):
        self.proc.terminate()
        self.proc.wait(10)
        self.proc.stdout.close()
        self.stderr.close()
        shutil.rmtree(self.top, ignore_errors=True)

    def threads(self):
        with open('/proc/%d/status' % self.proc.pid) as f:
            return int(next(line for line in f if line.startswith('Threads:')).split()[1])

    def assert_quiet(self):
        """Once every handler thread is gone, nothing was written to standard error."""
        end = time.monotonic() + 10
        while self.threads() > 1 and time.monotonic() < end:
            time.sleep(0.05)
        self.assertEqual(self.threads(), 1)
        self.stderr.seek(0)
        self.assertEqual(self.stderr.read(), '')

    def get(self, target, version=b'HTTP/1.1'):
        return exchange(self.port, b'GET ' + target + b' ' + version + b'\r\nHost: 127.0.0.1\r\n\r\n')


class Hostile(ServeProcess):
    def test_each_bad_request_gets_its_status_in_a_short_answer(self):
        long_name = b'/' + b'a' * 300
        deep = b'/a' * 3000
        cases = [  # (request target, status)
            (b'/%00', 400), (b'/index.html%00.txt', 400), (b'/%ed%a0%80', 400), (b'/%ff%fe', 400),
            (b'/%C0%AF', 400), (b'/a%0d%0aSet-Cookie:%20x', 400), (b'/%7f', 400),
            (b'/../secret.txt', 400), (b'/%2e%2e/secret.txt', 400), (b'/samples/%2E%2E/%2e%2e/secret.txt', 400),
            (b'/./index.html', 400), (b'index.html', 400), (b'http://127.0.0.1/index.html', 400),
            (b'/link-out.txt', 404), (b'/up/secret.txt', 404), (b'/out/', 404), (b'//secret.txt', 404),
            (long_name, 404), (deep, 404), (b'/' + b'a' * serve.MAX_REQUEST_LINE, 414),
            (b'/samples/', 404), (b'/samples', 404), (b'/samples?x=1', 404), (b'/index.html/', 404),
            (b'/nosuch.js', 404), (b'/docs/', 200), (b'/', 200), (b'/samples/threads.txt', 200),
        ]
        for target, code in cases:
            with self.subTest(target=target[:60]):
                answer = self.get(target)
                self.assertEqual(status(answer), code)
                self.assertIsNone(header(answer, b'Server'))
                if code != 200:
                    self.assertLess(len(answer), 1000)  # the request is not quoted back
        self.assert_quiet()

    def test_bad_request_lines_and_headers_are_refused(self):
        cases = [  # (bytes sent, status)
            (b'GET\r\n\r\n', 400),
            (b'GET / HTTP/1.1 extra\r\n\r\n', 400),
            (b'GET / HTTP/x<script>\r\n\r\n', 400),
            (b'GET / HTTP/9.9\r\n\r\n', 505),
            (b'\x00\x01\xff\xfe\r\n\r\n', 400),
            (b'BREW / HTTP/1.1\r\n\r\n', 501),
            (b'GET / HTTP/1.1\r\n' + b''.join(b'X-%d: y\r\n' % i for i in range(101)) + b'\r\n', 431),
            (b'GET / HTTP/1.1\r\nX: ' + b'y' * 70000 + b'\r\n\r\n', 431),
        ]
        for request, code in cases:
            with self.subTest(request=request[:40]):
                answer = exchange(self.port, request)
                self.assertEqual(status(answer), code)
                self.assertNotIn(b'<script>', answer)
                self.assertLess(len(answer), 1000)
        self.assert_quiet()

    def test_a_folder_with_an_index_is_redirected_to_its_own_path(self):
        for target, to in [(b'/docs', '/docs/'), (b'//docs?x=1', '/docs/?x=1'), (b'/docs/../docs', None)]:
            with self.subTest(target=target):
                answer = self.get(target)
                self.assertEqual(status(answer), 301 if to else 400)
                self.assertEqual(header(answer, b'Location'), to)
        self.assert_quiet()

    def test_clients_that_go_leave_no_trace(self):
        for _ in range(10):
            # Gone in the middle of a big answer, of a request, before a request.
            s = socket.create_connection(('127.0.0.1', self.port), timeout=10)
            s.sendall(b'GET /big.bin HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n')
            s.recv(1000)
            reset(s)
            s = socket.create_connection(('127.0.0.1', self.port), timeout=10)
            s.sendall(b'GET /index.html HT')
            reset(s)
            socket.create_connection(('127.0.0.1', self.port), timeout=10).close()
            s = socket.create_connection(('127.0.0.1', self.port), timeout=10)
            s.sendall(b'GET /big.bin HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n')
            s.shutdown(socket.SHUT_RD)
            s.close()
        self.assertIn(PAGE, self.get(b'/'))
        self.assert_quiet()

    def test_a_link_as_long_as_the_page_makes_is_served(self):
        # The page's links carry up to 64 KiB of parameters; a little more is still taken.
        for query in [b'text=' + b'A' * 65536, b'a=' + b'b' * 68000]:
            with self.subTest(length=len(query)):
                answer = self.get(b'/?' + query)
                self.assertEqual(status(answer), 200)
                self.assertIn(PAGE, answer)
        line = b'GET /?' + b'a' * (serve.MAX_REQUEST_LINE - 16) + b' HTTP/1.1\r\n'
        self.assertEqual(len(line), serve.MAX_REQUEST_LINE + 1)
        self.assertEqual(status(exchange(self.port, line + b'\r\n')), 414)
        self.assert_quiet()


class Slowloris(ServeProcess):
    def test_idle_half_requests_hold_a_bounded_number_of_threads_and_the_page_is_served(self):
        # 300 sockets here, whatever limit the test was started with.
        soft, hard = resource.getrlimit(resource.RLIMIT_NOFILE)
        if soft != resource.RLIM_INFINITY and soft < 1024:
            resource.setrlimit(resource.RLIMIT_NOFILE, (1024 if hard == resource.RLIM_INFINITY else min(hard, 1024), hard))
            self.addCleanup(resource.setrlimit, resource.RLIMIT_NOFILE, (soft, hard))
        sockets = []
        try:
            most = 0
            for i in range(300):
                s = socket.create_connection(('127.0.0.1', self.port), timeout=10)
                s.sendall(b'GET / HTTP/1.1\r\nHost: 127.0.0.1\r\n')  # never ends its headers
                sockets.append(s)
                if i % 20 == 0:
                    most = max(most, self.threads())
            start = time.monotonic()
            answer = exchange(self.port, b'GET / HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n', timeout=5)
            self.assertIn(PAGE, answer)
            self.assertLess(time.monotonic() - start, 5)
            most = max(most, self.threads())
            # The main thread and the handlers; one handler may be ending as the next starts.
            self.assertLessEqual(most, 1 + serve.MAX_THREADS + 1)
        finally:
            for s in sockets:
                s.close()
        self.assert_quiet()


class Timeouts(unittest.TestCase):
    """serve.make_server with a timeout of a second, in the test."""

    def setUp(self):
        self.top, self.folder = site_copy()
        self.server = serve.make_server(self.folder, 0, timeout=1)
        self.port = self.server.server_address[1]
        self.thread = threading.Thread(target=self.server.serve_forever, daemon=True)
        self.thread.start()

    def tearDown(self):
        self.server.shutdown()
        self.server.server_close()
        shutil.rmtree(self.top, ignore_errors=True)

    def closed_within(self, s, seconds):
        """Reads until the server ends the connection; False if it has not after `seconds`."""
        s.settimeout(seconds)
        try:
            while s.recv(1000):
                pass
        except ConnectionResetError:
            pass
        except TimeoutError:
            return False
        return True

    def test_an_idle_connection_is_closed_after_the_timeout(self):
        with socket.create_connection(('127.0.0.1', self.port)) as s:
            start = time.monotonic()
            self.assertTrue(self.closed_within(s, 10))
            self.assertGreaterEqual(time.monotonic() - start, 0.5)
        self.assertIn(PAGE, exchange(self.port, b'GET / HTTP/1.0\r\n\r\n'))

    def test_a_request_sent_a_byte_at_a_time_is_closed_after_the_timeout(self):
        # Each byte comes well within the timeout: the whole request has to.
        request = b'GET / HTTP/1.1\r\nHost: 127.0.0.1\r\nUser-Agent: slow\r\nAccept: */*\r\n\r\n'
        with socket.create_connection(('127.0.0.1', self.port), timeout=10) as s:
            sent = 0
            try:
                for byte in request:
                    s.sendall(bytes([byte]))
                    sent += 1
                    time.sleep(0.1)
            except (BrokenPipeError, ConnectionResetError):
                pass
            self.assertLess(sent, len(request))
            self.assertTrue(self.closed_within(s, 5))

    def test_closing_the_server_does_not_wait_for_idle_connections(self):
        server = serve.make_server(self.folder, 0, timeout=600)
        threading.Thread(target=server.serve_forever, daemon=True).start()
        port = server.server_address[1]
        idle = [socket.create_connection(('127.0.0.1', port)) for _ in range(5)]
        try:
            self.assertIn(PAGE, exchange(port, b'GET / HTTP/1.0\r\n\r\n'))
            closing = threading.Thread(target=lambda: (server.shutdown(), server.server_close()), daemon=True)
            closing.start()
            closing.join(10)
            self.assertFalse(closing.is_alive())
            for s in idle:
                self.assertTrue(self.closed_within(s, 5))
        finally:
            for s in idle:
                s.close()


def main():
    global SITE
    parser = argparse.ArgumentParser()
    parser.add_argument('--site', required=True)
    args, rest = parser.parse_known_args()
    SITE = os.path.abspath(args.site)
    if not os.path.isfile(os.path.join(SITE, 'index.html')):
        sys.exit('serve_test.py: no built site in %s (ZOLT_WEB_BUILD=%s scripts/web.sh --build makes it)'
                 % (SITE, os.path.dirname(SITE)))
    unittest.main(argv=[sys.argv[0], *rest])


if __name__ == '__main__':
    main()
