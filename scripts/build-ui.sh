#!/usr/bin/env bash
# Builds the page (ui/ -> ui/dist/) with the packages pinned in ui/package-lock.json.
set -euo pipefail
cd "$(dirname "$0")/../ui"
if [ ! -d node_modules ] || [ package-lock.json -nt node_modules/.package-lock.json ]; then
  npm ci --no-audit --no-fund
fi
npm run build
