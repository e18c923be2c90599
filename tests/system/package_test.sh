#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds the Debian package of a configured build with CPack and checks it
# without installing it: the control fields (name, the project's version,
# architecture, the library dependencies found by dpkg-shlibdeps), the exact
# list of files, and that the programs it holds run on the data it holds.
#   tests/system/package_test.sh BUILD_DIR
set -euo pipefail
build=$(cd "${1:?build directory}" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
[[ -n "$version" ]] || { echo "FAIL: no project version in $build/CMakeCache.txt"; exit 1; }
grep -q '^CMAKE_BUILD_TYPE:STRING=Release$' "$build/CMakeCache.txt" ||
  fail "the package is to be built from a Release build"
grep -q '^QX_HAVE_VIDEO:INTERNAL=1$' "$build/CMakeCache.txt" ||
  fail "the package is to be built with the recorder's video module (QX_VIDEO=ON)"

rm -f "$build"/quavex_*.deb
(cd "$build" && cpack -G DEB >"$work/cpack.log" 2>&1) || { cat "$work/cpack.log"; exit 1; }
arch=$(dpkg --print-architecture)
deb="$build/quavex_${version}_${arch}.deb"
[[ -f "$deb" ]] || { echo "FAIL: $deb not made"; ls "$build"/*.deb 2>/dev/null; exit 1; }

# ---- control fields ----------------------------------------------------------
field() { dpkg-deb -f "$deb" "$1"; }
[[ "$(field Package)" == quavex ]] || fail "Package is '$(field Package)'"
[[ "$(field Version)" == "$version" ]] || fail "Version '$(field Version)', project $version"
[[ "$(field Architecture)" == "$arch" ]] || fail "Architecture '$(field Architecture)'"
for f in Maintainer Description Section Homepage Installed-Size; do
  [[ -n "$(field "$f")" ]] || fail "no $f field"
done
depends=$(field Depends)
depends_names=$(tr ',|' '\n\n' <<<"$depends" | awk '{ print $1 }')
for lib in libc6 libstdc++6 libsdl2-2.0-0 libpng16-16; do
  grep -qFx "$lib" <<<"$depends_names" || fail "Depends lacks $lib: $depends"
done
# The recorder's video module brings FFmpeg's libraries and libx264.
for lib in libavcodec libavformat libx264-; do
  grep -q "^$lib[0-9]" <<<"$depends_names" || fail "Depends lacks $lib: $depends"
done

# ---- the files: exactly these, nothing left out and nothing stray ------------
cat >"$work/expected" <<EOF
usr/bin/quavex
usr/bin/quavex-record
usr/share/applications/quavex.desktop
usr/share/doc/quavex/CHANGELOG.md
usr/share/doc/quavex/README.md
usr/share/doc/quavex/changelog.gz
usr/share/doc/quavex/copyright
usr/share/man/man1/quavex-record.1.gz
usr/share/man/man6/quavex.6.gz
usr/share/metainfo/io.github.quavex.quavex.metainfo.xml
usr/share/quavex/gaudeamu.snd
usr/share/quavex/qvx.hlp
EOF
# Icons in every size the build installs.
(cd "$build" && cmake --install . --prefix "$work/staged" >/dev/null)
if [[ -d "$work/staged/share/icons" ]]; then
  (cd "$work/staged" && find share/icons -type f | sed 's|^|usr/|') >>"$work/expected"
fi
# The recorder's video module, in the library directory the build was configured with.
libdir=$(sed -n 's/^CMAKE_INSTALL_LIBDIR:PATH=//p' "$build/CMakeCache.txt")
echo "usr/$libdir/quavex/quavex-video.so" >>"$work/expected"
LC_ALL=C sort -o "$work/expected" "$work/expected"
dpkg-deb --fsys-tarfile "$deb" | tar -t | sed 's|^\./||' | grep -v '/$' | LC_ALL=C sort \
  >"$work/actual"
diff -u "$work/expected" "$work/actual" >"$work/list.diff" ||
  { fail "file list differs from the expected one:"; cat "$work/list.diff"; }
dpkg-deb --fsys-tarfile "$deb" | tar -tv | awk '$2 != "root/root" { print; bad = 1 } END { exit bad }' ||
  fail "files not owned by root"

# ---- what it holds runs --------------------------------------------------------
root="$work/root"
dpkg-deb -x "$deb" "$root"
for program in quavex quavex-record; do
  out=$("$root/usr/bin/$program" --version) || fail "$program --version failed"
  [[ "$out" == "$program $version" ]] || fail "$program --version says '$out'"
done
(cd "$work" && "$root/usr/bin/quavex-record" --dir "$root/usr/share/quavex" --keys 1 \
  --state state.json 2>/dev/null) || fail "the packaged recorder does not run"
grep -q '"script_bytes_taken":1' "$work/state.json" || fail "the packaged recorder's state"
(cd "$work" && "$root/usr/bin/quavex-record" --dir "$root/usr/share/quavex" --keys 1 \
  --video video.mp4 2>/dev/null && [[ -s video.mp4 ]]) ||
  fail "the packaged recorder makes no video"
zcat "$root/usr/share/man/man6/quavex.6.gz" | grep -q "Quavex $version" ||
  fail "quavex.6 does not carry the version"
grep -q "<release version=\"$version\"" "$root/usr/share/metainfo/"*.metainfo.xml ||
  fail "the metainfo's release is not $version"
appstreamcli validate-tree --no-net --strict "$root" >"$work/validate.log" 2>&1 ||
  { fail "appstreamcli validate-tree:"; cat "$work/validate.log"; }
icon=$(sed -n 's/^Icon=//p' "$root/usr/share/applications/quavex.desktop")
[[ -n "$icon" ]] || fail "the desktop entry has no Icon="
[[ -z "$icon" ]] || compgen -G "$root/usr/share/icons/hicolor/*/apps/$icon.*" >/dev/null ||
  fail "no icon $icon in the hicolor theme"

if [[ $failures -gt 0 ]]; then
  echo "package test: $failures failures ($deb)"
  exit 1
fi
echo "package test passed: $(basename "$deb"), $(wc -l <"$work/actual") files, Depends: $depends"
