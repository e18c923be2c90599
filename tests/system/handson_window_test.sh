#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Hands-on mode (quavex --edit) in a virtual X window:
#   1. waiting for a key it costs under 3 % of a core;
#   2. a session typed into the window with xdotool (notes in two Blocks,
#      saves under new names, the overwrite question, loads, Exit), recorded
#      with --record-input, plays again in quavex-record --edit --input to the
#      same files and the same end, and as a video;
#   3. closing the window with the Score unsaved asks first, and a second
#      close ends it; with the Score saved a close ends it at once;
#   4. SIGTERM with the Score unsaved writes it under a new name first;
#   5. so does a lost display, which keeps the keys recorded so far too.
#   tests/system/handson_window_test.sh BUILD_DIR
set -u
build=$(cd "${1:?build directory}" && pwd)
scripts=$(cd "$(dirname "$0")/../../scripts" && pwd)

if [[ -z "${QX_IN_XVFB:-}" ]]; then
  display=$("$scripts/free_display.sh") || exit 1
  QX_IN_XVFB=1 exec xvfb-run -n "$display" -s "-screen 0 1024x768x24" "$0" "$build"
fi
export SDL_AUDIODRIVER=${SDL_AUDIODRIVER:-dummy}  # no sound card needed

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# Closing a window the way a window manager's close button does.
c++ -o "$work/close_window" "$(dirname "$0")/close_window.cpp" -lX11 || exit 1

# Starts quavex --edit in a fresh directory holding the help file and waits
# for its window and for the editor to read keys: sets pid, wid, dir.
#   start NAME [ARGUMENT...]
start() {
  dir="$work/$1"
  shift
  mkdir -p "$dir" && cp "$build/share/qvx.hlp" "$dir/"
  (cd "$dir" && exec "$build/quavex" --edit "$@" 2>"$dir/stderr") &
  pid=$!
  wid=$(timeout 15 xdotool search --sync --name '^Quavex$' | head -1)
  [[ -n "$wid" ]] || fail "$dir: no window titled Quavex"
  sleep 8  # calibration, the title, the working screen sliding in
  xdotool windowfocus --sync "$wid" 2>/dev/null
}

# Waits up to $1 seconds for quavex to end; sets code (or fails).
await_end() {
  local tenths=$(($1 * 10))
  for ((i = 0; i < tenths; ++i)); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  if kill -0 "$pid" 2>/dev/null; then
    fail "$2: still running after $1 s"
    kill "$pid"
  fi
  wait "$pid"
  code=$?
}

# The CPU time of a process so far, in clock ticks.
cpu_ticks() { awk '{ print $14 + $15 }' "/proc/$1/stat"; }

# 1. Waiting for keys costs almost nothing: the share of one core over two
# spells of 4 s, of which the lower counts (a busy machine only adds).
start idle
hz=$(getconf CLK_TCK)
shares=()
for spell in 1 2; do
  before=$(cpu_ticks "$pid")
  sleep 4
  after=$(cpu_ticks "$pid")
  shares+=("$(awk -v t=$((after - before)) -v hz="$hz" 'BEGIN { printf "%.2f", 100 * t / (4 * hz) }')")
done
lowest=$(printf '%s\n' "${shares[@]}" | sort -g | head -1)
echo "idle: ${shares[*]} % of a core"
awk -v s="$lowest" 'BEGIN { exit !(s < 3) }' || fail "idle: $lowest % of a core, not under 3 %"
"$work/close_window" "$wid"  # nothing unsaved: it ends at once
await_end 3 "idle close"
[[ $code -eq 0 ]] || fail "idle close: exit code $code"

# 2. A session typed into the window, recorded, and played again headless.
start session --record-input keys.txt
xdotool key --delay 250 space space Up space
for _ in $(seq 24); do xdotool key --delay 60 Right; done
xdotool key --delay 250 Down Down space ctrl+space \
  F10 s b t w o Return \
  s d s o n g Return \
  s d Return y \
  Escape space \
  F10 l d Return y \
  l b t w o Return \
  s d f i n a l Return \
  q
await_end 20 "session"
[[ $code -eq 0 ]] || fail "session: exit code $code ($(cat "$dir/stderr"))"
session=$dir
ls -a "$session" | grep -q '\.tmp$' && fail "session: a temporary file left behind"
for f in keys.txt two.snd song.qvs final.qvs; do
  [[ -s "$session/$f" ]] || fail "session: no $f"
done
grep -q '^# The key events of a quavex --edit session' "$session/keys.txt" ||
  fail "session: keys.txt has no heading"

