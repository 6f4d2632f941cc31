#!/usr/bin/env bash
# Runs the end-to-end tests: the built program in a virtual display, driven through
# WebKitWebDriver. Usage: scripts/e2e.sh path/to/lumara
# Screenshots go to "e2e" in the program's build folder (or $LUMARA_E2E_OUT).
set -euo pipefail
if [ $# -ne 1 ]; then
  echo "usage: $0 path/to/lumara" >&2
  exit 2
fi
binary="$(realpath "$1")"
if [ ! -x "$binary" ]; then
  echo "e2e: no program at $binary" >&2
  exit 2
fi
cd "$(dirname "$0")/../tests/e2e"
[ -d node_modules ] || npm ci --no-audit --no-fund
export LUMARA_BINARY="$binary" NO_AT_BRIDGE=1
exec xvfb-run -a -s "-screen 0 1280x860x24" node --test --test-concurrency=1 --test-reporter=spec
