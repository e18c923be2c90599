#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Prints the include graph between the source folders (one line per folder:
# the folders it includes, with how many include lines) and fails when the
# layering is broken:
#   platform/ includes no other folder (the emulated PC knows no program);
#   core/ includes only platform/ (the bottom of the program);
#   nothing but shell/, tools/, tests/, bench/ and web/ includes shell/ (the
#   top; tools/ and web/ hold the recorder's and the web page's main).
# Usage: scripts/include_graph.sh [SOURCE_DIR]
set -euo pipefail
cd "${1:-$(dirname "$0")/..}"

folders=(platform core score screen sound files shell tools tests bench fuzz web)
edges=$(
  for from in "${folders[@]}"; do
    [[ -d $from ]] || continue
    grep -rhoE --include='*.cpp' --include='*.h' '^#include "[a-z_]+/' "$from" |
      sed -E 's/^#include "([a-z_]+)\//\1/' | grep -vx "$from" |
      sort | uniq -c | awk -v from="$from" '{ print from, $2, $1 }'
  done
)

for from in "${folders[@]}"; do
  [[ -d $from ]] || continue
  targets=$(awk -v f="$from" '$1 == f { printf " %s(%s)", $2, $3 }' <<<"$edges")
  echo "$from ->${targets:- nothing}"
done

failures=0
broken() {
  echo "include rule broken: $*" >&2
  failures=$((failures + 1))
}
while read -r from to _; do
  [[ -n $from ]] || continue
  [[ $from == platform ]] && broken "platform/ includes $to/"
  [[ $from == core && $to != platform ]] && broken "core/ includes $to/"
  if [[ $to == shell && $from != tools && $from != tests && $from != bench && $from != web ]]; then
    broken "$from/ includes shell/"
  fi
done <<<"$edges"
exit $((failures > 0))
