#!/usr/bin/env bash
# Installs what the build and the tests need on Debian, when it is missing: the apt packages
# below, and the npm packages pinned by the lock files. Safe to run again.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"

packages=(
  build-essential cmake ninja-build pkg-config git ca-certificates
  libssl-dev nlohmann-json3-dev libargon2-dev libxlsxwriter-dev libbrotli-dev libboost-dev
  libcups2-dev libwebkit2gtk-4.1-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  xvfb xauth chromium faketime curl
  xdotool x11-utils imagemagick poppler-utils
  python3-openpyxl clang-format
  clang-19 libclang-rt-19-dev
)
# Node.js may come from another source that bundles npm; Debian's packages only when it is absent.
command -v npm >/dev/null 2>&1 || packages+=(nodejs npm)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  sudo=""
  [ "$(id -u)" -ne 0 ] && sudo="sudo"
  echo "Installing: ${missing[*]}"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

npm_ci() {  # npm ci in $1 when its node_modules does not match its lock file
  local dir="$1"
  if [ ! -f "$dir/node_modules/.package-lock.json" ] || [ "$dir/package-lock.json" -nt "$dir/node_modules/.package-lock.json" ]; then
    (cd "$dir" && npm ci --no-audit --no-fund)
  fi
}
npm_ci "$root/third_party"
npm_ci "$root/ui"
