#!/usr/bin/env bash
# Configures build/ and builds what the tests need: the native program, its page and the C++ tests.
# With targets named, builds those instead (scripts/bench.sh names the benchmarks').
#   scripts/build.sh [TARGET...]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cmake -S "$root" -B "$root/build" -G Ninja -DCMAKE_BUILD_TYPE="${BUILD_TYPE:-RelWithDebInfo}" >/dev/null
targets=()
[ $# -gt 0 ] && targets=(--target "$@")
cmake --build "$root/build" "${targets[@]}"
