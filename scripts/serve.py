#!/usr/bin/python3
"""Serves a folder of static files on 127.0.0.1 (the browser site).

Usage: serve.py FOLDER [PORT]   (PORT 0 takes a free one)
"""
# Text, JSON, WebAssembly and plain bytes go compressed to a client that
# accepts it: brotli where the client takes it and python3-brotli is there
# (a sixth smaller than gzip on this site), else gzip. Every file is sent
# with `Cache-Control: no-cache`, an ETag and its Last-Modified: the site's
# names carry no hash of their contents (main.js stays main.js from build to
# build), so a browser revalidates each file (a 304 when unchanged) rather
# than keep a stale module for a max-age; the service worker spares a visit
# even that.
import email.utils
import functools
import gzip
import http.server
import io
import os
import socket
import sys
import threading
import time
import urllib.parse

try:
    import brotli
except ImportError:  # gzip alone then
    brotli = None

# A connection that has not sent its whole request line and headers this
# many seconds after it was accepted is closed, and so is one that takes no
# byte of its answer for as long: an idle or half-sent request holds a
# thread no longer than that.
TIMEOUT = 20
# Requests answered at once, each on a thread of its own. A connection beyond
# that takes the place of the one that has waited longest for its request,
# so connections left idle never keep a browser out.
MAX_THREADS = 32
# The longest request line taken: the page's links carry up to 64 KiB of
# parameters (65536 characters of query), and the method, the path and the
# version come on top. The standard library takes 65536 bytes in all, so a
# link that long got a 414 on a first visit, before the service worker.
MAX_REQUEST_LINE = 70000

# The site's glyph table (octet-stream) shrinks to a third as well.
COMPRESSED = ('text/', 'application/javascript', 'application/json', 'application/wasm', 'application/octet-stream')


