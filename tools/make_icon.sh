#!/usr/bin/env bash
# Draws the program icon, the logo's mark on an off-white square with curved corners, as the
# 256-pixel PNG that the window shows (platform/linux/icon/zuvo-icon.png). Run it again after the
# logo changes; it needs rsvg-convert (Debian's librsvg2-bin).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
logo="$root/ui/public/zuvo-logo.svg"
out="$root/platform/linux/icon/zuvo-icon.png"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# The logo's drawing without its outer <svg> element, nested into the square.
mark="$(sed -e '1d' -e '$d' "$logo")"
cat >"$work/icon.svg" <<SVG
<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 256 256" width="256" height="256">
  <rect x="4" y="4" width="248" height="248" rx="52" fill="#f6f2ea" stroke="#e4ddd0" stroke-width="2"/>
  <svg x="30" y="72.4" width="196" height="109.1" viewBox="0 0 947 527">
$mark
  </svg>
</svg>
SVG
rsvg-convert -w 256 -h 256 "$work/icon.svg" -o "$out"
echo "wrote $out"
