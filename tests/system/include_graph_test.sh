#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The include check's own rules: it passes on the source tree, and on a small
# tree laid out like it that keeps every rule; each case then adds one include
# that breaks a rule, and the check must fail and name that file.
#   tests/system/include_graph_test.sh
set -uo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
check="$root/scripts/include_graph.sh"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

"$check" "$root" >/dev/null || fail "the source tree breaks a rule"

# A tree that keeps every rule: FILE INCLUDE... (an include is "path" or <SDL.h>).
add() {
  local file=$1
  shift
  mkdir -p "$(dirname "$file")"
  : >"$file"
  local include
  for include in "$@"; do
    if [[ $include == \<* ]]; then echo "#include $include" >>"$file"; else echo "#include \"$include\"" >>"$file"; fi
  done
}
layout() {
  local tree=$1
  mkdir -p "$tree"
  (
    cd "$tree" || exit 1
    add platform/audio/renderer.h
    add platform/machine/machine.h platform/audio/renderer.h
    add platform/hosts/pacer.h platform/machine/machine.h platform/audio/renderer.h
    add platform/sdl/window.cpp platform/hosts/pacer.h '<SDL.h>'
    add core/quavex.h platform/machine/machine.h platform/audio/renderer.h
    add score/score.h core/quavex.h
    add sound/mixer.h score/score.h core/quavex.h
    add screen/view.h sound/mixer.h
    add editing/commands.h screen/view.h
    add files/menus.h editing/commands.h
    add shell/main_loop.h files/menus.h platform/machine/machine.h
    add shell/main.cpp shell/main_loop.h platform/sdl/window.h platform/hosts/pacer.h
    add tools/record.cpp shell/main_loop.h platform/hosts/pacer.h
    add tools/gen_icon.cpp platform/sdl/window_icon.h
    add web/page.cpp shell/main_loop.h platform/hosts/pacer.h
    add tests/window_test.cpp platform/sdl/window.h shell/main_loop.h '<SDL.h>'
    add bench/bench.cpp tests/rig.h platform/sdl/window.h
    add fuzz/fuzz.cpp files/menus.h
  )
}
layout "$work/clean"
"$check" "$work/clean" >"$work/clean.out" 2>&1 || fail "the clean tree: $(cat "$work/clean.out")"
# The graph it prints, so that a tree the check does not read cannot pass.
cat >"$work/clean.expected" <<'GRAPH'
platform/audio -> nothing
platform/machine -> platform/audio(1)
platform/hosts -> platform/audio(1) platform/machine(1)
platform/sdl -> platform/hosts(1)
core -> platform/audio(1) platform/machine(1)
score -> core(1)
sound -> core(1) score(1)
screen -> sound(1)
editing -> screen(1)
files -> editing(1)
shell -> files(1) platform/hosts(1) platform/machine(1) platform/sdl(1)
tools -> platform/hosts(1) platform/sdl(1) shell(1)
tests -> platform/sdl(1) shell(1)
bench -> platform/sdl(1) tests(1)
fuzz -> files(1)
web -> platform/hosts(1) shell(1)
GRAPH
diff "$work/clean.expected" "$work/clean.out" >"$work/clean.diff" ||
  fail "the clean tree's graph: $(cat "$work/clean.diff")"

# FILE INCLUDE WHAT: the file (new or not) gets the include, which breaks the rule WHAT.
cases=(
  "platform/audio/renderer.h|platform/machine/machine.h|the bottom layer including the machine"
  "platform/machine/graphics.cpp|platform/hosts/pacer.h|the machine including what the hosts share"
  "platform/hosts/pacer.h|platform/sdl/window.h|the hosts including the window"
  "platform/machine/machine.h|core/quavex.h|the platform including the program"
  "platform/audio/renderer.h|tools/record.h|the platform including a folder outside the layers"
  "score/score.h|sound/mixer.h|a layer including one above it"
  "core/quavex.h|shell/main_loop.h|a layer including shell/"
  "core/keys.h|platform/hosts/pacer.h|the program including what the hosts share"
  "shell/main_loop.cpp|platform/sdl/window.h|shell/ beside its main including the window"
  "screen/view.cpp|tools/record.h|a layer including a folder outside the layers"
  "fuzz/fuzz.cpp|shell/main_loop.h|a folder outside the layers including shell/"
  "tools/record.cpp|platform/sdl/window.h|the recorder including the window"
  "web/page.cpp|platform/sdl/window.h|the page including the window"
  "platform/hosts/pacer.cpp|<SDL.h>|SDL outside platform/sdl/, in the hosts"
  "core/quavex.h|<SDL.h>|SDL in the program"
  "web/page.cpp|<SDL2/SDL.h>|SDL in the page"
  "platform/stray.cpp|platform/machine/machine.h|a file in platform/ outside its four folders"
  # Other spellings of an include that the compiler takes as well.
  "core/quavex.h|../shell/main_loop.h|a layer reaching up by a path that climbs"
  "platform/audio/renderer.cpp|./../machine/machine.h|the bottom layer climbing from its folder"
  "platform/audio/renderer.h|<platform/machine/machine.h>|an include of ours in angle brackets"
  "platform/hosts/pacer.cpp|SDL.h|SDL in quotes outside platform/sdl/"
  "score/score.h|  #  include \"sound/mixer.h\"|an include set off by spaces"
)
for entry in "${cases[@]}"; do
  IFS='|' read -r file include what <<<"$entry"
  tree="$work/case"
  rm -rf "$tree"
  layout "$tree"
  mkdir -p "$tree/$(dirname "$file")"
  if [[ $include == \<* ]]; then
    line="#include $include"
  elif [[ $include == " "* ]]; then
    line=$include  # the line as written
  else
    line="#include \"$include\""
  fi
  echo "$line" >>"$tree/$file"
  if "$check" "$tree" >"$work/out" 2>"$work/err"; then
    fail "$what ($file: $line) passes"
  elif ! grep -q "^include rule broken: $file" "$work/err"; then
    fail "$what: the complaint does not name $file: $(cat "$work/err")"
  elif [[ $(wc -l <"$work/err") -ne 1 ]]; then
    fail "$what: more than one complaint: $(cat "$work/err")"
  fi
done

[[ $failures -eq 0 ]] || { echo "include graph test: $failures failures"; exit 1; }
echo "include graph test passed: the tree, a clean layout and ${#cases[@]} broken rules"
