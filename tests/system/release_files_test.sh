#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The files a distribution reads besides the programs: the AppStream metainfo
# (appstreamcli), the desktop entry (desktop-file-validate) and the manual
# pages (man's own warnings), and every option of the recorder in its page.
#   tests/system/release_files_test.sh BUILD_DIR
set -uo pipefail
build=$(cd "${1:?build directory}" && pwd)
source_dir=$(cd "$(dirname "$0")/../.." && pwd)
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

for metainfo in "$build"/*.metainfo.xml; do
  appstreamcli validate --no-net --strict "$metainfo" || fail "appstreamcli validate $metainfo"
done
desktop-file-validate "$source_dir/data/quavex.desktop" || fail "desktop-file-validate"
for page in quavex.6 quavex-record.1 quavex-block.1; do
  warnings=$(MANWIDTH=80 man --warnings -l "$build/doc/$page" 2>&1 >/dev/null)
  [[ -z "$warnings" ]] || fail "$page: $warnings"
done

# Every option the recorder's --help names is described in its manual page.
page_text=$(MANWIDTH=200 man -l "$build/doc/quavex-record.1" 2>/dev/null)
for option in $("$build/quavex-record" --help | grep -o -- '--[a-z][a-z-]*' | sort -u); do
  grep -q -- "$option" <<<"$page_text" || fail "quavex-record.1 does not describe $option"
done

[[ $failures -eq 0 ]] || { echo "release files: $failures failures"; exit 1; }
echo "release files test passed"