replay="$work/replay"
mkdir -p "$replay" && cp "$build/share/qvx.hlp" "$replay/"
video=()
[[ $(sed -n 's/^QX_HAVE_VIDEO:INTERNAL=//p' "$build/CMakeCache.txt") == 1 ]] &&
  video=(--video "$work/session.mp4")
"$build/quavex-record" --edit --dir "$replay" --input "$session/keys.txt" \
  --state "$work/replay.json" "${video[@]}" >"$work/replay.out" 2>&1 ||
  fail "replay: quavex-record failed: $(cat "$work/replay.out")"
grep -q "the program ended (exit_item, exit code 0)" "$work/replay.out" ||
  fail "replay: did not end by Exit: $(cat "$work/replay.out")"
for f in two.snd song.qvs final.qvs; do
  cmp -s "$session/$f" "$replay/$f" || fail "replay: $f differs from the window's"
done
# The end state's Score is the final Score file, byte for byte.
python3 - "$work/replay.json" "$session/final.qvs" <<'PY' || fail "replay: the state's Score is not final.qvs"
import json, sys
state = json.load(open(sys.argv[1]))
file = bytearray()
for block in state["score"]:
    file.append(0xFF)
    for row in block:
        file.extend(row)
sys.exit(0 if bytes(file) == open(sys.argv[2], "rb").read() else 1)
PY
if [[ ${#video[@]} -gt 0 ]]; then
  [[ -s "$work/session.mp4" ]] || fail "replay: no video"
fi
echo "session: $(grep -c ' down ' "$session/keys.txt") key presses replayed: $(cat "$work/replay.out")"

# 3. Closing with the Score unsaved asks first; a second close ends it.
start close
xdotool key space
sleep 1
"$work/close_window" "$wid"
sleep 2
kill -0 "$pid" 2>/dev/null || fail "close: ended at the first close, with the Score unsaved"
"$work/close_window" "$wid"
await_end 3 "close twice"
[[ $code -eq 0 ]] || fail "close twice: exit code $code"

# 4. SIGTERM with the Score unsaved: the Score under a new name (never over a
# file), standard error saying where, then the end in order with 143.
start rescue
echo "someone else's" >"$dir/rescue1.qvs"
xdotool key space
sleep 1
kill -TERM "$pid"
await_end 5 "SIGTERM"
[[ $code -eq 143 ]] || fail "SIGTERM: exit code $code"
[[ $(cat "$dir/rescue1.qvs") == "someone else's" ]] || fail "SIGTERM: rescue1.qvs overwritten"
grep -qx "quavex: the Score was not saved: it is written to rescue2.qvs" "$dir/stderr" ||
  fail "SIGTERM: standard error: $(cat "$dir/stderr")"
[[ $(stat -c %s "$dir/rescue2.qvs" 2>/dev/null) == 6090 ]] || fail "SIGTERM: no Score file"
"$build/quavex-block" to-text "$dir/rescue2.qvs" | grep -q '^e   B3  -' ||
  fail "SIGTERM: the rescued Score lacks the note entered"
echo "SIGTERM: exit code $code, $(cat "$dir/stderr")"

# 5. The display lost (its X server ended) with the Score unsaved: the
# display's line, then the Score under a new name and the keys recorded so
# far kept under their name, and exit code 1.
lost=$("$scripts/free_display.sh") || fail "no free display number for the lost display"
Xvfb ":$lost" -screen 0 640x480x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
for ((i = 0; i < 50; ++i)); do [[ -e /tmp/.X11-unix/X$lost ]] && break; sleep 0.1; done
DISPLAY=":$lost" start lost --record-input keys.txt
DISPLAY=":$lost" xdotool key space
sleep 1
kill "$xvfb"
wait "$xvfb" 2>/dev/null
await_end 5 "lost display"
[[ $code -eq 1 ]] || fail "lost display: exit code $code"
[[ $(cat "$dir/stderr") == "quavex: lost the connection to the display :$lost
quavex: the Score was not saved: it is written to rescue1.qvs" ]] ||
  fail "lost display: standard error: $(cat "$dir/stderr")"
"$build/quavex-block" to-text "$dir/rescue1.qvs" | grep -q '^e   B3  -' ||
  fail "lost display: the rescued Score lacks the note entered"
grep -q ' down ' "$dir/keys.txt" 2>/dev/null || fail "lost display: the keys recorded are lost"
echo "lost display: exit code $code, $(tr '\n' ' ' <"$dir/stderr")"

[[ $failures -eq 0 ]] && echo "hands-on window test passed"
exit $((failures > 0))
