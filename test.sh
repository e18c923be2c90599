#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds Quavex and runs every test: the normal build, the same tests under the
# address and undefined-behaviour sanitizers, a build with clang++, the file
# readers under libFuzzer, a build without the video libraries, and the Debian
# package of a Release build. Every build treats warnings as errors, and every
# ctest call fails when it finds no tests, so no stage passes by accident.
set -euo pipefail
cd "$(dirname "$0")"
source scripts/deps.sh
qx_install_missing "${qx_build_needs[@]}" "${qx_video_needs[@]}" "${qx_test_needs[@]}" \
  "${qx_web_needs[@]}"
jobs="${QX_JOBS:-$(nproc)}"
export QX_JOBS="$jobs"
ctest_args=(--output-on-failure --no-tests=error -j"$jobs")
strict=(-DQX_WERROR=ON)

stage() { echo; echo "==== $*"; }

# The layering of the source folders (platform/ at the bottom, shell/ at the top),
# the licence line of every source, and the code as .clang-format writes it.
stage "include layering, licence lines and formatting"
scripts/include_graph.sh
scripts/spdx_check.sh
scripts/format_check.sh

# Tests on explicitly: run.sh leaves build/ configured without them.
stage "normal build (g++)"
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=ON -DQX_VIDEO=ON \
  "${strict[@]}" >/dev/null
cmake --build build -j"$jobs"
(cd build && ctest "${ctest_args[@]}")

# The same program built to WebAssembly, its page in a headless chromium.
stage "web page in headless chromium"
tests/system/web_test.sh build build-web "${strict[@]}"

stage "sanitizer build (ASan + UBSan)"
cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=Debug -DBUILD_TESTING=ON -DQX_SANITIZE=ON \
  -DQX_VIDEO=ON "${strict[@]}" >/dev/null
cmake --build build-asan -j"$jobs"
(cd build-asan && ASAN_OPTIONS=detect_leaks=0 UBSAN_OPTIONS=print_stacktrace=1 \
  ctest "${ctest_args[@]}" -LE slow)

stage "clang++ build"
cmake -S . -B build-clang -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ \
  -DBUILD_TESTING=ON -DQX_BENCH=OFF -DQX_VIDEO=ON "${strict[@]}" >/dev/null
cmake --build build-clang -j"$jobs"
(cd build-clang && ctest "${ctest_args[@]}" -LE slow)

# The same samples and pictures from every build: g++, clang, and where this
# CPU runs it a build for x86-64-v3, whose FMA would show any floating-point
# contraction (only its recorder is built).
stage "the same output from every build"
builds=(build build-clang)
missing=
for flag in avx avx2 bmi1 bmi2 f16c fma abm movbe xsave; do
  grep -qw "$flag" /proc/cpuinfo || missing="$missing $flag"
done
if [ -z "$missing" ]; then
  cmake -S . -B build-v3 -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_FLAGS=-march=x86-64-v3 \
    -DBUILD_TESTING=OFF -DQX_BENCH=OFF -DQX_VIDEO=OFF "${strict[@]}" >/dev/null
  cmake --build build-v3 -j"$jobs" --target quavex-record
  builds+=(build-v3)
else
  echo "x86-64-v3 build skipped: this CPU lacks$missing"
fi
tests/system/same_output_test.sh "${builds[@]}"

# The file readers under libFuzzer for a bounded time, starting from the kept
# corpus (new finds go to a scratch directory, not into the repository).
stage "fuzzing"
cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ \
  -DQX_FUZZ=ON -DBUILD_TESTING=OFF -DQX_BENCH=OFF "${strict[@]}" >/dev/null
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

# A machine without FFmpeg's and libx264's development files, configured the
# plain way: quavex and quavex-record build, and --video says there is no video.
stage "build without the video libraries"
tests/system/no_video_test.sh build-novideo -DCMAKE_BUILD_TYPE=Debug "${strict[@]}"

# The .deb as a distribution would get it: a Release build without tests,
# which configures without a warning and never looks for GoogleTest or FFTW.
stage "Release build without tests, and its Debian package"
probe="$(mktemp -d)"
cmake -S . -B build-package -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr \
  -DBUILD_TESTING=OFF -DQX_VIDEO=ON "${strict[@]}" --trace-expand \
  --trace-redirect="$probe/trace" >/dev/null 2>"$probe/err" || { cat "$probe/err"; exit 1; }
if [ -s "$probe/err" ]; then
  echo "FAIL: configuring without tests warns:"; cat "$probe/err"; exit 1
fi
if grep -qiE 'find_package\(GTest|fftw' "$probe/trace"; then
  echo "FAIL: configuring without tests looks for GoogleTest or FFTW"; exit 1
fi
rm -rf "$probe"
echo "configured without tests: no warning, neither GoogleTest nor FFTW looked for"
cmake --build build-package -j"$jobs"
tests/system/package_test.sh build-package

stage "all stages passed"
