#!/usr/bin/env bash
# The long forms of the reliability suites (CI runs short ones through scripts/test.sh):
#   crash trials: 1,000 SIGKILLs of the real program during mixed money writes (ZUVO_CRASH_TRIALS)
#   disk full:    the tmpfs runs (as root)
#   permissions:  the whole matrix
#   fuzzing:      the dispatcher for an hour (ZUVO_FUZZ_SECONDS), the request reader for ten
#                 minutes (ZUVO_FUZZ_REQUEST_SECONDS)
# Each suite prints its figures. Needs a built tree (scripts/build.sh).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
export ZUVO_CRASH_TRIALS="${ZUVO_CRASH_TRIALS:-1000}"
"$root/build/tests/zuvo_tests" --gtest_filter='CrashTrials.*:DiskFull.*:PermissionMatrix.*'
"$root/scripts/fuzz.sh" "${ZUVO_FUZZ_SECONDS:-3600}" "${ZUVO_FUZZ_REQUEST_SECONDS:-600}"
