#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Prints Quavex's performance figures: headless speed of one whole round
# (with sound, without it, and with every frame as a picture), the speed of
# recording one round as MP4 and as WebM video,
# the window's CPU share and peak memory over one round under Xvfb, the
# audio renderer's throughput, alias floor, cue tone spurs, rest after an
# Accord and table sizes, and the time from start to the window and to its
# first picture; the web page's size and CPU share in headless chromium.
# The headless rounds are measured beside the same of an earlier revision
# (QX_BENCH_BEFORE, the tree before the second round of sound and speed work
# by default), built once into BUILD_DIR-before; the window's round and
# hands-on mode (wake-ups, CPU) beside those of QX_BENCH_WINDOW_BEFORE (the
# window before its clock ran ahead between sleeps), in BUILD_DIR-window-before.
# Run by hand:  bench/run.sh [BUILD_DIR]
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build-release}
mkdir -p "$build"
build=$(cd "$build" && pwd)
before_rev=${QX_BENCH_BEFORE:-3d7646c}
window_before_rev=${QX_BENCH_WINDOW_BEFORE:-e724963}

echo "== Quavex benchmarks, $(date -u '+%Y-%m-%d %H:%M UTC')"
echo "machine: $(nproc) CPUs, $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2- | sed 's/^ *//')"

if [[ ! -x "$build/quavex" || ! -x "$build/quavex-record" ]]; then
  echo "building Release in $build ..."
  cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null || exit 1
fi
if ! cmake --build "$build" -j"$(nproc)" >"$build/bench_build.log" 2>&1; then
  tail -20 "$build/bench_build.log"
  echo "build failed (whole log: $build/bench_build.log)"
  exit 1
fi
echo "build: $build ($(grep -m1 CMAKE_BUILD_TYPE: "$build/CMakeCache.txt" | cut -d= -f2))"

# An earlier revision (REV) from git, its window and recorder built Release
# without tests into DIR/build; DIR/revision names it once built.
build_revision() {
  local rev=$1 dir=$2
  [[ "$(cat "$dir/revision" 2>/dev/null)" == "$rev" ]] && return 0
  echo "building $rev in $dir ..."
  rm -rf "$dir"
  mkdir -p "$dir/src"
  if git -C "$root" archive "$rev" | tar -x -C "$dir/src" &&
    cmake -S "$dir/src" -B "$dir/build" -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF \
      >"$dir/build.log" 2>&1 &&
    cmake --build "$dir/build" -j"$(nproc)" --target quavex quavex-record >>"$dir/build.log" 2>&1; then
    echo "$rev" >"$dir/revision"
  else
    tail -5 "$dir/build.log"
    echo "$rev did not build (log: $dir/build.log): no figures of it"
    return 1
  fi
}
# The earlier revision for the headless rounds, with the round benchmark
# compiled against its libraries (the recorder's entry points are the same).
before=$build-before
if build_revision "$before_rev" "$before" && [[ ! -x "$before/round_bench" ]]; then
  c++ -O2 -std=c++20 -I"$before/src" -I"$before/build/generated" "$root/bench/round_bench.cpp" \
    -Wl,--start-group $(find "$before/build" -name '*.a') -Wl,--end-group -lpng -lz -ldl \
    -o "$before/round_bench" >>"$before/build.log" 2>&1 ||
    echo "the round benchmark did not build against $before_rev (log: $before/build.log)"
fi
# The window's earlier revision: the last before it let its clock run ahead
# between its sleeps.
window_before=$build-window-before
have_window_before=0
build_revision "$window_before_rev" "$window_before" && have_window_before=1
have_before=0
[[ -x "$before/round_bench" ]] && have_before=1

