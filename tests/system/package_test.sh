#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds the Debian packages of a configured build with CPack, quavex and
# quavex-video (the recorder's video module), and checks them without
# installing them: the control fields (names, the project's version,
# architecture, the library dependencies found by dpkg-shlibdeps: FFmpeg and
# libx264 only for quavex-video, which quavex recommends), that quavex's
# dependencies reach no FFmpeg, the exact list of files of each, lintian
# without an error or a warning, and that the programs run on the data they
# hold, with and without the video module, as the manual page's examples
# show.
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

rm -f "$build"/quavex_*.deb "$build"/quavex-video_*.deb
(cd "$build" && cpack -G DEB >"$work/cpack.log" 2>&1) || { cat "$work/cpack.log"; exit 1; }
arch=$(dpkg --print-architecture)
deb="$build/quavex_${version}_${arch}.deb"
video_deb="$build/quavex-video_${version}_${arch}.deb"
for made in "$deb" "$video_deb"; do
  [[ -f "$made" ]] || { echo "FAIL: $made not made"; ls "$build"/*.deb 2>/dev/null; exit 1; }
done

# ---- control fields ----------------------------------------------------------
field() { dpkg-deb -f "$1" "$2"; }
names() { tr ',|' '\n\n' <<<"$1" | awk '{ print $1 }'; }
for made in "$deb" "$video_deb"; do
  [[ "$(field "$made" Version)" == "$version" ]] || fail "$made: Version, project $version"
  [[ "$(field "$made" Architecture)" == "$arch" ]] || fail "$made: Architecture"
  for f in Maintainer Description Section Homepage Installed-Size; do
    [[ -n "$(field "$made" "$f")" ]] || fail "$made: no $f field"
  done
done
[[ "$(field "$deb" Package)" == quavex ]] || fail "Package is '$(field "$deb" Package)'"
[[ "$(field "$video_deb" Package)" == quavex-video ]] ||
  fail "Package is '$(field "$video_deb" Package)'"
depends=$(field "$deb" Depends)
for lib in libc6 libstdc++6 libsdl2-2.0-0 libpng16-16; do
  names "$depends" | grep -qFx "$lib" || fail "quavex: Depends lacks $lib: $depends"
done
# The window and the recorder need no FFmpeg: the video module brings it.
if names "$depends" | grep -qE '^(libav|libx264|libsw)'; then
  fail "quavex depends on FFmpeg or libx264: $depends"
fi
[[ "$(field "$deb" Recommends)" == quavex-video ]] ||
  fail "quavex recommends '$(field "$deb" Recommends)', not quavex-video"
video_depends=$(field "$video_deb" Depends)
grep -qF "quavex (= $version)" <<<"$video_depends" ||
  fail "quavex-video does not depend on quavex $version: $video_depends"
for lib in libavcodec libavformat libx264-; do
  names "$video_depends" | grep -q "^$lib[0-9]" || fail "quavex-video lacks $lib: $video_depends"
done
# quavex alone installs without FFmpeg: nothing its dependencies need, to
# the end of the chain, is part of it.
# shellcheck disable=SC2046
closure=$(apt-cache depends --recurse --no-recommends --no-suggests --no-conflicts --no-breaks \
  --no-replaces --no-enhances $(names "$depends") 2>/dev/null | grep -v '^ ' | sort -u)
[[ -n "$closure" ]] || fail "apt-cache knows none of quavex's dependencies"
if grep -qE '^(libav|libx264|libsw|ffmpeg)' <<<"$closure"; then
  fail "quavex's dependencies bring FFmpeg: $(grep -E '^(libav|libx264|ffmpeg)' <<<"$closure" |
    tr '\n' ' ')"
fi

# ---- the files: exactly these, nothing left out and nothing stray ------------
cat >"$work/expected" <<EOF
usr/bin/quavex
usr/bin/quavex-block
usr/bin/quavex-record
usr/share/applications/quavex.desktop
usr/share/doc/quavex/CHANGELOG.md.gz
usr/share/doc/quavex/README.md.gz
usr/share/doc/quavex/changelog.gz
usr/share/doc/quavex/copyright
usr/share/man/man1/quavex-block.1.gz
usr/share/man/man1/quavex-record.1.gz
usr/share/man/man6/quavex.6.gz
usr/share/metainfo/io.github.quavex.quavex.metainfo.xml
usr/share/quavex/gaudeamu.snd
usr/share/quavex/qvx.hlp
EOF
# The README's pictures beside it, and icons in every size the build installs.
(cd "$build" && cmake --install . --prefix "$work/staged" >/dev/null)
(cd "$work/staged" && find share/doc/quavex/docs share/icons -type f | sed 's|^|usr/|') \
  >>"$work/expected"
# The recorder's video module, in the library directory the build was configured with.
libdir=$(sed -n 's/^CMAKE_INSTALL_LIBDIR:PATH=//p' "$build/CMakeCache.txt")
cat >"$work/expected-video" <<EOF
usr/$libdir/quavex/quavex-video.so
usr/share/doc/quavex-video/changelog.gz
usr/share/doc/quavex-video/copyright
EOF
listing() { dpkg-deb --fsys-tarfile "$1" | tar -t | sed 's|^\./||' | grep -v '/$' | LC_ALL=C sort; }
for pair in "$deb:expected" "$video_deb:expected-video"; do
  made=${pair%%:*} list=$work/${pair##*:}
  LC_ALL=C sort -o "$list" "$list"
  listing "$made" >"$list.actual"
  diff -u "$list" "$list.actual" >"$list.diff" ||
    { fail "$(basename "$made"): file list differs from the expected one:"; cat "$list.diff"; }
  dpkg-deb --fsys-tarfile "$made" | tar -tv |
    awk '$2 != "root/root" { print; bad = 1 } END { exit bad }' ||
    fail "$(basename "$made"): files not owned by root"
done
grep -q '^usr/share/doc/quavex/docs/.*\.png$' "$work/expected" || fail "no README picture installed"
# Every picture the installed README shows is beside it, every other link
# of docs/ goes to the home page.
zcat "$build/doc/README.md.gz" | grep -o '](docs/[^)]*)' | sed 's/^](//; s/)$//' |
  while read -r link; do
    grep -qFx "usr/share/doc/quavex/$link" "$work/expected" ||
      echo "the installed README links $link, which is not installed"
  done >"$work/links"
[[ ! -s "$work/links" ]] || fail "$(cat "$work/links")"

# ---- lintian: no error, no warning ----------------------------------------------
lintian --fail-on error,warning "$deb" "$video_deb" \
  >"$work/lintian.log" 2>&1 || { fail "lintian:"; grep -v '^running with root' "$work/lintian.log"; }

# ---- what they hold runs --------------------------------------------------------
# quavex alone, then with quavex-video unpacked beside it.
root="$work/root"
dpkg-deb -x "$deb" "$root"
for program in quavex quavex-record quavex-block; do
  out=$("$root/usr/bin/$program" --version) || fail "$program --version failed"
  [[ "$out" == "$program $version" ]] || fail "$program --version says '$out'"
done
# The manual page's examples: with --dir, and without it from any directory.
mkdir "$work/run"
(cd "$work/run" && "$root/usr/bin/quavex-record" --dir "$root/usr/share/quavex" --keys 1 \
  --wav demo.wav --screenshot end.png 2>/dev/null) || fail "the packaged recorder does not run"
[[ -s "$work/run/demo.wav" && -s "$work/run/end.png" ]] || fail "the packaged recorder's outputs"
(cd "$work/run" && "$root/usr/bin/quavex-record" --keys 200 --log keys.jsonl --state state.json \
  2>"$work/run/found.err") || fail "the packaged recorder without --dir does not run"
grep -q '"script_bytes_taken":200' "$work/run/state.json" || fail "the packaged recorder's state"
grep -q "^quavex-record: the data in $root/usr/bin/../share/quavex " "$work/run/found.err" ||
  fail "without --dir, the data not found or not named: $(cat "$work/run/found.err")"
(cd "$work/run" && "$root/usr/bin/quavex-record" --press-key 5000:30 --state pressed.json \
  2>/dev/null) || fail "the packaged recorder with a key pressed does not run"
grep -q '"how":"user_stop"' "$work/run/pressed.json" || fail "a key pressed ends no run"
(cd "$work/run" && "$root/usr/bin/quavex-record" --dir "$root/usr/share/quavex" --keys 1 \
  --video video.mp4 2>"$work/run/novideo.err") && fail "without quavex-video, a video was made"
grep -q 'video module quavex-video.so is not installed' "$work/run/novideo.err" ||
  fail "without quavex-video: $(cat "$work/run/novideo.err")"
dpkg-deb -x "$video_deb" "$root"
(cd "$work/run" && "$root/usr/bin/quavex-record" --dir "$root/usr/share/quavex" --keys 1 \
  --video video.mp4 2>/dev/null && [[ -s video.mp4 ]]) ||
  fail "the packaged recorder with quavex-video makes no video"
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
  echo "package test: $failures failures ($deb, $video_deb)"
  exit 1
fi
echo "package test passed: $(basename "$deb") ($(wc -l <"$work/expected.actual") files)," \
  "Depends: $depends; $(basename "$video_deb"), Depends: $video_depends"
