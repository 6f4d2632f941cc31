#!/usr/bin/env bash
# Installs what is missing, builds, and starts Lumara. Without a display it runs
# under a virtual one.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
scripts/build.sh
app="build/src/shell/lumara"
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  exec xvfb-run -a -s "-screen 0 1280x860x24" "$app" "$@"
fi
exec "$app" "$@"
