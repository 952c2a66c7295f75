#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test: the C++ tests (CTest, with the short forms
# of the crash trials, the disk-full runs and the permission matrix), the fuzz targets (the
# dispatcher's, the bridge's request reader's) for a bounded time, the page's unit tests (Vitest),
# the browser tests (Playwright driving Debian's Chromium against zuvo --serve) and the desktop
# smoke test (the real window under Xvfb).
# scripts/reliability.sh runs the long forms.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/setup.sh"
echo "== C++ format"
"$root/scripts/check_format.sh"
"$root/scripts/build.sh"

echo "== C++ tests"
ctest --test-dir "$root/build" --output-on-failure -j "$(nproc)" --timeout 300

echo "== fuzzing, the dispatcher and the bridge's request reader (short form)"
"$root/scripts/fuzz.sh" "${ZUVO_FUZZ_SECONDS:-30}" "${ZUVO_FUZZ_REQUEST_SECONDS:-5}"

(cd "$root/ui" && echo "== page lint" && npm run lint)
echo "== page unit tests"
(cd "$root/ui" && npm test)

echo "== browser tests"
(cd "$root/ui" && ZUVO_BINARY="$root/build/zuvo" npm run e2e)

for t in "$root"/tests/e2e/*.sh; do
  [ -e "$t" ] || continue
  echo "== $(basename "$t")"
  ZUVO_BINARY="$root/build/zuvo" bash "$t"
done
echo "All tests passed."
