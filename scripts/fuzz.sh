#!/usr/bin/env bash
# Builds the fuzz targets with Debian's clang and libFuzzer, under the address and
# undefined-behaviour sanitizers (build-fuzz/), and runs each from its kept corpus for a bounded
# time: the dispatcher's, then the bridge's request reader's.
#   scripts/fuzz.sh [seconds] [request-seconds]   (defaults 60 and 10; scripts/test.sh runs 30 and 5)
# With ZUVO_FUZZ_MERGE=1 the inputs that widen coverage are merged into fuzz/corpus/<target>; with
# ZUVO_FUZZ_BUILD_ONLY=1 the targets are built and not run.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
seconds="${1:-60}"
request_seconds="${2:-10}"
cxx="${ZUVO_FUZZ_CXX:-clang++-19}"
cc="${ZUVO_FUZZ_CC:-clang-19}"
cmake -S "$root/fuzz" -B "$root/build-fuzz" -G Ninja -DCMAKE_C_COMPILER="$cc" -DCMAKE_CXX_COMPILER="$cxx" >/dev/null
cmake --build "$root/build-fuzz" ${ZUVO_FUZZ_JOBS:+-j "$ZUVO_FUZZ_JOBS"}
[ "${ZUVO_FUZZ_BUILD_ONLY:-0}" = 1 ] && exit 0
works=()
trap 'rm -rf "${works[@]}"' EXIT

# fuzz TARGET CORPUS SECONDS: runs build-fuzz/TARGET_fuzz with fuzz/TARGET.dict from a copy of
# fuzz/corpus/CORPUS; a failing input is kept in build-fuzz/artifacts/.
fuzz() {
  local target="$1" corpus="$2" time="$3"
  local work
  work="$(mktemp -d)"
  works+=("$work")
  mkdir -p "$work/corpus" "$work/data"
  cp "$root/fuzz/corpus/$corpus"/* "$work/corpus/"  # the run grows its own copy
  echo "-- $target for ${time}s"
  local status=0
  TMPDIR="$work/data" "$root/build-fuzz/${target}_fuzz" -max_total_time="$time" -dict="$root/fuzz/$target.dict" \
    -timeout=30 -rss_limit_mb=4096 -print_final_stats=1 -artifact_prefix="$work/" "$work/corpus" >"$work/log" 2>&1 ||
    status=$?
  grep -E "^(INFO: Seed|#[0-9]+ *DONE|stat::number_of_executed_units|stat::peak_rss_mb)" "$work/log" || true
  if [ "$status" -ne 0 ]; then
    tail -n 60 "$work/log"
    for crash in "$work"/crash-* "$work"/leak-* "$work"/timeout-*; do
      [ -e "$crash" ] || continue
      mkdir -p "$root/build-fuzz/artifacts" && cp "$crash" "$root/build-fuzz/artifacts/"
      echo "failing input kept in build-fuzz/artifacts/$(basename "$crash")"
    done
    return "$status"
  fi
  if [ "${ZUVO_FUZZ_MERGE:-0}" = 1 ]; then
    "$root/build-fuzz/${target}_fuzz" -merge=1 "$root/fuzz/corpus/$corpus" "$work/corpus" >/dev/null 2>&1
  fi
}

fuzz dispatch dispatch "$seconds"
fuzz request request "$request_seconds"
