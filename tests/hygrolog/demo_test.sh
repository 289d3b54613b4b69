#!/usr/bin/env bash
# The demo, shortened: it must show changing humidity and temperature values and leave no process
# and no shared memory behind. Run in a session of its own, so that whatever it left is found.
set -uo pipefail
SRC=$1 BIN=$2
OUT=$(mktemp -d /tmp/qrdemotest.XXXXXX)
trap 'rm -rf "$OUT"' EXIT
setsid --wait env QR_BIN_DIR="$BIN" "$SRC/sim/demo.sh" --no-build --seconds 6 >"$OUT/out" 2>"$OUT/err" &
LEADER=$!
wait "$LEADER"; rc=$?
fail() { echo "demo test: $*" >&2; cat "$OUT/err" "$OUT/out" >&2; exit 1; }
[ "$rc" -eq 0 ] || fail "exit status $rc"
distinct() { grep -E " $1 = [0-9.-]+\$" "$OUT/out" | awk '{print $NF}' | sort -u | wc -l; }
[ "$(distinct Humid_V)" -ge 2 ] || fail "Humid_V did not change"
[ "$(distinct Temper_V)" -ge 2 ] || fail "Temper_V did not change"
instance=$(sed -n 's/^demo: instance \([^,]*\),.*/\1/p' "$OUT/err")
[ -n "$instance" ] || fail "no instance name"
left=$(ps -e -o sid=,pid=,comm= | awk -v s="$LEADER" '$1 == s')
[ -z "$left" ] || fail "processes left behind: $left"
ls /dev/shm/qr."$instance".* >/dev/null 2>&1 && fail "shared memory left behind"
echo "demo test: passed"
