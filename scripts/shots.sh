#!/usr/bin/env bash
# Takes the screenshots of the recitation's states (the recitation screen, the player
# bar, memorisation) in three languages, both themes and both layouts, for people to
# look at; the test command does not run them. Usage: scripts/shots.sh path/to/lumara
# The PNGs go to "e2e" in the program's build folder (or $LUMARA_E2E_OUT).
set -euo pipefail
if [ $# -ne 1 ]; then
  echo "usage: $0 path/to/lumara" >&2
  exit 2
fi
binary="$(realpath "$1")"
cd "$(dirname "$0")/../tests/e2e"
[ -d node_modules ] || npm ci --no-audit --no-fund
export LUMARA_BINARY="$binary" NO_AT_BRIDGE=1
exec xvfb-run -a -s "-screen 0 1280x860x24" node --test --test-concurrency=1 --test-reporter=spec ./*.shots.mjs
