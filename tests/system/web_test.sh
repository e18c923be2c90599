#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The web page in a headless chromium against the recorder of a native build,
# and the editor in it:
#   tests/system/web_test.sh [NATIVE_BUILD_DIR [WEB_BUILD_DIR [CMAKE_ARGUMENT...]]]
# (defaults build and build-web; the native build must have quavex-record).
# CMake arguments go to the web build (scripts/web_build.sh).
set -euo pipefail
cd "$(dirname "$0")/../.."
native="${1:-build}"
web="${2:-build-web}"
shift $(($# < 2 ? $# : 2))
scripts/web_build.sh "$web" "$@"
# The page's build compiles what the page runs: not the window, not the headless host.
if cmake --build "$web" --target help | grep -E 'quavex_(sdl|headless)$'; then
  echo "FAIL: the web build has a target of the window or the headless host"
  exit 1
fi
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
# Debian's python has the websocket and numpy modules the test uses.
/usr/bin/python3 tests/web/browser_test.py "$web/site" "$native/quavex-record" "$native/share" \
  "$work"
# The editor in the page: files, share links, its keys and taps.
/usr/bin/python3 tests/web/editor_test.py "$web/site" "$native/quavex-record" "$native/share" \
  "$work"
