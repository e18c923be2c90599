#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds Quavex (without its tests) and starts the demonstration in a window.
# Arguments go to the program: any argument switches the cue tones off.
set -euo pipefail
cd "$(dirname "$0")"
source scripts/deps.sh
qx_install_missing "${qx_build_needs[@]}"
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=OFF >/dev/null
cmake --build build -j"$(nproc)" --target quavex quavex-record quavex_data
cd build/share
exec ../quavex "$@"
