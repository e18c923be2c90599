#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Soak run: 200 whole rounds of the demonstration on the headless host.
# Prints the peak memory of 1 round against 200 rounds (it must stay flat)
# and checks the state after the last round. Run by hand:
#   bench/soak.sh [BUILD_DIR] [ROUNDS]
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build-release}
rounds=${2:-200}
if [[ ! -x "$build/quavex-record" ]]; then
  cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null &&
    cmake --build "$build" -j"$(nproc)" --target quavex-record quavex_data >/dev/null ||
    { echo "build failed"; exit 1; }
fi
build=$(cd "$build" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

run() {  # rounds -> prints "user sys peak_kb", leaves $work/state$1.json
  /usr/bin/time -f '%U %S %M' -o "$work/time$1" \
    "$build/quavex-record" --dir "$build/share" --rounds "$1" --state "$work/state$1.json" \
    2>"$work/summary$1" || echo "quavex-record exited with $?" >&2
  cat "$work/time$1"
}

echo "== soak: $rounds rounds, $(date -u '+%Y-%m-%d %H:%M UTC'), $(nproc) CPUs," \
  "$(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2- | sed 's/^ *//')"
read -r _ _ peak1 < <(run 1)
read -r user sys peakn < <(run "$rounds")
cat "$work/summary$rounds"
awk -v a="$peak1" -v b="$peakn" -v n="$rounds" -v u="$user" -v s="$sys" 'BEGIN {
  printf "peak memory: 1 round %.1f MB, %d rounds %.1f MB (%+.1f%%); %d rounds in %.1f s CPU\n",
         a / 1024, n, b / 1024, 100 * (b - a) / a, n, u + s }'

state=$work/state$rounds.json
failures=0
check() {  # description, jq expression that must be true
  if [[ $(jq "$2" "$state") == true ]]; then
    echo "ok: $1"
  else
    echo "FAIL: $1"
    failures=$((failures + 1))
  fi
}
check "script_bytes_taken = $rounds x 798" ".script_bytes_taken == $rounds * 798"
check "rounds_completed = $rounds, script back at byte 0" \
  ".rounds_completed == $rounds and .script_position == 0"
check "not ended" '.ended == null'
check "tempo 4056 and transposition 4 again" '.tempo == 4056 and .transposition == 4'
check "split line 349, visual, active and text page 1" \
  '.split_line == 349 and .visual_page == 1 and .active_page == 1 and .text_page == 1'
check "palette as after 1 round" "$(jq -c .palette_registers "$work/state1.json") == .palette_registers"
check "every cell in range (pitches 0..56, durations 0..10)" \
  '[.score[] | (.[0:5][][] | select(. < 0 or . > 56)), (.[5][] | select(. < 0 or . > 10))] | length == 0'
check "peak memory flat (within 10% of 1 round)" "$peakn <= $peak1 * 1.1"
echo "current block after the last round: $(jq .current_block "$state")"
[[ $failures -eq 0 ]] && echo "soak passed" || echo "soak: $failures check(s) failed"
exit $((failures > 0))
