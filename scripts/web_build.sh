#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds the web page into BUILD_DIR/site (default build-web): the program
# compiled to WebAssembly by Debian's emscripten, the page and the data files.
# CMake arguments after the directory (-DQX_WERROR=ON) configure it afresh.
#   scripts/web_build.sh [BUILD_DIR [CMAKE_ARGUMENT...]]
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-build-web}"
shift || true
source scripts/deps.sh
qx_install_missing "${qx_build_needs[@]}" "${qx_web_needs[@]}"
# emcc runs its JavaScript tools with the node on PATH; Debian's acorn lives
# here whichever node that is.
export NODE_PATH="/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}"
if [ ! -f "$build/CMakeCache.txt" ] || [ $# -gt 0 ]; then
  emcmake cmake -S web -B "$build" -DCMAKE_BUILD_TYPE=Release "$@" >/dev/null
fi
cmake --build "$build" -j"${QX_JOBS:-6}"
echo "The page is in $build/site"