class Handler(http.server.SimpleHTTPRequestHandler):
    extensions_map = {**http.server.SimpleHTTPRequestHandler.extensions_map,
                      '.wasm': 'application/wasm', '.js': 'text/javascript',
                      '.json': 'application/json', '.bin': 'application/octet-stream',
                      '.txt': 'text/plain; charset=ibm866'}
    # A request line that cannot be read is answered with a status line and
    # headers all the same, not as HTTP/0.9 (the body alone).
    default_request_version = 'HTTP/1.0'
    # (path, mtime, size, coding) -> its compressed bytes: each file is compressed once while it stays as it is.
    packed = {}
    packed_lock = threading.Lock()

    def log_message(self, *args):
        pass

    def setup(self):
        self.timeout = self.server.request_timeout  # for each read and write of the connection
        super().setup()

    def handle(self):
        # One request a connection (HTTP/1.0, as the base class speaks it).
        self.close_connection = True
        self.handle_one_request()

    def handle_one_request(self):
        """The base class's, with the longer request line, for a connection the server has not dropped."""
        self.raw_requestline = self.rfile.readline(MAX_REQUEST_LINE + 1)
        if self.server.dropped(self.request):
            return
        if len(self.raw_requestline) > MAX_REQUEST_LINE:
            self.requestline = self.request_version = self.command = ''
            self.send_error(http.HTTPStatus.REQUEST_URI_TOO_LONG)
            return
        if not self.raw_requestline or not self.parse_request() or not self.server.started(self.request):
            return
        method = getattr(self, 'do_' + self.command, None)
        if method is None:
            self.send_error(http.HTTPStatus.NOT_IMPLEMENTED)
            return
        method()
        self.wfile.flush()

    def send_error(self, code, message=None, explain=None):
        # The status's own phrase: the base class would quote the request
        # line back, up to all of its 70000 bytes.
        super().send_error(code)

    def send_response(self, code, message=None):
        # No Server header: the site needs none, and a first visit's many
        # small responses are a few KB lighter without it.
        self.log_request(code)
        self.send_response_only(code, message)
        self.send_header('Date', self.date_time_string())

    def file_path(self):
        """(200, the file a GET names: a folder's index.html), (301, where to), or (400 or 404, None)."""
        url, _, query = self.path.partition('#')[0].partition('?')
        try:
            name = urllib.parse.unquote_to_bytes(url.encode('latin-1')).decode('utf-8')
        except UnicodeError:  # not UTF-8, or a lone surrogate
            return http.HTTPStatus.BAD_REQUEST, None
        words = name.split('/')
        if (not name.startswith('/') or any(c < ' ' or c == '\x7f' for c in name)
                or any(w in ('.', '..') for w in words)):
            return http.HTTPStatus.BAD_REQUEST, None
        words = [w for w in words if w]
        root = os.path.realpath(self.directory)
        path = os.path.join(root, *words)
        if os.path.isdir(path):
            # A folder is its index.html or nothing: no listings.
            path = os.path.join(path, 'index.html')
            if not os.path.isfile(path):
                return http.HTTPStatus.NOT_FOUND, None
            if not url.endswith('/'):
                to = urllib.parse.quote('/' + '/'.join(words) + '/')
                return http.HTTPStatus.MOVED_PERMANENTLY, to + ('?' + query if query else '')
        elif url.endswith('/') or not os.path.isfile(path):
            return http.HTTPStatus.NOT_FOUND, None
        path = os.path.realpath(path)
        if os.path.commonpath([root, path]) != root:
            return http.HTTPStatus.NOT_FOUND, None  # a link out of the folder
        return http.HTTPStatus.OK, path

    def send_head(self):
        status, path = self.file_path()
        if status == http.HTTPStatus.MOVED_PERMANENTLY:
            self.send_response(status)
            self.send_header('Location', path)
            self.send_header('Content-Length', '0')
            self.end_headers()
            return None
        if status != http.HTTPStatus.OK:
            self.send_error(status)
            return None
        ctype = self.guess_type(path)
        coding = self.coding() if ctype.startswith(COMPRESSED) else None
        try:
            st = os.stat(path)
            etag = '"%x-%x%s"' % (st.st_mtime_ns, st.st_size, '-' + coding if coding else '')
            if self.unchanged(etag, st):
                body = None
            elif coding:
                body = self.compressed(path, st, coding)
            else:
                with open(path, 'rb') as f:
                    body = f.read()
        except OSError:  # gone or unreadable since it was looked up
            self.send_error(http.HTTPStatus.NOT_FOUND)
            return None
        if body is None:
            self.send_response(http.HTTPStatus.NOT_MODIFIED)
            self.send_cache_headers(etag, st, modified=False)
            self.end_headers()
            return None
        self.send_response(http.HTTPStatus.OK)
        self.send_header('Content-Type', ctype)
        self.send_header('Content-Length', str(len(body)))
        if coding:
            self.send_header('Content-Encoding', coding)
        self.send_cache_headers(etag, st)
        self.end_headers()
        return io.BytesIO(body)

    def send_cache_headers(self, etag, st, modified=True):
        self.send_header('Cache-Control', 'no-cache')
        self.send_header('ETag', etag)
        # A 304 leaves the date out: the browser keeps the one it has.
        if modified:
            self.send_header('Last-Modified', email.utils.formatdate(st.st_mtime, usegmt=True))
        self.send_header('Vary', 'Accept-Encoding')

    def unchanged(self, etag, st):
        tags = self.headers.get('If-None-Match')
        if tags is not None:
            return etag in [t.strip() for t in tags.split(',')] or tags.strip() == '*'
        try:
            since = email.utils.parsedate_to_datetime(self.headers.get('If-Modified-Since', ''))
        except (TypeError, ValueError):
            return False
        return since is not None and int(st.st_mtime) <= since.timestamp()

    def accepts(self, coding):
        for item in self.headers.get('Accept-Encoding', '').split(','):
            name, _, params = item.partition(';')
            q = params.strip().replace(' ', '')
            try:
                weight = float(q[2:]) if q.startswith('q=') else 1
            except ValueError:
                weight = 0
            if name.strip().lower() == coding and weight > 0:
                return True
        return False

    def coding(self):
        """The compression to send: 'br', 'gzip' or None."""
        if brotli is not None and self.accepts('br'):
            return 'br'
        return 'gzip' if self.accepts('gzip') else None

    def compressed(self, path, st, coding):
        key = (path, st.st_mtime_ns, st.st_size, coding)
        with self.packed_lock:
            hit = self.packed.get(key)
        if hit is None:
            with open(path, 'rb') as f:
                data = f.read()
            hit = brotli.compress(data, quality=11) if coding == 'br' else gzip.compress(data, 9, mtime=0)
            with self.packed_lock:
                for stale in [k for k in self.packed if k[0] == path and k[3] == coding]:
                    del self.packed[stale]
                self.packed[key] = hit
        return hit


