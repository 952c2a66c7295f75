#!/usr/bin/env bash
# Opens one exported workbook of each report kind in a real spreadsheet program (LibreOffice
# Calc, headless) and checks that it reads: the program is started with `--serve` on a fresh data
# folder, a manager and a little business are made through the bridge, every kind is exported,
# and each workbook is converted to CSV by Calc and must show the report's title on its first
# line. Not part of CI (Calc is large); run by hand: scripts/check_exports_in_calc.sh
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
binary="${ZUVO_BINARY:-$root/build/zuvo}"
[ -x "$binary" ] || { echo "build the program first (scripts/build.sh)" >&2; exit 1; }
if ! command -v soffice >/dev/null 2>&1; then
  sudo=""
  [ "$(id -u)" -ne 0 ] && sudo="sudo"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends libreoffice-calc-nogui
fi

work="$(mktemp -d)"
server=""
cleanup() {
  [ -n "$server" ] && kill "$server" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
mkdir -p "$work/data" "$work/profile" "$work/calc"
ProgramData="$work/data" USERPROFILE="$work/profile" "$binary" --serve --port 0 >"$work/out" 2>"$work/err" &
server="$!"
line=""
for _ in $(seq 1 100); do
  line="$(head -n 1 "$work/out")"
  [ -n "$line" ] && break
  sleep 0.1
done
[[ "$line" =~ ^zuvo:\ serving\ http://127\.0\.0\.1:([0-9]+)/#key=(([A-Za-z0-9._~-]|%[0-9A-F]{2})+)$ ]] ||
  { echo "no serving line: $line" >&2; exit 1; }
port="${BASH_REMATCH[1]}"
key="$(printf '%b' "${BASH_REMATCH[2]//%/\\x}")"  # the fragment's key, percent-decoded

call() {  # call COMMAND JSON: prints the answer, fails on a refusal
  local status
  status="$(curl -s -o "$work/body" -w '%{http_code}' -X POST -H "Zuvo-Bridge-Key: $key" \
    -H "Content-Type: application/json" --data "$2" "http://127.0.0.1:$port/ipc/$1")"
  [ "$status" = "200" ] || { echo "$1: $status $(cat "$work/body")" >&2; exit 1; }
  cat "$work/body"
}

call setup_create_manager '{"input":{"full_name":"مدير المركز","username":"boss","password":"Calc-check-1"}}' >/dev/null
call auth_login '{"username":"boss","password":"Calc-check-1"}' >/dev/null
today="$(TZ=Etc/GMT-2 date +%F)"
call opening_balance_set "{\"input\":{\"money_account_id\":\"cash-main\",\"amount\":500000,\"date\":\"$today\"}}" >/dev/null
call expense_create "{\"input\":{\"category_id\":\"ec-rent\",\"amount\":123456,\"method\":\"cash\",\"money_account_id\":\"cash-main\",\"date\":\"$today\"}}" >/dev/null
call student_create '{"input":{"full_name":"أحمد علي","phone":"0912345678"}}' >/dev/null

member() { python3 -c 'import json, sys; print(json.load(sys.stdin)[sys.argv[1]])' "$1"; }

kinds=(daily_cash income_expense profit_by_group expenses_by_category fee_items_income discounts refunds
       voided_receipts dues_ageing unpaid_months enrollments instructor_dues balances)
opened=0
for kind in "${kinds[@]}"; do
  path="$(call report_export "{\"kind\":\"$kind\"}" | member path)"
  title="$(call report_run "{\"kind\":\"$kind\"}" | member title)"
  [ -f "$path" ] || { echo "$kind: no workbook at $path" >&2; exit 1; }
  cp "$path" "$work/calc/$kind.xlsx"
  soffice --headless -env:UserInstallation="file://$work/lo-profile" --convert-to csv:"Text - txt - csv (StarCalc)":44,34,76 \
    --outdir "$work/calc" "$work/calc/$kind.xlsx" >/dev/null 2>&1
  [ -s "$work/calc/$kind.csv" ] || { echo "$kind: Calc could not read the workbook" >&2; exit 1; }
  head -n 1 "$work/calc/$kind.csv" | grep -qF "$title" || { echo "$kind: Calc shows no title '$title'" >&2; exit 1; }
  echo "$kind: opened in Calc ($(wc -l <"$work/calc/$kind.csv") lines)"
  opened=$((opened + 1))
done
echo "$opened of ${#kinds[@]} workbooks opened in LibreOffice Calc."
