#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds Quavex (without its tests) and starts the demonstration in a window.
# Arguments go to the program: any argument switches the cue tones off.
# `./run.sh web` builds the web page instead and serves it on 127.0.0.1.
set -euo pipefail
cd "$(dirname "$0")"
source scripts/deps.sh
if [ "${1:-}" = web ]; then
  # The page in build-web/site, served on this machine only.
  scripts/web_build.sh build-web
  exec /usr/bin/python3 scripts/serve_web.py build-web/site "${QX_WEB_PORT:-8080}"
fi
qx_install_missing "${qx_build_needs[@]}"
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=OFF >/dev/null
cmake --build build -j"$(nproc)" --target quavex quavex-record quavex_data
cd build/share
exec ../quavex "$@"
