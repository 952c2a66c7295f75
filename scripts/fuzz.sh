#!/usr/bin/env bash
# Builds the dispatcher's fuzz target with Debian's clang and libFuzzer, under the address and
# undefined-behaviour sanitizers (build-fuzz/), and runs it from the kept corpus for a bounded time:
#   scripts/fuzz.sh [seconds]        (default 60; scripts/test.sh runs 30)
# With ZUVO_FUZZ_MERGE=1 the inputs that widen coverage are merged into fuzz/corpus/dispatch.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
seconds="${1:-60}"
cxx="${ZUVO_FUZZ_CXX:-clang++-19}"
cc="${ZUVO_FUZZ_CC:-clang-19}"
cmake -S "$root/fuzz" -B "$root/build-fuzz" -G Ninja -DCMAKE_C_COMPILER="$cc" -DCMAKE_CXX_COMPILER="$cxx" >/dev/null
cmake --build "$root/build-fuzz" ${ZUVO_FUZZ_JOBS:+-j "$ZUVO_FUZZ_JOBS"}

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/corpus" "$work/data"
cp "$root"/fuzz/corpus/dispatch/* "$work/corpus/"  # the run grows its own copy
export TMPDIR="$work/data"
status=0
"$root/build-fuzz/dispatch_fuzz" -max_total_time="$seconds" -dict="$root/fuzz/dispatch.dict" -timeout=30 \
  -rss_limit_mb=4096 -print_final_stats=1 -artifact_prefix="$work/" "$work/corpus" >"$work/log" 2>&1 || status=$?
grep -E "^(INFO: Seed|#[0-9]+ *DONE|stat::number_of_executed_units|stat::peak_rss_mb)" "$work/log" || true
if [ "$status" -ne 0 ]; then
  tail -n 60 "$work/log"
  for crash in "$work"/crash-* "$work"/leak-* "$work"/timeout-*; do
    [ -e "$crash" ] || continue
    mkdir -p "$root/build-fuzz/artifacts" && cp "$crash" "$root/build-fuzz/artifacts/"
    echo "failing input kept in build-fuzz/artifacts/$(basename "$crash")"
  done
  exit "$status"
fi
if [ "${ZUVO_FUZZ_MERGE:-0}" = 1 ]; then
  "$root/build-fuzz/dispatch_fuzz" -merge=1 "$root/fuzz/corpus/dispatch" "$work/corpus" >/dev/null 2>&1
fi
