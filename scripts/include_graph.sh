#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Prints the include graph between the source folders (one line per folder:
# the folders it includes, with how many include lines) and fails when the
# layering is broken:
#   the program's folders are layers, each including only those below it:
#   platform/ (the emulated PC, which knows no program), core/ (the bottom
#   of the program), score/ (the model), sound/, screen/, editing/ (the
#   commands), files/ (the file dialogs and help), shell/ (the top);
#   of the folders outside the layers, only tools/, tests/, bench/ and web/
#   include shell/ (tools/ and web/ hold the recorder's and the web page's
#   main). A layer that includes shell/ breaks the first rule alone.
# Usage: scripts/include_graph.sh [SOURCE_DIR]
set -euo pipefail
cd "${1:-$(dirname "$0")/..}"

folders=(platform core score sound screen editing files shell tools tests bench fuzz web)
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
layers=(platform core score sound screen editing files shell)
layer() {
  local i
  for i in "${!layers[@]}"; do [[ ${layers[i]} == "$1" ]] && echo "$i" && return; done
  echo -1
}
while read -r from to _; do
  [[ -n $from ]] || continue
  below=$(layer "$from") above=$(layer "$to")
  if ((below >= 0 && above >= below)); then
    broken "$from/ includes $to/, which is not below it"
  fi
  if ((below < 0)) && [[ $to == shell && $from != tools && $from != tests && $from != bench &&
    $from != web ]]; then
    broken "$from/ includes shell/"
  fi
done <<<"$edges"
exit $((failures > 0))
