#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test: the C++ tests (CTest, with the short forms
# of the crash trials, the disk-full runs and the permission matrix), the fuzz targets (the
# dispatcher's, the bridge's request reader's) for a bounded time, the page's unit tests (Vitest),
# the browser tests (Playwright driving Debian's Chromium against zuvo --serve) and the desktop
# smoke test (the real window under Xvfb).
# scripts/reliability.sh runs the long forms; the benchmarks are neither built nor run here
# (scripts/bench.sh builds them).
#
# Stages that share nothing run side by side, so that a machine of two cores stays busy: the fuzz
# targets' build beside the C++ tests (which wait on the disk's syncs), the page's lint and unit
# tests beside the fuzz runs (each on one core). A side stage's output is shown when it ends. Each
# stage's wall time is printed, and all of them at the end.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
began=$SECONDS
stage_began=$SECONDS
timings=()
side_logs=()
side_pid=""
trap '[ -n "$side_pid" ] && kill "$side_pid" 2>/dev/null; rm -f "${side_logs[@]}"' EXIT

# done_stage NAME: records the wall time since the last stage ended.
done_stage() {
  local took=$((SECONDS - stage_began))
  timings+=("$(printf '%5d s  %s' "$took" "$1")")
  echo "-- $1: ${took} s"
  stage_began=$SECONDS
}

# beside NAME COMMAND...: starts COMMAND in the background, its output kept for later.
beside() {
  local log
  log="$(mktemp)"
  side_logs+=("$log")
  side_name="$1"
  side_log="$log"
  shift
  "$@" >"$log" 2>&1 &
  side_pid=$!
}

# join_side: waits for the side stage, shows its output and fails with it.
join_side() {
  local status=0
  wait "$side_pid" || status=$?
  side_pid=""
  echo "== $side_name"
  cat "$side_log"
  if [ "$status" -ne 0 ]; then
    echo "$side_name failed ($status)"
    exit "$status"
  fi
}

"$root/scripts/setup.sh"
done_stage "setup"
echo "== C++ format"
"$root/scripts/check_format.sh"
done_stage "C++ format"
"$root/scripts/build.sh"
done_stage "build"

beside "fuzz targets' build" env ZUVO_FUZZ_BUILD_ONLY=1 ZUVO_FUZZ_JOBS="${ZUVO_FUZZ_JOBS:-$(nproc)}" "$root/scripts/fuzz.sh"
echo "== C++ tests"
ctest --test-dir "$root/build" --output-on-failure -j "$(nproc)" --timeout 300
done_stage "C++ tests"
join_side
done_stage "the rest of the fuzz targets' build"

page_checks() {
  cd "$root/ui" && echo "-- page lint" && npm run lint && echo "-- page unit tests" && npm test
}
beside "page lint and unit tests" page_checks
echo "== fuzzing, the dispatcher and the bridge's request reader (short form)"
"$root/scripts/fuzz.sh" "${ZUVO_FUZZ_SECONDS:-30}" "${ZUVO_FUZZ_REQUEST_SECONDS:-5}"
done_stage "fuzzing"
join_side
done_stage "the rest of the page's lint and unit tests"

echo "== browser tests"
(cd "$root/ui" && ZUVO_BINARY="$root/build/zuvo" npm run e2e)
done_stage "browser tests"

for t in "$root"/tests/e2e/*.sh; do
  [ -e "$t" ] || continue
  echo "== $(basename "$t")"
  ZUVO_BINARY="$root/build/zuvo" bash "$t"
  done_stage "$(basename "$t")"
done
echo "== wall time of each stage (a side stage's time is in the stage it ran beside)"
printf '%s\n' "${timings[@]}"
echo "All tests passed in $((SECONDS - began)) s."
