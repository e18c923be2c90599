#!/usr/bin/python3
# SPDX-License-Identifier: MIT
"""The page's preview server (scripts/serve_web.py) against hostile requests:
it serves the site's regular files with the types a browser needs, and
nothing else (links out of the site, listings, hidden files, FIFOs), answers
broken requests 400 with no traceback, closes idle connections, and refuses
a bad command line in one line.

    serve_web_test.py
"""

import os
import re
import socket
import subprocess
import sys
import tempfile
import threading
import time
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
SERVER = os.path.join(HERE, "..", "..", "scripts", "serve_web.py")
sys.path.insert(0, os.path.dirname(SERVER))

from serve_web import make_server  # noqa: E402

SECRET = b"secret outside the site\n"
PAGE = b"<!doctype html><title>page</title>\n"
WASM = b"\0asm\1\0\0\0"


def exchange(port, raw, timeout=10):
    """Sends raw bytes, reads until the server closes: (status, headers, body)."""
    with socket.create_connection(("127.0.0.1", port), timeout=timeout) as connection:
        connection.sendall(raw)
        received = b""
        while chunk := connection.recv(65536):
            received += chunk
    head, _, body = received.partition(b"\r\n\r\n")
    lines = head.decode("latin-1").split("\r\n")
    match = re.match(r"HTTP/1\.[01] (\d{3})", lines[0])
    status = int(match.group(1)) if match else None
    headers = dict(line.split(": ", 1) for line in lines[1:] if ": " in line)
    return status, {k.lower(): v for k, v in headers.items()}, body


def get(port, target):
    return exchange(port, b"GET " + target + b" HTTP/1.0\r\nHost: x\r\n\r\n")


def build_site(top):
    """A site beside a secret, with every kind of trap in it."""
    site = os.path.join(top, "site")
    os.makedirs(os.path.join(site, "sub"))
    with open(os.path.join(top, "secret.txt"), "wb") as f:
        f.write(SECRET)
    os.makedirs(os.path.join(top, "outside"))
    with open(os.path.join(top, "outside", "inner.txt"), "wb") as f:
        f.write(SECRET)
    for name, data in [("index.html", PAGE), ("quavex.wasm", WASM), ("page.js", b"let a;\n"),
                       ("qvx.hlp", b"\0" * 48), ("gaudeamu.snd", b"\xff" + b"\0" * 144),
                       (".hidden", SECRET), ("sub/.hidden", SECRET), ("sub/plain.txt", SECRET)]:
        with open(os.path.join(site, name), "wb") as f:
            f.write(data)
    os.symlink(os.path.join(top, "secret.txt"), os.path.join(site, "out.txt"))
    os.symlink(os.path.join(top, "outside"), os.path.join(site, "outdir"))
    os.symlink(".hidden", os.path.join(site, "to_hidden.txt"))
    os.symlink("index.html", os.path.join(site, "alias.html"))  # inside: served
    os.mkfifo(os.path.join(site, "fifo.js"))
    return site


class PreviewServerTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.top = tempfile.TemporaryDirectory()
        cls.site = build_site(cls.top.name)
        cls.errors = open(os.path.join(cls.top.name, "stderr"), "w+")
        cls.process = subprocess.Popen([sys.executable, SERVER, cls.site, "0"],
                                       stdout=subprocess.PIPE, stderr=cls.errors, text=True)
        cls.first_line = cls.process.stdout.readline()
        match = re.search(r"http://127\.0\.0\.1:(\d+)/", cls.first_line)
        if not match:
            cls.process.kill()
            raise AssertionError("no address in the first line: %r" % cls.first_line)
        cls.port = int(match.group(1))

    @classmethod
    def tearDownClass(cls):
        cls.process.terminate()
        cls.process.wait(timeout=10)
        cls.errors.close()
        cls.top.cleanup()

    def test_first_line_says_local_preview(self):
        self.assertIn("local preview", self.first_line)
        self.assertIn("not a web server for publishing", self.first_line)

    def test_serves_the_page_with_its_types(self):
        for target, body, content_type in [
                (b"/", PAGE, "text/html"),
                (b"/index.html?quiet", PAGE, "text/html"),
                (b"/alias.html", PAGE, "text/html"),
                (b"/quavex.wasm", WASM, "application/wasm"),
                (b"/page.js", b"let a;\n", "text/javascript"),
                (b"/qvx.hlp", b"\0" * 48, "application/octet-stream"),
                (b"/gaudeamu.snd", b"\xff" + b"\0" * 144, "application/octet-stream")]:
            with self.subTest(target=target):
                status, headers, received = get(self.port, target)
                self.assertEqual(status, 200)
                self.assertEqual(received, body)
                self.assertEqual(headers["content-type"].split(";")[0], content_type)
                self.assertEqual(int(headers["content-length"]), len(body))
        status, headers, received = exchange(self.port, b"HEAD /quavex.wasm HTTP/1.0\r\n\r\n")
        self.assertEqual((status, received, headers["content-length"]), (200, b"", "8"))

    def test_refuses_what_is_not_a_file_of_the_site(self):
        for target, expected in [
                (b"/out.txt", 404),              # a link to a file outside
                (b"/outdir/inner.txt", 404),     # through a link to a folder outside
                (b"/sub/", 404),                 # a folder without index.html: no listing
                (b"/sub", 404),
                (b"/.hidden", 404),
                (b"/sub/.hidden", 404),
                (b"/to_hidden.txt", 404),        # a link to a hidden file
                (b"/fifo.js", 404),              # at once, not held by the FIFO
                (b"/missing.js", 404),
                (b"/%00", 400),
                (b"/index.html%00.js", 400),
                (b"/../secret.txt", 400),
                (b"/%2e%2e/secret.txt", 400),
                (b"/sub/..%2f..%2fsecret.txt", 400),
                (b"/%ff", 400),                  # not UTF-8
                (b"/a%0d%0aX:%20y", 400),
                (b"relative.html", 400)]:
            with self.subTest(target=target):
                status, _, body = get(self.port, target)
                self.assertEqual(status, expected)
                self.assertNotIn(b"secret", body)
                self.assertNotIn(b"plain.txt", body)

    def test_broken_request_lines_are_400(self):
        for raw in [b"GET /index.html\r\n\r\n",  # no version
                    b"GET /index.html HTTP/9\r\n\r\n",
                    b"\x00\x01\x02 garbage\r\n\r\n",
                    b"GET / HTTP/1.0\r\n" + b"X: y\r\n" * 200 + b"\r\n"]:
            with self.subTest(raw=raw[:30]):
                self.assertIn(exchange(self.port, raw)[0], (400, 431))

    def test_no_traceback_after_hostile_requests(self):
        for target in [b"/%00", b"/fifo.js", b"/out.txt", b"/%ff"]:
            get(self.port, target)
        exchange(self.port, b"\x00\x01\x02 garbage\r\n\r\n")
        with socket.create_connection(("127.0.0.1", self.port)) as connection:
            connection.sendall(b"GET /quavex.wasm HTTP/1.0\r\n\r\n")  # and goes away unread
        self.assertEqual(get(self.port, b"/")[0], 200)  # still serving
        self.errors.seek(0)
        self.assertEqual(self.errors.read(), "")


class IdleConnectionTest(unittest.TestCase):
    def test_an_idle_connection_is_closed(self):
        with tempfile.TemporaryDirectory() as top:
            server = make_server(build_site(top), idle_seconds=0.5)
            threading.Thread(target=server.serve_forever, daemon=True).start()
            try:
                start = time.monotonic()
                with socket.create_connection(server.server_address, timeout=10) as connection:
                    connection.sendall(b"GET / HTT")  # and nothing more
                    self.assertEqual(connection.recv(100), b"")  # closed by the server
                self.assertLess(time.monotonic() - start, 5)
            finally:
                server.shutdown()
                server.server_close()


class CommandLineTest(unittest.TestCase):
    def test_refused_in_one_line(self):
        with tempfile.TemporaryDirectory() as top:
            site = build_site(top)
            for arguments in [[site, "abc"], [site, "70000"], [site, "-1"], [site, "80x"],
                              [site, "\u00b2"], [site, "\u0661\u0662"],  # digits, not ASCII ones
                              [os.path.join(top, "missing")],
                              [os.path.join(top, "secret.txt")], []]:
                with self.subTest(arguments=arguments):
                    run = subprocess.run([sys.executable, SERVER] + arguments,
                                         capture_output=True, text=True, timeout=20)
                    self.assertNotEqual(run.returncode, 0)
                    self.assertEqual(run.stdout, "")
                    self.assertEqual(len(run.stderr.splitlines()), 1, run.stderr)
                    self.assertNotIn("Traceback", run.stderr)


if __name__ == "__main__":
    unittest.main()
