#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Records a fixed set of runs with quavex-record and prints one SHA-256 line per
# output (every frame, the WAV, the state, the log, the screenshot, the
# summary line on standard error). A change
# that is not meant to alter behaviour leaves this output identical:
#   scripts/round_digest.sh build > before.txt; ...; diff before.txt after.txt
# Usage: scripts/round_digest.sh [BUILD_DIR] [SPEAKER_ARGS...]
# SPEAKER_ARGS (for example --speaker flat) go to every recording. With
# QX_PNG_DIGEST=pixels the pictures are hashed by what they show (header,
# palette, comment, decoded pixels; scripts/png_digest.py), so that runs whose
# PNG files were compressed differently compare equal when they show the same.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
build="$(cd "${1:-build}" && pwd)"
shift || true
speaker_args=("$@")
recorder="$build/quavex-record"
data="$build/share"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

record() {
  local name="$1"
  shift
  local out="$work/$name"
  mkdir -p "$out/frames"
  # Run from the data directory so the logged paths do not depend on the checkout.
  (cd "$data" && "$recorder" --dir . --wav "$out/audio.wav" --state "$out/state.json" \
    --log "$out/log.jsonl" --frames "$out/frames" --screenshot "$out/shot.png" \
    --pages "$out/page" "$@" ${speaker_args[@]+"${speaker_args[@]}"} 2>"$out/summary.txt")
  local hash=(sha256sum)
  [[ "${QX_PNG_DIGEST:-}" == pixels ]] && hash=(python3 "$here/png_digest.py")
  (cd "$out" && find . -type f | LC_ALL=C sort | xargs "${hash[@]}" | sed "s|  \./|  $name/|")
}

# Two whole rounds: the second plays the Block the first round loaded.
record rounds2 --rounds 2
# Alt held at the start: the title is skipped.
record alt --hold 56 --until-ms 12000
# No cue tones, another pass rate, and a user's key ending the run.
record quiet --cues-off --pass-rate 60199 --press-key 30000:30
