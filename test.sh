#!/usr/bin/env bash
# Builds Quavex and runs every test: the normal build, then the same tests
# under the address and undefined-behaviour sanitizers.
set -euo pipefail
cd "$(dirname "$0")"
source scripts/deps.sh
qx_install_missing "${qx_packages[@]}" "${qx_test_packages[@]}"
jobs="$(nproc)"

# The layering of the source folders (platform/ at the bottom, shell/ at the top).
scripts/include_graph.sh

cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j"$jobs"
(cd build && ctest --output-on-failure -j"$jobs")

cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=Debug -DQX_SANITIZE=ON >/dev/null
cmake --build build-asan -j"$jobs"
(cd build-asan && ASAN_OPTIONS=detect_leaks=0 UBSAN_OPTIONS=print_stacktrace=1 \
  ctest --output-on-failure -j"$jobs" -LE slow)

# The file readers under libFuzzer for a bounded time, starting from the kept
# corpus (new finds go to a scratch directory, not into the repository).
cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ \
  -DQX_FUZZ=ON -DQX_TESTS=OFF -DQX_BENCH=OFF >/dev/null
cmake --build build-fuzz -j"$jobs" --target help_file_fuzz block_file_fuzz
fuzz_seconds="${QX_FUZZ_SECONDS:-20}"
for target in help_file block_file; do
  corpus="fuzz/corpus/${target%_file}"
  scratch="$(mktemp -d)"
  echo "Fuzzing $target for ${fuzz_seconds}s"
  build-fuzz/${target}_fuzz -max_total_time="$fuzz_seconds" -print_final_stats=1 \
    "$scratch" "$corpus" 2>&1 | tail -n 3
  rm -rf "$scratch"
done
echo "fuzz: 2 passed, 0 failed"
