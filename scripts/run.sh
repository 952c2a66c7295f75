#!/usr/bin/env bash
# Installs what is missing, builds, and starts Zuvo: the window when a display is present,
# otherwise the page over loopback HTTP (open the printed address in a browser).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/setup.sh"
"$root/scripts/build.sh"
if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  exec "$root/build/zuvo"
fi
exec "$root/build/zuvo" --serve --port "${ZUVO_PORT:-8765}"
