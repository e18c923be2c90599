#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Serves a folder (the web page) on 127.0.0.1, as any static server would."""

import functools
import http.server
import sys


class QuietHandler(http.server.SimpleHTTPRequestHandler):
    # Browsers compile WebAssembly while it downloads only with this type.
    extensions_map = {**http.server.SimpleHTTPRequestHandler.extensions_map,
                      ".wasm": "application/wasm", ".js": "text/javascript"}

    def log_message(self, *args):
        pass


def make_server(directory, port=0):
    handler = functools.partial(QuietHandler, directory=directory)
    return http.server.ThreadingHTTPServer(("127.0.0.1", port), handler)


def main():
    directory = sys.argv[1]
    port = int(sys.argv[2]) if len(sys.argv) > 2 else 8080
    try:
        server = make_server(directory, port)
    except OSError as error:
        print("Port %d: %s; taking a free one" % (port, error.strerror), file=sys.stderr)
        server = make_server(directory, 0)
    print("Quavex is served at http://127.0.0.1:%d/ (Ctrl+C stops it)" % server.server_address[1],
          flush=True)
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass


if __name__ == "__main__":
    main()
