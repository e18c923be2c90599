#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Runs quavex in a virtual X display: the window appears under its title and
# shows the picture, a real key ends the program with exit code 0, and so
# does closing the window; stop signals end it with their codes, and a lost
# display with our own line; under a window manager a double click toggles
# full screen.
#   tests/system/window_test.sh BUILD_DIR [SCREENSHOT]
set -u
build=$(cd "${1:?build directory}" && pwd)
shot=${2:-/tmp/quavex_window.png}
scripts=$(cd "$(dirname "$0")/../../scripts" && pwd)

if [[ -z "${QX_IN_XVFB:-}" ]]; then
  display=$("$scripts/free_display.sh") || exit 1
  QX_IN_XVFB=1 exec xvfb-run -n "$display" -s "-screen 0 1024x768x24" "$0" "$build" "$shot"
fi
export SDL_AUDIODRIVER=${SDL_AUDIODRIVER:-dummy}  # no sound card needed

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Closing a window the way a window manager's close button does.
c++ -o "$work/close_window" "$(dirname "$0")/close_window.cpp" -lX11 || exit 1

failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# Starts quavex in the data directory and waits for its window: sets pid, wid.
#   start LABEL [STDERR_FILE [ENV_ARGUMENT...]]
# LABEL begins the failure message; the ENV_ARGUMENTs (NAME=VALUE, -u NAME)
# change its environment as env(1) does.
start() {
  local label=$1 err=${2:-}
  shift
  [[ $# -eq 0 ]] || shift
  (cd "$build/share" || exit 1; [[ -z "$err" ]] || exec 2>"$err"; exec env "$@" "$build/quavex") &
  pid=$!
  wid=$(timeout 15 xdotool search --sync --name '^Quavex$' | head -1)
  [[ -n "$wid" ]] || fail "$label: no window titled Quavex"
}

# Waits up to $1 seconds for quavex ($pid) to end and sets `code`; one that
# goes on is a failure ($2 names it) and is killed.
wait_for_end() {
  local tenths=$(($1 * 10)) what=$2
  for ((i = 0; i < tenths; ++i)); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  if kill -0 "$pid" 2>/dev/null; then
    fail "$what: still running after $1 s"
    kill -9 "$pid"
  fi
  wait "$pid"
  code=$?
}

# Waits up to $1 seconds for quavex to end; expects exit code 0.
expect_exit_0() {
  wait_for_end "$1" "$2"
  [[ $code -eq 0 ]] || fail "$2: exit code $code"
  echo "$2: exit code $code"
}

# 1. A real key ends the program once the key reader runs; the window
# carries the program's icon.
start "key press"
icon=$(xprop -id "$wid" _NET_WM_ICON 2>/dev/null | head -1)
[[ $icon == *"Icon (32 x 32)"* ]] || fail "no 32 x 32 window icon ($icon)"
sleep 6  # start-up: calibration, title, the working screen slides in
import -window root "$shot" || fail "no screenshot"
xdotool windowfocus --sync "$wid" 2>/dev/null
xdotool key --delay 50 a
expect_exit_0 3 "key press"

# 2. Closing the window ends it too, at any time.
start "window closed"
sleep 2
"$work/close_window" "$wid" || fail "cannot send the close message"
expect_exit_0 3 "window closed"

# 2b. Alt held down before the program starts: no title, the window stays
# black until the working screen slides in.
(xdotool keydown Alt_L sleep 3 keyup Alt_L &)
sleep 0.3
start "alt"
# The window is mapped by now; the working screen starts to slide in some
# 1.2 s after the start, so look well before it.
sleep 0.1
import -window "$wid" "$work/alt.png" || fail "alt: no screenshot"
[[ $(convert "$work/alt.png" -format '%[fx:maxima]' info:) == 0 ]] ||
  fail "alt: something shows before the working screen slides in"
sleep 3
"$work/close_window" "$wid" || fail "cannot send the close message"
expect_exit_0 3 "alt held at the start"

# 3. Without a sound device it runs silently, says so once, and still ends on a key.
start "silent" "$work/silent.err" SDL_AUDIODRIVER=no_such_device
sleep 6
xdotool windowfocus --sync "$wid" 2>/dev/null
xdotool key --delay 50 a
expect_exit_0 3 "silent run"
lines=$(wc -l <"$work/silent.err")
notices=$(grep -c "^quavex: no audio device" "$work/silent.err")
[[ $notices -eq 1 && $lines -eq 1 ]] ||
  fail "silent: expected one line, the notice about the sound device, got: $(cat "$work/silent.err")"

# 3b. With the sound drivers tried as they come (on a machine without a sound
# card the audio library has its own complaints): nothing on the terminal but
# our notice, if there is no device.
start "default sound" "$work/default.err" -u SDL_AUDIODRIVER
sleep 1
"$work/close_window" "$wid" || fail "cannot send the close message"
expect_exit_0 3 "default sound"
if [[ -s "$work/default.err" ]]; then
  [[ $(wc -l <"$work/default.err") -eq 1 ]] && grep -q "^quavex: no audio device" "$work/default.err" ||
    fail "default sound: more than our one notice: $(cat "$work/default.err")"
fi

# 3c. SIGTERM, SIGINT and SIGHUP end it in order with 143, 130 and 129, as a
# shell reports a process those signals ended.
for signal_code in TERM:143 INT:130 HUP:129; do
  name=${signal_code%%:*} expected=${signal_code##*:}
  start "SIG$name" "$work/signal.err"
  sleep 2
  kill -s "$name" "$pid"
  wait_for_end 3 "SIG$name"
  [[ $code -eq $expected ]] || fail "SIG$name: exit code $code, not $expected"
  [[ ! -s "$work/signal.err" ]] || fail "SIG$name: $(cat "$work/signal.err")"
  echo "SIG$name: exit code $code"
done

# 3d. The display lost while it runs (its X server ended): our own line and
# a nonzero exit code, not Xlib's words.
lost=$("$scripts/free_display.sh") || fail "no free display number for the lost display"
Xvfb ":$lost" -screen 0 640x480x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
for ((i = 0; i < 50; ++i)); do [[ -e /tmp/.X11-unix/X$lost ]] && break; sleep 0.1; done
(cd "$build/share" || exit 1; DISPLAY=":$lost" exec "$build/quavex" 2>"$work/lost.err") &
pid=$!
DISPLAY=":$lost" timeout 15 xdotool search --sync --name '^Quavex$' >/dev/null 2>&1 ||
  fail "lost display: no window"
sleep 2
kill "$xvfb"
wait "$xvfb" 2>/dev/null
wait_for_end 5 "lost display"
[[ $code -ne 0 ]] || fail "lost display: exit code 0"
[[ $(cat "$work/lost.err") == "quavex: lost the connection to the display :$lost" ]] ||
  fail "lost display: message: $(cat "$work/lost.err")"
echo "lost display: exit code $code, $(cat "$work/lost.err")"

# 3e. Under a window manager a double click toggles full screen (the whole
# 1024 x 768 screen of this display, the picture drawn anew on it) and back;
# clicks are no keys: a key still ends the program afterwards.
window_size() { xwininfo -id "$wid" | awk '/Width:/ { w = $2 } /Height:/ { h = $2 } END { print w "x" h }'; }
XDG_CONFIG_HOME="$work" XDG_CACHE_HOME="$work" openbox --sm-disable >"$work/wm.log" 2>&1 &
wm=$!
for ((i = 0; i < 50; ++i)); do
  xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id" && break
  sleep 0.1
done
start "full screen"
sleep 2
windowed=$(window_size)
xdotool mousemove --window "$wid" 100 100 click --repeat 2 --delay 80 1
sleep 1
[[ $(window_size) == 1024x768 ]] || fail "full screen: the window is $(window_size) after a double click"
xprop -id "$wid" _NET_WM_STATE | grep -q _NET_WM_STATE_FULLSCREEN ||
  fail "full screen: not in the full-screen state ($(xprop -id "$wid" _NET_WM_STATE))"
import -window "$wid" "$work/full.png" || fail "full screen: no screenshot"
[[ $(identify -format '%[fx:maxima]' "$work/full.png") != 0 ]] ||
  fail "full screen: the picture is not drawn on the full screen"
xdotool mousemove --window "$wid" 100 100 click --repeat 2 --delay 80 1
sleep 1
[[ $(window_size) == "$windowed" ]] ||
  fail "full screen: $(window_size) after the second double click, not $windowed"
xdotool windowfocus --sync "$wid" 2>/dev/null
xdotool key --delay 50 a
expect_exit_0 3 "full screen and back, then a key"
kill "$wm"
wait "$wm" 2>/dev/null

# 4. Without a display: a clear message and a nonzero exit code; a display
# that is named but cannot be opened is said to be that.
(cd "$build/share" && env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER "$build/quavex" \
  2>"$work/nodisplay.err")
code=$?
[[ $code -ne 0 ]] || fail "no display: exit code 0"
grep -q "^quavex: no display to open a window on (DISPLAY is not set)$" "$work/nodisplay.err" ||
  fail "no display: no message ($(cat "$work/nodisplay.err"))"
echo "no display: exit code $code, $(cat "$work/nodisplay.err")"
n=$("$scripts/free_display.sh") || fail "no free display number to name"
(cd "$build/share" && env -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER DISPLAY=":$n" "$build/quavex" \
  2>"$work/baddisplay.err")
code=$?
[[ $code -ne 0 ]] || fail "display :$n: exit code 0"
[[ $(cat "$work/baddisplay.err") == "quavex: cannot open display :$n" ]] ||
  fail "display :$n: message: $(cat "$work/baddisplay.err")"
echo "display :$n: exit code $code, $(cat "$work/baddisplay.err")"

[[ $failures -eq 0 ]] && echo "window test passed (screenshot: $shot)"
exit $((failures > 0))
