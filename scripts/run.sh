#!/usr/bin/env bash
# Installs what is missing, builds, and starts Zuvo: the window when a display is present,
# otherwise the page over loopback HTTP: open the address it prints, whole (its "#key=" part
# carries the bridge key), in a browser on this machine.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/setup.sh"
"$root/scripts/build.sh"
if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  exec "$root/build/zuvo"
fi
echo "No display: open the address on the next line, whole, in a browser on this machine (Ctrl+C stops Zuvo)."
exec "$root/build/zuvo" --serve --port "${ZUVO_PORT:-8765}"
