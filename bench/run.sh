#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Prints Quavex's performance figures: headless speed of one whole round
# (with sound, without it, and with every frame as a picture), the speed of
# recording one round as MP4 and as WebM video,
# the window's CPU share and peak memory over one round under Xvfb, the
# audio renderer's throughput, alias floor, cue tone spurs, rest after an
# Accord and table sizes, and the time from start to the window and to its
# first picture; the web page's size and CPU share in headless chromium.
# Run by hand:  bench/run.sh [BUILD_DIR]
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build-release}
mkdir -p "$build"
build=$(cd "$build" && pwd)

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

work=$(mktemp -d)
xvfb_pid=
cleanup() {
  [[ -n "$xvfb_pid" ]] && kill "$xvfb_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

# ---- 1. headless: one whole round, recorded three ways ----------------------
# CPU time of `runs` recordings of the same round, each with the options given;
# prints the mean per run in seconds and the peak memory in kB.
headless() {
  local runs=$1
  shift
  /usr/bin/time -f '%U %S %M' -o "$work/time" bash -c '
    recorder=$1 runs=$2; shift 2
    for _ in $(seq "$runs"); do "$recorder" "$@" 2>/dev/null || exit 1; done' \
    _ "$build/quavex-record" "$runs" --dir "$build/share" "$@" || echo "quavex-record failed" >&2
  awk -v n="$runs" '{ printf "%.4f %d\n", ($1 + $2) / n, $3 }' "$work/time"
}
"$build/quavex-record" --dir "$build/share" --state "$work/state.json" 2>/dev/null
virtual_s=$(jq '.virtual_ms / 1000' "$work/state.json")
read -r wav_cpu peak_kb < <(headless 10 --wav "$work/round.wav" --state "$work/state.json")
read -r state_cpu _ < <(headless 20 --state "$work/state.json")
mkdir -p "$work/frames"
read -r frames_cpu _ < <(headless 2 --frames "$work/frames")
# The files' bytes, not the disk blocks they take (1210 small files).
frames_mb=$(cat "$work"/frames/*.png | wc -c | awk '{ printf "%.1f", $1 / 1e6 }')
awk -v v="$virtual_s" -v w="$wav_cpu" -v s="$state_cpu" -v f="$frames_cpu" -v m="$peak_kb" \
  -v fm="$frames_mb" 'BEGIN {
  printf "headless round, %.1f s virtual (mean CPU of several runs; targets 1000 and 5000):\n", v
  printf "  --wav --state:  %.3f s CPU = %.0f virtual s per CPU s, peak %.1f MB\n", w, v / w, m / 1024
  printf "  --state only:   %.3f s CPU = %.0f virtual s per CPU s\n", s, v / s
  printf "  --frames:       %.2f s CPU for the round'"'"'s pictures (%s MB of PNG)\n", f, fm }'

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

  start_ns=$(date +%s%N)
  (cd "$build/share" && exec "$build/quavex") &
  pid=$!
  wid=$(timeout 15 xdotool search --sync --name '^Quavex$' | head -1)
  echo "window: running one whole round (${round_s} s) ..."
  sleep $((round_s - (($(date +%s%N) - start_ns) / 1000000000)))
  if kill -0 "$pid" 2>/dev/null; then
    read -r -a stat <"/proc/$pid/stat"
    # utime and stime are fields 14 and 15 (after a command name without spaces).
    ticks=$((stat[13] + stat[14]))
    hwm=$(awk '/VmHWM/ { print $2 }' "/proc/$pid/status")
    elapsed_ns=$(($(date +%s%N) - start_ns))
    awk -v t="$ticks" -v c="$clk" -v e="$elapsed_ns" -v m="$hwm" 'BEGIN {
      cpu = t / c; wall = e / 1e9
      printf "window round: %.2f s CPU over %.1f s wall = %.1f%% of one core, peak memory (VmHWM) %.1f MB\n",
             cpu, wall, 100 * cpu / wall, m / 1024 }'
    xdotool windowfocus --sync "$wid" 2>/dev/null
    xdotool key --delay 50 a
    for _ in $(seq 30); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
    if kill -0 "$pid" 2>/dev/null; then
      echo "window: still running after a key; stopping it"
      kill "$pid"
    fi
    wait "$pid"
    echo "window: ended with exit code $? after a key"
  else
    wait "$pid"
    echo "window: quavex ended early with exit code $?"
  fi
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
