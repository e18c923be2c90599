#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""A local preview of the web page on 127.0.0.1: not a web server for
publishing (copy the site to a static web host for that).

    serve_web.py SITE_DIR [PORT]      (PORT 0 to 65535, default 8080)

It serves the regular files inside SITE_DIR and nothing else: no directory
listing, no hidden file, no file reached through a link that leads out of the
folder. A connection that sends nothing for a few seconds is closed; a
request it cannot take is answered 400 without further words.
"""

import http.server
import os
import stat
import sys
import urllib.parse

IDLE_SECONDS = 5

# The page's files by extension. Browsers compile WebAssembly while it
# downloads only with its own type; the data files are bytes to the page.
CONTENT_TYPES = {
    ".html": "text/html; charset=utf-8",
    ".js": "text/javascript; charset=utf-8",
    ".wasm": "application/wasm",
    ".css": "text/css; charset=utf-8",
    ".json": "application/json",
    ".png": "image/png",
    ".svg": "image/svg+xml",
    ".ico": "image/x-icon",
    ".txt": "text/plain; charset=utf-8",
}
BYTES = "application/octet-stream"


class BadRequest(Exception):
    pass


def site_relative_parts(target):
    """The components of a request target's path below the site, decoded;
    BadRequest for one no file name can be: a NUL or another control
    character, bytes that are not UTF-8, a "." or ".." component."""
    path = urllib.parse.urlsplit(target).path
    try:
        decoded = urllib.parse.unquote_to_bytes(path).decode("utf-8")
    except UnicodeDecodeError:
        raise BadRequest()
    if not decoded.startswith("/") or any(ord(c) < 0x20 or ord(c) == 0x7F for c in decoded):
        raise BadRequest()
    parts = [part for part in decoded.split("/") if part]
    if any(part in (".", "..") for part in parts):
        raise BadRequest()
    if decoded.endswith("/"):
        parts.append("index.html")
    return parts


def open_site_file(root, parts):
    """An open regular file of the site with its size, or None: hidden
    names, links that lead out of the site, directories, devices and FIFOs
    are as absent as a file that does not exist."""
    if any(part.startswith(".") for part in parts):
        return None
    real = os.path.realpath(os.path.join(root, *parts))
    inside = os.path.relpath(real, root)
    if inside == os.curdir or inside.startswith(os.pardir + os.sep) or inside == os.pardir:
        return None
    if any(part.startswith(".") for part in inside.split(os.sep)):
        return None  # a link to a hidden file of the site
    try:
        # Non-blocking, so that a FIFO put in place of the file meanwhile
        # cannot hold the thread; the type is checked on what was opened.
        fd = os.open(real, os.O_RDONLY | os.O_NOFOLLOW | os.O_NONBLOCK | os.O_CLOEXEC)
    except OSError:
        return None
    info = os.fstat(fd)
    if not stat.S_ISREG(info.st_mode):
        os.close(fd)
        return None
    os.set_blocking(fd, True)
    return os.fdopen(fd, "rb"), info.st_size, real


class PreviewHandler(http.server.BaseHTTPRequestHandler):
    server_version = "QuavexPreview"
    sys_version = ""
    timeout = IDLE_SECONDS  # of the socket: a connection idle that long is closed

    def do_GET(self):
        self.answer(with_body=True)

    def do_HEAD(self):
        self.answer(with_body=False)

    def answer(self, with_body):
        if self.request_version == "HTTP/0.9":
            self.send_error(400)  # a request line without its version
            return
        try:
            parts = site_relative_parts(self.path)
        except BadRequest:
            self.send_error(400)
            return
        found = open_site_file(self.server.site_root, parts)
        if found is None:
            self.send_error(404)
            return
        file, size, real = found
        with file:
            self.send_response(200)
            content_type = CONTENT_TYPES.get(os.path.splitext(real)[1].lower(), BYTES)
            self.send_header("Content-Type", content_type)
            self.send_header("Content-Length", str(size))
            # A preview shows the page as just built, never a cached one.
            self.send_header("Cache-Control", "no-cache")
            self.send_header("X-Content-Type-Options", "nosniff")
            self.end_headers()
            if with_body:
                left = size
                while left > 0:
                    chunk = file.read(min(left, 1 << 16))
                    if not chunk:
                        break  # the file shrank meanwhile: the client sees it short
                    self.wfile.write(chunk)
                    left -= len(chunk)

    def send_error(self, code, message=None, explain=None):
        # The status and its reason only: no page that echoes the request.
        # Always with a status line, even when the request line was too
        # broken to tell its HTTP version.
        self.close_connection = True
        self.request_version = "HTTP/1.0"
        self.send_response_only(code)
        self.send_header("Content-Length", "0")
        self.send_header("Connection", "close")
        self.end_headers()

    def log_message(self, *args):
        pass


class PreviewServer(http.server.ThreadingHTTPServer):
    daemon_threads = True

    def __init__(self, site, port, idle_seconds):
        self.site_root = os.path.realpath(site)
        handler = type("Handler", (PreviewHandler,), {"timeout": idle_seconds})
        super().__init__(("127.0.0.1", port), handler)

    def handle_error(self, request, client_address):
        # A client that went away or stopped talking is no error of ours;
        # anything else is one line, not a traceback.
        error = sys.exc_info()[1]
        if isinstance(error, (ConnectionError, TimeoutError)):
            return
        print("serve_web: %s: %s" % (type(error).__name__, error), file=sys.stderr)


def make_server(directory, port=0, idle_seconds=IDLE_SECONDS):
    """The preview server on 127.0.0.1 (port 0: a free one); not started."""
    return PreviewServer(directory, port, idle_seconds)


def fail(text):
    print("serve_web: " + text, file=sys.stderr)
    sys.exit(2)


def parse_port(text):
    # ASCII digits only: str.isdigit() also takes "\u00b2" and other scripts' digits.
    if not (text.isascii() and text.isdigit()) or int(text) > 65535:
        fail("the port is a number from 0 to 65535, not '%s'" % text)
    return int(text)


def main(argv):
    if len(argv) not in (2, 3):
        fail("usage: serve_web.py SITE_DIR [PORT]")
    directory = argv[1]
    port = parse_port(argv[2]) if len(argv) > 2 else 8080
    if not os.path.isdir(directory):
        fail("'%s' is not a folder (build the page first: ./run.sh web)" % directory)
    note = None
    try:
        server = make_server(directory, port)
    except OSError as error:
        note = "port %d: %s; took a free one" % (port, error.strerror)
        server = make_server(directory, 0)
    print("Quavex local preview (not a web server for publishing) at http://127.0.0.1:%d/"
          " (Ctrl+C stops it)" % server.server_address[1], flush=True)
    if note:
        print(note, flush=True)
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass
    finally:
        server.server_close()


if __name__ == "__main__":
    main(sys.argv)
