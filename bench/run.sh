#!/usr/bin/env bash
# Prints Quavex's performance figures: headless speed of one whole round,
# the window's CPU share and peak memory over one round under Xvfb, the
# audio renderer's throughput and alias floor, and the time from start to
# the first picture in the window. Run by hand:  bench/run.sh [BUILD_DIR]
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

# ---- 1. headless: one whole round with audio and state ---------------------
/usr/bin/time -f '%U %S %M' -o "$work/time1" \
  "$build/quavex-record" --dir "$build/share" --wav "$work/round.wav" --state "$work/state.json" \
  >/dev/null || echo "quavex-record failed"
read -r user sys peak_kb <"$work/time1"
virtual_s=$(jq '.virtual_ms / 1000' "$work/state.json")
awk -v v="$virtual_s" -v u="$user" -v s="$sys" -v m="$peak_kb" 'BEGIN {
  cpu = u + s; if (cpu < 0.01) cpu = 0.01
  printf "headless round (--wav --state): %.1f s virtual in %.2f s CPU = %.0f virtual s per CPU s, peak %.1f MB\n",
         v, cpu, v / cpu, m / 1024 }'

# ---- 2. the window under Xvfb ---------------------------------------------
display=
for n in $(seq 90 140); do
  if [[ ! -e /tmp/.X$n-lock && ! -e /tmp/.X11-unix/X$n ]]; then display=:$n; break; fi
done
if [[ -z "$display" ]] || ! command -v Xvfb >/dev/null || ! command -v xdotool >/dev/null; then
  echo "window: skipped (needs Xvfb, xdotool and a free display)"
else
  Xvfb "$display" -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
  xvfb_pid=$!
  export DISPLAY=$display SDL_AUDIODRIVER=${SDL_AUDIODRIVER:-dummy}
  for _ in $(seq 50); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done
  clk=$(getconf CLK_TCK)
  round_s=$(awk -v v="$virtual_s" 'BEGIN { printf "%d", v + 4 }')

  # Start to the window, and to the first picture that is not all black.
  start_ns=$(date +%s%N)
  (cd "$build/share" && exec "$build/quavex") &
  pid=$!
  wid=$(timeout 15 xdotool search --sync --name '^Quavex$' | head -1)
  mapped_ns=$(date +%s%N)
  first_ns=
  if [[ -n "$wid" ]]; then
    for _ in $(seq 200); do
      if import -window "$wid" "$work/shot.png" 2>/dev/null &&
        [[ $(convert "$work/shot.png" -format '%[fx:maxima]' info: 2>/dev/null) != 0 ]]; then
        first_ns=$(date +%s%N)
        break
      fi
    done
  fi
  echo "window: mapped $(((mapped_ns - start_ns) / 1000000)) ms after start;" \
    "first picture seen $([[ -n "$first_ns" ]] && echo "$(((first_ns - start_ns) / 1000000)) ms" || echo never)" \
    "after start (screenshot polling, some ms coarse)"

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
  echo "audio renderer:"
  "$build/audio_bench" | sed 's/^/  /'
else
  echo "audio renderer: skipped ($build/audio_bench not built)"
fi
