#!/usr/bin/env bash
# Builds the benchmark programs into build/bench/ (the default build and the tests leave them out),
# with the libraries they drive; with a benchmark's name, then runs it with the arguments after it.
#   scripts/bench.sh [NAME [ARGS...]]    e.g. scripts/bench.sh center_bench --students 400 --reps 5
# bench/README.md says how to run each and how to read its figures.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/build.sh" bench/all
[ $# -eq 0 ] && exit 0
name="$1"
shift
[ -x "$root/build/bench/$name" ] || { echo "no benchmark $name in build/bench/" >&2; exit 1; }
exec "$root/build/bench/$name" "$@"
