#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Every build makes the same samples and the same pictures: the recordings of
# scripts/round_digest.sh (two rounds, Alt held, another pass rate; every
# frame, the WAV, the state, the log), with the cone and flat, are the same
# from each build given. test.sh gives the g++ build, the clang build and,
# where the CPU has them, a build for x86-64-v3 (AVX2, FMA: floating-point
# contraction would show there first).
#   tests/system/same_output_test.sh BUILD_DIR BUILD_DIR...
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
digest=$here/../../scripts/round_digest.sh
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
passed=0 failed=0
first=$1
for speaker in cone flat; do
  "$digest" "$first" --speaker "$speaker" >"$work/first" || { echo "FAIL: $first records"; exit 1; }
  for build in "${@:2}"; do
    if ! "$digest" "$build" --speaker "$speaker" >"$work/other"; then
      echo "FAIL: $build records"
      failed=$((failed + 1))
    elif ! diff -q "$work/first" "$work/other" >/dev/null; then
      echo "FAIL: $build ($speaker) differs from $first:"
      diff "$work/first" "$work/other" | grep '^>' | awk '{ print "  " $3 }' | head -5
      failed=$((failed + 1))
    else
      echo "$build ($speaker): the same $(grep -c . "$work/other") digests as $first"
      passed=$((passed + 1))
    fi
  done
done
echo "same output: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
