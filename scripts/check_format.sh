#!/usr/bin/env bash
# Fails when a C++ source of the project differs from the committed clang-format style, naming
# the files to run `clang-format -i` on.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"
mapfile -t files < <(git ls-files '*.cpp' '*.h' ':!:third_party/**' ':!:ui/**')
if ! report=$(clang-format --dry-run -Werror "${files[@]}" 2>&1); then
  printf 'not in the project format (clang-format -i these):\n' >&2
  grep -oE '^[^: ]+\.(cpp|h):[0-9]+' <<<"$report" | cut -d: -f1 | sort -u | sed 's/^/  /' >&2
  exit 1
fi
echo "C++ format: ${#files[@]} files checked"
