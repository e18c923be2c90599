#!/usr/bin/env bash
# Builds Quavex and starts the demonstration in a window.
set -euo pipefail
cd "$(dirname "$0")"
source scripts/deps.sh
qx_install_missing "${qx_packages[@]}"
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQX_TESTS=OFF >/dev/null
cmake --build build -j"$(nproc)" --target quavex quavex-record quavex_data
cd build/share
exec ../quavex "$@"
