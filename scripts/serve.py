#!/usr/bin/python3
"""Serves a folder of static files on 127.0.0.1 (the browser site).

Usage: serve.py FOLDER [PORT]   (PORT 0 takes a free one)
"""
# Text, JSON, WebAssembly and plain bytes go compressed to a client that
# accepts it: brotli where the client takes it and python3-brotli is there
# (a sixth smaller than gzip on this site), else gzip. Every file is sent with `Cache-Control: no-cache`, an ETag and its
# Last-Modified: the site's names carry no hash of their contents (main.js
# stays main.js from build to build), so a browser revalidates each file (a
# 304 when unchanged) rather than keep a stale module for a max-age; the
# service worker spares a visit even that.
import email.utils
import functools
import gzip
import http.server
import io
import os
import sys
import threading

try:
    import brotli
except ImportError:  # gzip alone then
    brotli = None

# The site's glyph table (octet-stream) shrinks to a third as well.
COMPRESSED = ('text/', 'application/javascript', 'application/json', 'application/wasm', 'application/octet-stream')


class Handler(http.server.SimpleHTTPRequestHandler):
    extensions_map = {**http.server.SimpleHTTPRequestHandler.extensions_map,
                      '.wasm': 'application/wasm', '.js': 'text/javascript',
                      '.json': 'application/json', '.bin': 'application/octet-stream',
                      '.txt': 'text/plain; charset=ibm866'}
    # (path, mtime, size, coding) -> its compressed bytes: each file is compressed once while it stays as it is.
    packed = {}
    packed_lock = threading.Lock()

    def log_message(self, *args):
        pass

    def send_response(self, code, message=None):
        # No Server header: the site needs none, and a first visit's many
        # small responses are a few KB lighter without it.
        self.log_request(code)
        self.send_response_only(code, message)
        self.send_header('Date', self.date_time_string())

    def file_path(self):
        """The file a GET names (a folder's index.html), or None for what the base class answers."""
        path = self.translate_path(self.path)
        url = self.path.split('?', 1)[0].split('#', 1)[0]
        if os.path.isdir(path):
            if not url.endswith('/'):
                return None  # the base class redirects to the folder
            path = os.path.join(path, 'index.html')
        elif url.endswith('/'):
            return None
        return path if os.path.isfile(path) else None

    def send_head(self):
        path = self.file_path()
        if path is None:
            return super().send_head()
        ctype = self.guess_type(path)
        st = os.stat(path)
        coding = self.coding() if ctype.startswith(COMPRESSED) else None
        etag = '"%x-%x%s"' % (st.st_mtime_ns, st.st_size, '-' + coding if coding else '')
        if self.unchanged(etag, st):
            self.send_response(http.HTTPStatus.NOT_MODIFIED)
            self.send_cache_headers(etag, st, modified=False)
            self.end_headers()
            return None
        if coding:
            body = self.compressed(path, st, coding)
        else:
            with open(path, 'rb') as f:
                body = f.read()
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


def make_server(folder, port=0):
    handler = functools.partial(Handler, directory=folder)
    return http.server.ThreadingHTTPServer(('127.0.0.1', port), handler)


if __name__ == '__main__':
    if len(sys.argv) not in (2, 3):
        sys.exit(__doc__.strip())
    server = make_server(sys.argv[1], int(sys.argv[2]) if len(sys.argv) == 3 else 8080)
    print('zolt is served on http://127.0.0.1:%d/' % server.server_address[1], flush=True)
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass
