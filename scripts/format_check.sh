#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Fails when a C++ source or header, committed or not yet, is not as the root
# .clang-format would write it, and names the files.
#   scripts/format_check.sh [SOURCE_DIR]
set -euo pipefail
scripts=$(cd "$(dirname "$0")" && pwd)
cd "${1:-$scripts/..}"
git rev-parse --is-inside-work-tree >/dev/null 2>&1 ||
  { echo "format check: not a git checkout" >&2; exit 1; }
mapfile -t files < <("$scripts/project_files.sh" '*.cpp' '*.h')
bad=()
for f in "${files[@]}"; do
  clang-format --dry-run --Werror "$f" >/dev/null 2>&1 || bad+=("$f")
done
if ((${#bad[@]})); then
  echo "Not formatted by .clang-format (clang-format -i FILE):"
  printf '  %s\n' "${bad[@]}"
  exit 1
fi
echo "format: ${#files[@]} C++ files as .clang-format writes them"
