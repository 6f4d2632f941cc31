#!/usr/bin/env bash
# Repeat `--setup` and `--search` on a store that is already current, each as a whole
# process, beside two floors: the program loading its libraries and ending, and the bare
# sqlite3 shell running one query on the same file.
# Prints the median wall time and the largest resident size of each over N runs.
#
#   bench/repeat_setup.sh build/src/shell/lumara [runs]
set -euo pipefail
binary="$(realpath "${1:?usage: bench/repeat_setup.sh LUMARA_BINARY [runs]}")"
runs="${2:-11}"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
export XDG_DATA_HOME="$work/xdg"
unset DISPLAY WAYLAND_DISPLAY QURAN_DEBUG

"$binary" --setup >/dev/null  # the first, full run is not measured
db="$XDG_DATA_HOME/app.lumara.reader/quran.db"

# measure NAME COMMAND...: median seconds and largest RSS in MiB over the runs.
measure() {
  local name="$1"
  shift
  local times=() peak=0
  for _ in $(seq "$runs"); do
    local out
    /usr/bin/time -o "$work/time" -f '%e %M' "$@" >/dev/null 2>&1 || true
    out="$(tail -1 "$work/time")"
    times+=("${out% *}")
    local rss="${out#* }"
    ((rss > peak)) && peak="$rss"
  done
  local median
  median="$(printf '%s\n' "${times[@]}" | sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}')"
  printf '%-34s %6.3f s  %6.1f MiB\n' "$name" "$median" "$(echo "$peak / 1024" | bc -l)"
}

echo "median of $runs runs, largest resident size"
# The program's own floor: it loads its libraries (no window library: the window is a
# separate program), reads its arguments and ends at once on one it does not know.
measure "floor: lumara, loading only" "$binary" --no-such-option
measure "lumara --setup (current store)" "$binary" --setup
measure "lumara --search rahmat" "$binary" --search rahmat
measure "floor: sqlite3, one FTS query" sqlite3 "$db" \
  "SELECT count(*) FROM translations_fts WHERE translations_fts MATCH 'rahmat'"
