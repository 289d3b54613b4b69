#!/usr/bin/env bash
# The demo with a plug-in: the editor stand-in opens it on the chamber's program, the plug-in
# reads the program through to "EnProgW=0" (headless, nobody at the window: it then closes),
# and the demo leaves nothing behind.
set -uo pipefail
SRC=$1 BIN=$2
OUT=$(mktemp -d /tmp/qrdemoplug.XXXXXX)
trap 'rm -rf "$OUT"' EXIT
fail() { echo "demo plug-in test: $*" >&2; cat "$OUT/err" >&2; exit 1; }
for plugin in Shockplan Shockedit; do
  QR_UI=headless QR_BIN_DIR="$BIN" setsid --wait "$SRC/sim/demo.sh" --no-build --seconds 4 \
    --plugin "$plugin" >"$OUT/out" 2>"$OUT/err"
  rc=$?
  [ "$rc" -eq 0 ] || fail "$plugin: exit status $rc"
  grep -q "^demo: $plugin edits .*/prog/${plugin,,}.prg$" "$OUT/err" || fail "$plugin: not started"
  grep -qP "^progedit: plugin-exit\t0$" "$OUT/err" || fail "$plugin: did not end by itself"
done
grep -qP "^progedit: request\tbouc=0 \?$" "$OUT/err" || fail "no request reached the editor"
"$SRC/sim/demo.sh" --plugin Nothing >/dev/null 2>&1 && fail "a bad plug-in name was taken"
echo "demo plug-in test: passed"
