#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Prints the include graph between the source folders (one line per folder:
# the folders it includes, with how many include lines) and fails when the
# layering is broken. platform/ counts as its four folders, each a layer:
#   platform/audio    the speaker's signal processing: includes nothing of
#                     ours outside itself
#   platform/machine  the emulated PC, above it
#   platform/hosts    what the hosts share, above that
#   platform/sdl      the window, on top
# platform/ includes no folder outside it. The program's folders are layers
# above platform/machine, each including only those below it: core/, score/,
# sound/, screen/, editing/, files/, shell/. They reach platform/audio/ and
# platform/machine/ (the machine and what it exposes), never platform/hosts/
# or platform/sdl/: only the window program's main (shell/main.cpp), which
# starts the window's host, does. Of the folders outside the layers, only
# tools/, tests/, bench/ and web/ include shell/ (tools/ and web/ hold the
# recorder's and the web page's main); platform/sdl/ only tests/, bench/ and
# the generator of the window's icon (tools/gen_icon.cpp). SDL's headers are
# included in platform/sdl/ alone (and in tests/, which drive the window's
# host with SDL's events).
# Usage: scripts/include_graph.sh [SOURCE_DIR]
set -euo pipefail
cd "${1:-$(dirname "$0")/..}"

units=(platform/audio platform/machine platform/hosts platform/sdl core score sound screen
  editing files shell tools tests bench fuzz web)
folders=()
for f in platform core score sound screen editing files shell tools tests bench fuzz web; do
  [[ -d $f ]] && folders+=("$f")
done
((${#folders[@]})) || { echo "include graph: no source folders in $(pwd)" >&2; exit 1; }

# FILE UNIT TARGET_UNIT for every include of ours ("folder/..." or
# "platform/layer/...", also when written <folder/...>), FILE UNIT <SDL> for every
# include of SDL ("SDL..." or <SDL...>), and FILE UNIT <RELATIVE> PATH for a
# quoted path that climbs or starts at "." or "/": every header of ours is
# named from the root, so that no include can reach a folder unseen. A "#"
# or "include" set off by spaces counts as the preprocessor reads it.
ours="platform|core|score|sound|screen|editing|files|shell|tools|tests|bench|fuzz|web|data"
includes=$(
  grep -rHoE --include='*.cpp' --include='*.h' \
    '^[[:space:]]*#[[:space:]]*include[[:space:]]*("[^"]*"|<[^>]*>)' "${folders[@]}" |
    awk -v ours="^($ours)/" '{
      colon = index($0, ":"); file = substr($0, 1, colon - 1); line = substr($0, colon + 1)
      sub(/^[[:space:]]*#[[:space:]]*include[[:space:]]*/, "", line)
      quote = substr(line, 1, 1); path = substr(line, 2, length(line) - 2)
      n = split(file, part, "/")
      unit = part[1] == "platform" && n > 2 ? part[1] "/" part[2] : part[1]
      if (path ~ /^SDL/) { print file, unit, "<SDL>"; next }
      if (quote == "\"" && path ~ /^(\.|\/)|(^|\/)\.\.(\/|$)/) {
        print file, unit, "<RELATIVE>", path; next
      }
      if (quote == "\"" ? path !~ /^[a-z_]+\/[a-z0-9_]/ : path !~ ours) next
      split(path, to, "/")
      target = to[1] == "platform" ? to[1] "/" to[2] : to[1]
      print file, unit, target
    }'
)

for unit in "${units[@]}"; do
  awk -v u="$unit" '$2 == u { n++ } END { exit n == 0 }' <<<"$includes" || [[ -d $unit ]] || continue
  targets=$(awk -v u="$unit" '$2 == u && $3 != u && $3 != "<SDL>" { print $3 }' <<<"$includes" |
    sort | uniq -c | awk '{ printf " %s(%s)", $2, $1 }')
  echo "$unit ->${targets:- nothing}"
done

failures=0
broken() {
  echo "include rule broken: $*" >&2
  failures=$((failures + 1))
}
layers=(platform/audio platform/machine platform/hosts platform/sdl core score sound screen
  editing files shell)
layer() {
  local i
  for i in "${!layers[@]}"; do [[ ${layers[i]} == "$1" ]] && echo "$i" && return; done
  echo -1
}
platform_layer() { [[ $1 == platform/* ]]; }
while read -r file from to path; do
  [[ -n $file ]] || continue
  if [[ $to == "<RELATIVE>" ]]; then
    broken "$file includes \"$path\": name headers of ours from the source root"
    continue
  fi
  if [[ $to == "<SDL>" ]]; then
    [[ $from == platform/sdl || $from == tests ]] || broken "$file includes SDL outside platform/sdl/"
    continue
  fi
  [[ $from != "$to" ]] || continue
  if [[ $from == platform ]]; then
    broken "$file is in platform/ outside its four folders"
    continue
  fi
  below=$(layer "$from") above=$(layer "$to")
  if ((below >= 0)); then
    if ((above < 0)); then
      broken "$file ($from/) includes $to/, which is no layer below it"
    elif ((above >= below)); then
      broken "$file ($from/) includes $to/, which is not below it"
    elif ! platform_layer "$from" && [[ $to == platform/hosts || $to == platform/sdl ]] &&
      [[ $file != shell/main.cpp ]]; then
      broken "$file ($from/) includes $to/: only the window program's main starts a host"
    fi
    continue
  fi
  # Outside the layers.
  if [[ $to == shell && $from != tools && $from != tests && $from != bench && $from != web ]]; then
    broken "$file ($from/) includes shell/"
  fi
  if [[ $to == platform/sdl && $from != tests && $from != bench && $file != tools/gen_icon.cpp ]]
  then
    broken "$file ($from/) includes platform/sdl/"
  fi
done <<<"$includes"
exit $((failures > 0))
