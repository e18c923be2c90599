#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# A machine without FFmpeg's and libx264's development files: configured the
# plain way (no option given), the build has quavex and quavex-record, and
# `quavex-record --video` says in one line that this build has no video
# (exit 2, nothing written) while everything else records as usual. The
# libraries are made absent to the build by a pkg-config that finds none of
# their modules (the build looks for them through pkg-config only).
#   tests/system/no_video_test.sh BUILD_DIR [CMAKE_ARGUMENT...]
set -uo pipefail
source_dir=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:?build directory}
shift
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

real_pkg_config=$(command -v pkg-config) || { echo "FAIL: no pkg-config"; exit 1; }
cat >"$work/pkg-config" <<SH
#!/bin/sh
# pkg-config on a machine without FFmpeg's and libx264's development files.
for argument in "\$@"; do
  case "\$argument" in
    libavformat* | libavcodec* | libavutil* | x264*)
      echo "Package \$argument was not found in the pkg-config search path." >&2
      exit 1 ;;
  esac
done
exec "$real_pkg_config" "\$@"
SH
chmod +x "$work/pkg-config"

rm -rf "$build"
mkdir -p "$build" && build=$(cd "$build" && pwd)
cmake -S "$source_dir" -B "$build" -DPKG_CONFIG_EXECUTABLE="$work/pkg-config" "$@" \
  >"$work/configure.log" 2>&1 || { cat "$work/configure.log"; exit 1; }
grep -q 'quavex-record without --video' "$work/configure.log" ||
  fail "configuring does not say that there is no video"
grep -q '^QX_HAVE_VIDEO:INTERNAL=0$' "$build/CMakeCache.txt" || fail "the build has video"
cmake --build "$build" -j"${QX_JOBS:-$(nproc)}" --target quavex quavex-record \
  >"$work/build.log" 2>&1 || { tail -n 30 "$work/build.log"; exit 1; }
[[ ! -e "$build/quavex-video.so" ]] || fail "a video module was built"
if ldd "$build/quavex-record" | grep -E 'libav|x264'; then
  fail "quavex-record links FFmpeg or libx264"
fi

# --video: one line, exit 2, no file.
(cd "$work" && "$build/quavex-record" --dir "$build/share" --keys 1 --video x.mp4 \
  >"$work/out" 2>"$work/err")
code=$?
[[ $code -eq 2 ]] || fail "--video: exit code $code"
[[ $(wc -l <"$work/err") -eq 1 ]] && grep -q '^quavex-record: this build has no video' "$work/err" ||
  fail "--video: $(cat "$work/err")"
[[ ! -s "$work/out" && ! -e "$work/x.mp4" ]] || fail "--video: something was written"
echo "--video: exit code $code, $(cat "$work/err")"
"$build/quavex-record" --help | grep -q -- '--video.*not in this build' ||
  fail "--help does not say that --video is not in this build"

# The rest records as in any build.
(cd "$work" && "$build/quavex-record" --dir "$build/share" --keys 20 --wav run.wav \
  --screenshot run.png --state run.json 2>/dev/null) || fail "recording without --video failed"
grep -q '"script_bytes_taken":20' "$work/run.json" && [[ -s "$work/run.wav" && -s "$work/run.png" ]] ||
  fail "the recording's files"
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
[[ $("$build/quavex" --version) == "quavex $version" ]] || fail "quavex --version"

[[ $failures -eq 0 ]] || { echo "no-video build: $failures failures"; exit 1; }
echo "no-video build test passed"
