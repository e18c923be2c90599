#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Every source, script and build file names its licence in an SPDX line near
# its top (after a #! line or an XML declaration). Files not yet added to git
# count too, so a new file without the line fails before it is committed.
# Data files, pictures, fuzz seeds and the Debian changelog template are left
# out. Prints the files that lack the line and fails when there are any.
#   scripts/spdx_check.sh
set -euo pipefail
cd "$(dirname "$0")/.."
# Without git there is no file list, and an empty list would pass by accident.
git rev-parse --is-inside-work-tree >/dev/null 2>&1 || {
  echo "spdx_check.sh: not a git checkout, cannot list the sources" >&2
  exit 1
}
mapfile -t files < <(scripts/project_files.sh \
  '*.cpp' '*.h' '*.sh' '*.cmake' '*CMakeLists.txt' '*.py' '*.js' '*.mjs' '*.html' '*.css' \
  '*.xml.in' '*.desktop' 'docs/man/*' '.ci/*')
[ ${#files[@]} -gt 0 ] || { echo "spdx_check.sh: no sources found" >&2; exit 1; }
missing=()
for file in "${files[@]}"; do
  head -n 3 "$file" | grep -q 'SPDX-License-Identifier: MIT' || missing+=("$file")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "No 'SPDX-License-Identifier: MIT' line near the top of ${#missing[@]} files:"
  printf '  %s\n' "${missing[@]}"
  exit 1
fi
echo "SPDX lines: all ${#files[@]} sources name their licence"