class Server(http.server.ThreadingHTTPServer):
    """At most `threads` requests at once; a connection gets `timeout` seconds to send its request."""

    request_queue_size = 128  # a burst of connections waits to be accepted rather than refused

    def __init__(self, address, handler, timeout=TIMEOUT, threads=MAX_THREADS):
        self.request_timeout = timeout
        self.slots = threading.BoundedSemaphore(threads)
        # Each connection whose request is not all in yet -> when it was accepted.
        self.waiting = {}
        self.waiting_lock = threading.Lock()
        super().__init__(address, handler)

    def process_request(self, request, client_address):
        if not self.slots.acquire(blocking=False):
            self.drop_waiting(oldest=True)
            if not self.slots.acquire(timeout=self.request_timeout):
                self.shutdown_request(request)  # every thread busy answering for all that time
                return
        with self.waiting_lock:
            self.waiting[request] = time.monotonic()
        try:
            super().process_request(request, client_address)
        except Exception:  # no thread for it
            self.started(request)
            self.slots.release()
            raise

    def process_request_thread(self, request, client_address):
        try:
            self.finish_request(request, client_address)
        except Exception:
            self.handle_error(request, client_address)
        finally:
            self.started(request)  # out of the waiting ones before it is closed
            self.shutdown_request(request)
            self.slots.release()

    def started(self, request):
        """Marks the connection's request as all in; False when it was dropped before."""
        with self.waiting_lock:
            return self.waiting.pop(request, None) is not None

    def dropped(self, request):
        with self.waiting_lock:
            return request not in self.waiting

    def drop_waiting(self, oldest=False, accepted_before=None):
        """Closes the connection that has waited longest for its request, or all accepted before a moment."""
        with self.waiting_lock:
            if oldest:
                dropped = [min(self.waiting, key=self.waiting.get)] if self.waiting else []
            else:
                dropped = [r for r, t in self.waiting.items() if t < accepted_before]
            for request in dropped:
                del self.waiting[request]
                try:
                    request.shutdown(socket.SHUT_RDWR)  # its thread's read ends at once
                except OSError:
                    pass

    def service_actions(self):
        # serve_forever calls this at least twice a second.
        self.drop_waiting(accepted_before=time.monotonic() - self.request_timeout)

    def handle_error(self, request, client_address):
        error = sys.exc_info()[1]
        if isinstance(error, OSError):
            return  # the client went, reset the connection or was too slow: nothing to tell
        print('serve.py: %s from %s: %.200s' % (type(error).__name__, client_address[0], error),
              file=sys.stderr, flush=True)

    def server_close(self):
        # A connection that has not sent its request is not waited for.
        self.drop_waiting(accepted_before=float('inf'))
        super().server_close()


def make_server(folder, port=0, timeout=TIMEOUT, threads=MAX_THREADS):
    handler = functools.partial(Handler, directory=folder)
    return Server(('127.0.0.1', port), handler, timeout, threads)


def main(argv):
    if len(argv) not in (2, 3) or not (len(argv) == 2 or argv[2].isdigit()):
        print(__doc__.strip(), file=sys.stderr)
        return 2
    folder, port = argv[1], int(argv[2]) if len(argv) == 3 else 8080
    if not os.path.isdir(folder):
        print('serve.py: no folder %.200s' % folder, file=sys.stderr)
        return 2
    try:
        server = make_server(folder, port)
    except (OSError, OverflowError) as e:
        print('serve.py: cannot serve on 127.0.0.1:%d: %s' % (port, getattr(e, 'strerror', None) or e),
              file=sys.stderr)
        return 2
    print('zolt is served on http://127.0.0.1:%d/' % server.server_address[1], flush=True)
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass
    return 0


if __name__ == '__main__':
    sys.exit(main(sys.argv))
