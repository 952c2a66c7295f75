#!/usr/bin/env bash
# `zuvo --serve` as a whole program: each start prints its own fresh 20-character Z85 bridge key in
# the fragment of the address it serves, and the page fetched without it does not hold it;
# a call carrying the key of an earlier start is dropped with 403, no body and one standard-error
# line counting it; a request naming another Host is refused; SIGTERM ends the server with exit code 0.
set -euo pipefail
binary="${ZUVO_BINARY:?set ZUVO_BINARY to the zuvo program}"
work="$(mktemp -d)"
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT
fail() {
  echo "serve_test: $*" >&2
  exit 1
}

# start NAME: runs a server on a fresh ProgramData; sets PORT and KEY from its serving line.
start() {
  local name="$1"
  mkdir -p "$work/$name"
  ProgramData="$work/$name" "$binary" --serve --port 0 >"$work/$name.out" 2>"$work/$name.err" &
  pids+=("$!")
  local line=""
  for _ in $(seq 1 100); do
    line="$(head -n 1 "$work/$name.out")"
    [ -n "$line" ] && break
    sleep 0.1
  done
  [[ "$line" =~ ^zuvo:\ serving\ http://127\.0\.0\.1:([0-9]+)/#key=(([A-Za-z0-9._~-]|%[0-9A-F]{2})+)$ ]] ||
    fail "unexpected serving line: '$line'"
  PORT="${BASH_REMATCH[1]}"
  KEY="$(printf '%b' "${BASH_REMATCH[2]//%/\\x}")"  # the fragment's key, percent-decoded
  # Z85's alphabet; in the bracket "]" comes first and "-" last to stand for themselves.
  grep -Eq '^[]0-9a-zA-Z.:+=^!/*?&<>()[{}@%$#-]{20}$' <<<"$KEY" || fail "the key '$KEY' is not 20 Z85 characters"
}

# call PORT KEY COMMAND [HOST]: prints "STATUS BODY"
call() {
  curl -s -o "$work/body" -w '%{http_code}' -X POST -H "Zuvo-Bridge-Key: $2" -H "Content-Type: application/json" \
    -H "Host: ${4:-127.0.0.1:$1}" --data '{}' "http://127.0.0.1:$1/ipc/$3"
  printf ' %s' "$(cat "$work/body")"
}

start first
first_key="$KEY"
start second
[ "$KEY" != "$first_key" ] || fail "two starts gave the same key"

answer="$(call "$PORT" "$KEY" app_inf)"
[ "$answer" = '422 "Command app_inf not found"' ] || fail "a call with the current key: $answer"
# The page anyone may fetch does not hold the key.
curl -s -o "$work/page" "http://127.0.0.1:$PORT/" || fail "the page was not served"
grep -qF -- "$KEY" "$work/page" && fail "the page served without the key holds it"

answer="$(call "$PORT" "$first_key" app_inf)"
[ "$answer" = "403 " ] || fail "a call with the earlier start's key: $answer"
# The dropped call is said, with its count, once the next keyed call ends the stretch of refusals.
call "$PORT" "$KEY" app_inf >/dev/null
[ "$(grep -c 'wrong or missing bridge key' "$work/second.err")" -eq 1 ] || fail "expected one stderr line for the dropped call"
grep -q '^\[zuvo\] bridge: dropped 1 call with a wrong or missing bridge key$' "$work/second.err" ||
  fail "the stderr line does not count the dropped call"

answer="$(call "$PORT" "$KEY" app_inf "localhost:$PORT")"
[ "${answer%% *}" = "403" ] || fail "a call naming another Host: $answer"
status="$(curl -s -o /dev/null -w '%{http_code}' -H "Host: zuvo.example:$PORT" "http://127.0.0.1:$PORT/")"
[ "$status" = "403" ] || fail "the page for another Host: $status"

kill -TERM "${pids[1]}"
code=0
wait "${pids[1]}" || code=$?
[ "$code" -eq 0 ] || fail "SIGTERM ended the server with $code"
echo "serve_test: keys fresh per start and not in the page, stale key and foreign Host refused, clean stop"
