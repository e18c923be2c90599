#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Prints an X display number that no server holds, picked at random from
# 100 to 499, so that runs beside other Xvfb users do not race for the same
# one (the first free one from a fixed start is what they all try). Fails
# when it finds none.
#   scripts/free_display.sh
set -u
for _ in $(seq 50); do
  n=$((RANDOM % 400 + 100))
  if [[ ! -e /tmp/.X$n-lock && ! -e /tmp/.X11-unix/X$n ]]; then
    echo "$n"
    exit 0
  fi
done
echo "no free X display number found" >&2
exit 1
