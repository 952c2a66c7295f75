#!/usr/bin/env bash
# Desktop smoke test: the real window opens under Xvfb, titled "زُوفُو", asking to be maximised,
# with its icon and minimum size, and the web view shows the embedded page (a settled, non-blank
# picture and no load failure reported). On its fresh data folder the page must reach the first-run
# wizard through the window's own bridge: its dark side panel, 300 px wide, stands at the right
# edge (the shell's rail is narrower; the loading, error and sign-in screens have none). SIGTERM
# then closes it with exit code 0. The last picture is kept as ui/test-results/window-first-run.png.
# Needs ZUVO_BINARY, xvfb-run, xdotool, xprop and ImageMagick.
set -euo pipefail
binary="${ZUVO_BINARY:?set ZUVO_BINARY to the zuvo program}"
title="زُوفُو"
results="$(cd "$(dirname "$0")/../.." && pwd)/ui/test-results"

if [ "${1:-}" != "--inside-xvfb" ]; then
  exec xvfb-run -a -s "-screen 0 1600x900x24" bash "$0" --inside-xvfb
fi

work="$(mktemp -d)"
pid=""
cleanup() {
  [ -n "$pid" ] && kill "$pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
fail() {
  echo "window_smoke: $*" >&2
  echo "--- zuvo stderr:" >&2
  cat "$work/stderr" >&2 || true
  exit 1
}

# Everything the program and its web view keep goes into the temporary folder.
export ProgramData="$work/programdata" XDG_DATA_HOME="$work/data" XDG_CACHE_HOME="$work/cache"
export WEBKIT_DISABLE_COMPOSITING_MODE=1
mkdir -p "$ProgramData"
"$binary" >"$work/stdout" 2>"$work/stderr" &
pid=$!

window=""
for _ in $(seq 1 60); do
  kill -0 "$pid" 2>/dev/null || fail "zuvo ended before its window appeared"
  window="$(xdotool search --name "^${title}\$" 2>/dev/null | head -n 1 || true)"
  [ -n "$window" ] && break
  sleep 0.5
done
[ -n "$window" ] || fail "no window titled ${title}"

# The page has rendered once two pictures in a row agree and show more than one colour.
rendered=""
for attempt in $(seq 1 60); do
  if import -window "$window" "$work/shot-$attempt.png" 2>/dev/null && [ "$attempt" -gt 1 ] && [ -s "$work/shot-$((attempt - 1)).png" ]; then
    spread="$(convert "$work/shot-$attempt.png" -format '%[fx:standard_deviation]' info:)"
    changed="$(compare -metric AE "$work/shot-$attempt.png" "$work/shot-$((attempt - 1)).png" null: 2>&1 || true)"
    if [ "$changed" = "0" ] && awk -v s="$spread" 'BEGIN { exit !(s > 0.005) }'; then rendered=yes; break; fi
  fi
  sleep 0.5
done
[ -n "$rendered" ] || fail "the window stayed blank"
grep -q "the page could not be loaded" "$work/stderr" && fail "the page failed to load"

# near PICTURE X Y W H R G B: the region's mean colour is within 12 of R G B on every channel and
# the region is plain (a line of text in it would spread its colours).
near() {
  local stats
  stats="$(convert "$1" -crop "$4x$5+$2+$3" +repage -format '%[fx:mean.r*255] %[fx:mean.g*255] %[fx:mean.b*255] %[fx:standard_deviation*255]' info:)"
  awk -v s="$stats" -v r="$6" -v g="$7" -v b="$8" 'BEGIN {
    split(s, m, " "); d = 0
    for (i = 1; i <= 3; i++) { e = m[i] - (i == 1 ? r : i == 2 ? g : b); if (e < 0) e = -e; if (e > d) d = e }
    exit !(d <= 12 && m[4] < 4)
  }'
}
width="$(identify -format '%w' "$work/shot-$attempt.png")"
height="$(identify -format '%h' "$work/shot-$attempt.png")"
band_top=$((height / 3)) band_height=$((height / 3))
wizard=""
for attempt in $(seq 1 60); do
  shot="$work/wizard-$attempt.png"
  if import -window "$window" "$shot" 2>/dev/null &&
    near "$shot" $((width - 295)) "$band_top" 40 "$band_height" 30 27 24 &&   # the side panel, #1e1b18
    near "$shot" $((width - 330)) "$band_top" 15 "$band_height" 251 251 248; then # the ground, #fbfbf8
    wizard=yes
    break
  fi
  sleep 0.5
done
mkdir -p "$results" && cp "$shot" "$results/window-first-run.png" 2>/dev/null || true
[ -n "$wizard" ] || fail "the window did not show the first-run wizard (see ui/test-results/window-first-run.png)"

props="$(xprop -id "$window")"
grep -q "_NET_WM_STATE(ATOM) = .*_NET_WM_STATE_MAXIMIZED_VERT" <<<"$props" || fail "the window did not ask to be maximised"
grep -q "program specified minimum size: 1100 by 680" <<<"$props" || fail "the minimum size is not 1100 by 680"
grep -q "^_NET_WM_ICON(CARDINAL)" <<<"$props" || fail "the window has no icon"

kill -TERM "$pid"
status=0
wait "$pid" || status=$?
pid=""
[ "$status" -eq 0 ] || fail "zuvo exited with $status after SIGTERM"
echo "window_smoke: the window came up and showed the first-run wizard"
