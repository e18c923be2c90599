#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Lists the project's own files that match the git pathspecs given, committed
# or not yet added, that exist: nothing inside a build directory (any folder
# holding a CMakeCache.txt, whatever it is called) and nothing git ignores.
#   scripts/project_files.sh PATHSPEC...   (from the top of the checkout)
set -euo pipefail
git ls-files --cached --others --exclude-standard -- "$@" '*CMakeCache.txt' |
  awk '/(^|\/)CMakeCache\.txt$/ { sub(/CMakeCache\.txt$/, ""); builds[++n] = $0; next }
       { files[++m] = $0 }
       END {
         for (i = 1; i <= m; i++) {
           inside = 0
           for (j = 1; j <= n && !inside; j++)
             inside = builds[j] == "" || index(files[i], builds[j]) == 1
           if (!inside) print files[i]
         }
       }' |
  while IFS= read -r f; do [[ -f $f ]] && echo "$f"; done
