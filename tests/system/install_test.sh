#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Installs the build into a scratch prefix and checks that the programs, the
# data files and the desktop entry land in the usual places, and that the
# installed recorder runs on the installed data.
#   tests/system/install_test.sh BUILD_DIR
set -euo pipefail
build=$(cd "${1:?build directory}" && pwd)
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
cmake --install "$build" --prefix "$prefix" >/dev/null
for f in bin/quavex bin/quavex-record bin/quavex-block share/quavex/qvx.hlp share/quavex/gaudeamu.snd \
  share/applications/quavex.desktop share/icons/hicolor/scalable/apps/quavex.svg \
  share/icons/hicolor/{32x32,64x64,128x128,256x256}/apps/quavex.png \
  share/metainfo/io.github.quavex.quavex.metainfo.xml share/man/man6/quavex.6.gz \
  share/man/man1/quavex-record.1.gz share/man/man1/quavex-block.1.gz \
  share/doc/quavex/copyright; do
  [[ -e "$prefix/$f" ]] || { echo "FAIL: $f not installed"; exit 1; }
done
grep -q '^Exec=quavex$' "$prefix/share/applications/quavex.desktop"
# The desktop entry names the icon that was installed.
grep -q '^Icon=quavex$' "$prefix/share/applications/quavex.desktop"
cd "$prefix"
"$prefix/bin/quavex-record" --dir "$prefix/share/quavex" --keys 1 --state state.json 2>/dev/null
grep -q '"current_block":1' state.json || grep -q '"current_block": 1' state.json
# The installed recorder finds its video module below the prefix it was
# installed to (when the build has one).
if [[ $(sed -n 's/^QX_HAVE_VIDEO:INTERNAL=//p' "$build/CMakeCache.txt") == 1 ]]; then
  "$prefix/bin/quavex-record" --dir "$prefix/share/quavex" --keys 1 --video video.mp4 2>/dev/null
  [[ -s video.mp4 ]] || { echo "FAIL: the installed recorder made no video"; exit 1; }
fi
# The installed block tool reads the installed block file.
"$prefix/bin/quavex-block" to-text "$prefix/share/quavex/gaudeamu.snd" | grep -q '^q   B4  G4' ||
  { echo "FAIL: the installed quavex-block cannot read gaudeamu.snd"; exit 1; }
echo "install test passed"
