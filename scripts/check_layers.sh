#!/usr/bin/env bash
# Fails when a folder of src/ includes a header from a folder above it. The order is the
# libraries' link order (src/CMakeLists.txt and each folder's): each folder may include
# itself and the folders listed for it, nothing else.
set -euo pipefail
cd "$(dirname "$0")/../src"
declare -A allowed=(
  [util]="util"
  [core]="core util"
  [text]="text core util"
  [mushaf]="mushaf text core util"
  [http]="http core util"
  [audio]="audio http text core util"
  [search]="search text core util"
  [playback]="playback audio http text core util"
  [setup]="setup mushaf text core util"
  [app]="app setup search playback audio http mushaf text core util"
  [shell]="shell app setup search playback audio http mushaf text core util"
)
status=0
for folder in "${!allowed[@]}"; do
  [ -d "$folder" ] || continue
  while IFS= read -r line; do
    file="${line%%:*}"
    used="$(sed -E 's/.*#include "([a-z_]+)\/.*/\1/' <<<"$line")"
    if [[ " ${allowed[$folder]} " != *" $used "* ]]; then
      echo "layering: $file includes $used/, which $folder/ may not use" >&2
      status=1
    fi
  done < <(grep -rEo '#include "[a-z_]+/[^"]+"' "$folder" --include='*.h' --include='*.cpp' --include='*.c' -H || true)
done
[ "$status" -eq 0 ] && echo "layering: every folder includes only folders below it"
exit "$status"