work=$(mktemp -d)
xvfb_pid=
cleanup() {
  [[ -n "$xvfb_pid" ]] && kill "$xvfb_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

# ---- 1. headless: one whole round, recorded three ways ----------------------
# The CPU time of one round in-process (bench/round_bench.cpp: the program's
# start is not in it), the best of three, the earlier revision's and the
# present one's taking turns. Prints "before now virtual_seconds".
round() {
  local best_before=1e9 best_now=1e9 line virtual=0
  for _ in 1 2 3; do
    if ((have_before)); then
      rm -rf "$work/frames" && mkdir -p "$work/frames"
      line=$("$before/round_bench" 1 --dir "$before/build/share" "$@") &&
        best_before=$(awk -v a="$best_before" -v b="${line% *}" 'BEGIN { print (b < a) ? b : a }')
    fi
    rm -rf "$work/frames" && mkdir -p "$work/frames"
    line=$("$build/round_bench" 1 --dir "$build/share" "$@") || { echo "round_bench failed" >&2; continue; }
    best_now=$(awk -v a="$best_now" -v b="${line% *}" 'BEGIN { print (b < a) ? b : a }')
    virtual=${line#* }
  done
  echo "$best_before $best_now $virtual"
}
print_round() {
  awk -v what="$1" -v b="$2" -v n="$3" -v v="$4" -v target="$5" -v extra="${6:-}" 'BEGIN {
    line = sprintf("  %-12s now %.4f s CPU = %.0f times real time (target %d)", what, n, v / n, target)
    if (b < 1e9) line = line sprintf(", before %.4f s = %.0f times", b, v / b)
    print line extra }'
}
echo "headless round, CPU time in-process, the best of three; before: $before_rev"
read -r b n virtual_s < <(round --wav "$work/round.wav")
print_round "--wav" "$b" "$n" "$virtual_s" 2500
read -r b n _ < <(round)
print_round "no outputs" "$b" "$n" "$virtual_s" 40000
read -r b n _ < <(round --frames "$work/frames")
# The files' bytes, not the disk blocks they take (1210 small files).
frames_mb=$(cat "$work"/frames/*.png | wc -c | awk '{ printf "%.1f", $1 / 1e6 }')
print_round "--frames" "$b" "$n" "$virtual_s" 300 " ($frames_mb MB of PNG now)"
/usr/bin/time -f '%M' -o "$work/peak" "$build/quavex-record" --dir "$build/share" \
  --wav "$work/round.wav" --state "$work/state.json" 2>/dev/null
awk '{ printf "  peak memory of quavex-record --wav --state: %.1f MB\n", $1 / 1024 }' "$work/peak"

# ---- 1b. one whole round as a video (1280 x 960), each container ------------
for ext in mp4 webm; do
  /usr/bin/time -f '%U %S %M %e' -o "$work/time_$ext" \
    "$build/quavex-record" --dir "$build/share" --video "$work/round.$ext" 2>/dev/null ||
    echo "quavex-record --video failed"
  read -r user sys peak_kb wall <"$work/time_$ext"
  awk -v v="$virtual_s" -v u="$user" -v s="$sys" -v m="$peak_kb" -v w="$wall" -v e="$ext" \
    -v b="$(stat -c %s "$work/round.$ext")" 'BEGIN {
    cpu = u + s; if (cpu < 0.01) cpu = 0.01
    printf "video round (--video %s, 1280x960): %.1f s virtual in %.2f s CPU (%.2f s wall) = %.0f times real time, %.1f MB file, peak %.1f MB\n",
           e, v, cpu, w, v / cpu, b / 1e6, m / 1024 }'
done

# ---- 2. the window under Xvfb ---------------------------------------------
# A free display number at random: runs beside other Xvfb users do not race.
display=
n=$("$root/scripts/free_display.sh") && display=:$n
if [[ -z "$display" ]] || ! command -v Xvfb >/dev/null || ! command -v xdotool >/dev/null; then
  echo "window: skipped (needs Xvfb, xdotool and a free display)"
else
  Xvfb "$display" -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
  xvfb_pid=$!
  export DISPLAY=$display SDL_AUDIODRIVER=${SDL_AUDIODRIVER:-dummy}
  for _ in $(seq 50); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done
  clk=$(getconf CLK_TCK)
  round_s=$(awk -v v="$virtual_s" 'BEGIN { printf "%d", v + 4 }')

  # Start to the window mapped and to its first picture that is not all
  # black, timed from outside by a small X client: it starts the program,
  # takes the X server's MapNotify for the window and looks at the window's
  # middle every half millisecond. Five fresh starts; the median is printed.
  watch=$work/start_watch
  if c++ -O2 -std=c++20 -o "$watch" "$root/bench/x11/start_watch.cpp" -lX11 2>"$work/watch.log"; then
    : >"$work/starts"
    for _ in 1 2 3 4 5; do
      line=$("$watch" Quavex "$build/share" "$build/quavex" 2>/dev/null)
      echo "$line" >>"$work/starts"
      started=$(awk '{ print $2 }' <<<"$line")
      [[ -n "$started" ]] && kill "$started" 2>/dev/null
      sleep 0.5
    done
    awk 'BEGIN { n = 0 }
      $4 >= 0 && $6 >= 0 { mapped[n] = $4; first[n] = $6; n++ }
      function median(a, n,   i, j, t) {
        for (i = 0; i < n; i++) for (j = i + 1; j < n; j++) if (a[j] < a[i]) { t = a[i]; a[i] = a[j]; a[j] = t }
        return a[int(n / 2)] }
      END {
        if (n == 0) { print "window: start times not measured"; exit }
        printf "window start (median of %d): mapped %.0f ms after start, first picture %.0f ms after start (range %.0f..%.0f)\n",
               n, median(mapped, n), median(first, n), first[0], first[n - 1] }' "$work/starts"
  else
    echo "window: start times skipped (cannot build bench/x11/start_watch.cpp: $(head -1 "$work/watch.log"))"
  fi

  # Wake-ups: the context switches, voluntary and not, of every thread of
  # the program (its own, and SDL's audio thread), counted from /proc
  # between two moments. Prints "own all".
  wakeups() {
    local total=0 main=0 task switches
    for task in /proc/"$1"/task/*; do
      switches=$(awk '/^(non)?voluntary_ctxt_switches/ { n += $2 } END { print n + 0 }' \
        "$task/status" 2>/dev/null || echo 0)
      total=$((total + switches))
      [[ ${task##*/} == "$1" ]] && main=$switches
    done
    echo "$main $total"
  }
  # One whole round of a window program (BUILD_DIR/quavex in BUILD_DIR/share)
  # from 5 s after its start: its wake-ups, CPU share and peak memory. With
  # a third argument, a key ends it afterwards, as a user would.
  window_round() {
    local dir=$1 what=$2 by_key=${3:-} pid start_ns m0 t0 m1 t1 elapsed_ns
    start_ns=$(date +%s%N)
    (cd "$dir/share" && exec "$dir/quavex") &
    pid=$!
    wid=$(timeout 15 xdotool search --sync --name '^Quavex$' | head -1)
    sleep 5
    read -r m0 t0 < <(wakeups "$pid")
    sleep $((round_s - (($(date +%s%N) - start_ns) / 1000000000)))
    if ! kill -0 "$pid" 2>/dev/null; then
      wait "$pid"
      echo "window $what: quavex ended early with exit code $?"
      return
    fi
    read -r m1 t1 < <(wakeups "$pid")
    elapsed_ns=$(($(date +%s%N) - start_ns))
    read -r -a stat <"/proc/$pid/stat"
    # utime and stime are fields 14 and 15 (after a command name without spaces).
    awk -v what="$what" -v m0="$m0" -v t0="$t0" -v m1="$m1" -v t1="$t1" -v e="$elapsed_ns" \
      -v t="$((stat[13] + stat[14]))" -v c="$clk" -v m="$(awk '/VmHWM/ { print $2 }' "/proc/$pid/status")" 'BEGIN {
      s = e / 1e9 - 5
      printf "window %s, one round from 5 s (%.0f s): %.0f wake-ups a second, %.0f of them its own thread\n",
             what, s, (t1 - t0) / s, (m1 - m0) / s
      printf "  %.2f s CPU over %.1f s wall = %.1f%% of one core, peak memory (VmHWM) %.1f MB\n",
             t / c, e / 1e9, 100 * t / c / (e / 1e9), m / 1024 }'
    if [[ -z "$by_key" ]]; then
      kill "$pid"
      wait "$pid" 2>/dev/null
      return
    fi
    xdotool windowfocus --sync "$wid" 2>/dev/null
    xdotool key --delay 50 a
    for _ in $(seq 30); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
    if kill -0 "$pid" 2>/dev/null; then
      echo "window: still running after a key; stopping it"
      kill "$pid"
    fi
    wait "$pid"
    echo "window: ended with exit code $? after a key"
  }
  echo "window: one whole round (${round_s} s) of the earlier revision's, then of the present one ..."
  ((have_window_before)) && window_round "$window_before/build" "before ($window_before_rev)"
  window_round "$build" now by_key

  # Hands-on (BUILD_DIR/quavex --edit), waiting for keys (its key reader
  # looks every 10 ms), for 20 s from 5 s after its start, in an empty
  # working folder.
  hands_on_idle() {
    local dir=$1 what=$2 pid m0 t0 m1 t1 stat0 stat1
    rm -rf "$work/hands_on" && mkdir -p "$work/hands_on"
    (cd "$work/hands_on" && exec "$dir/quavex" --edit) 2>/dev/null &
    pid=$!
    sleep 5
    read -r m0 t0 < <(wakeups "$pid")
    read -r -a stat0 <"/proc/$pid/stat"
    sleep 20
    read -r m1 t1 < <(wakeups "$pid")
    read -r -a stat1 <"/proc/$pid/stat"
    awk -v what="$what" -v m0="$m0" -v t0="$t0" -v m1="$m1" -v t1="$t1" -v c="$clk" \
      -v t="$((stat1[13] + stat1[14] - stat0[13] - stat0[14]))" 'BEGIN {
      printf "window hands-on (--edit) %s, waiting for keys for 20 s: %.0f wake-ups a second, %.0f of them its own thread, %.1f%% of one core\n",
             what, (t1 - t0) / 20, (m1 - m0) / 20, 100 * t / c / 20 }'
    kill "$pid"
    wait "$pid" 2>/dev/null
  }
  ((have_window_before)) && hands_on_idle "$window_before/build" "before ($window_before_rev)"
  hands_on_idle "$build" now
fi

# ---- 3. the audio renderer --------------------------------------------------
if [[ -x "$build/audio_bench" ]]; then
  echo "audio renderer (the same input as the machine gave it, rendered apart):"
  "$build/audio_bench" | sed 's/^/  /'
else
  echo "audio renderer: skipped ($build/audio_bench not built)"
fi

# ---- 4. the web page in headless chromium -------------------------------------
if [[ -x /usr/bin/chromium ]] && command -v emcmake >/dev/null; then
  web="$build-web"
  if "$root/scripts/web_build.sh" "$web" >"$work/web_build.log" 2>&1; then
    site_bytes=$(cat "$web"/site/* | wc -c)
    site_gzip=$(for f in "$web"/site/*; do gzip -9 -c "$f" | wc -c; done | awk '{ s += $1 } END { print s }')
    awk -v b="$site_bytes" -v g="$site_gzip" 'BEGIN {
      printf "web page: the folder %.0f KB, %.0f KB with gzip -9\n", b / 1000, g / 1000 }'
    /usr/bin/python3 "$root/bench/web_cpu.py" "$web/site" 30
  else
    tail -20 "$work/web_build.log"
    echo "web page: build failed"
  fi
else
  echo "web page: skipped (needs emscripten and chromium)"
fi
