#!/usr/bin/env bash
# The site demo from outside: the supervision PC mirrors the three equipment with changing
# values, every printed URL answers with values, and once interrupted nothing is left: no
# process, no shared memory, no listening socket, no folder. Run in a session of its own so
# that whatever it left is found.
set -uo pipefail
SRC=$1 BIN=$2
OUT=$(mktemp -d /tmp/qrsitetest.XXXXXX)
LEADER=
site_tag() { sed -n 's/^demo: site \([^ ]*\) in .*/\1/p' "$OUT/err"; }
site_folder() { sed -n 's/^demo: site [^ ]* in \([^:]*\):.*/\1/p' "$OUT/err"; }
urls() { grep -oE 'http://[0-9.]+:[0-9]+/[^ ]*' "$OUT/err"; }
finish() {  # a demo that failed to clean up after itself is cleaned up here
  if [ -n "$LEADER" ]; then
    kill -KILL -- -"$LEADER" 2>/dev/null
    local t w
    t=$(site_tag) w=$(site_folder)
    [ -n "$t" ] && rm -f /dev/shm/qr."$t"-*
    [ -n "$w" ] && rm -rf "$w"
  fi
  rm -rf "$OUT"
}
trap finish EXIT
fail() { echo "site demo test: $*" >&2; cat "$OUT/err" >&2; tail -12 "$OUT/out" >&2; exit 1; }
ended() {  # gone, or a zombie waiting for us
  local s
  s=$(ps -o stat= -p "$LEADER")
  [ -z "$s" ] || [ "${s:0:1}" = Z ]
}
within() {  # within SECONDS COMMAND...: until the command succeeds
  for _ in $(seq $(( $1 * 10 ))); do "${@:2}" && return 0; sleep 0.1; done
  return 1
}

# A safety net of 240 s; the test interrupts it long before.
setsid --wait env --default-signal=INT QR_BIN_DIR="$BIN" "$SRC/sim/demo.sh" --no-build \
  --seconds 240 >"$OUT/out" 2>"$OUT/err" &
LEADER=$!

# Values in error (not mirrored yet) do not count.
distinct() { grep -oE "$1 = [0-9.-]+( \[error\])?" "$OUT/out" | grep -v error | sort -u | wc -l; }
all_mirrored_and_moving() {
  local p
  ended && fail "the demo ended before showing the site"
  for p in 0001 0002 0003; do
    [ "$(distinct "$p.Humid_V")" -ge 2 ] && [ "$(distinct "$p.Tcuve")" -ge 2 ] || return 1
  done
}
within 150 all_mirrored_and_moving || fail "the supervision PC does not show the three equipment moving"

get() { curl -s --max-time 10 "$1"; }
[ "$(urls | wc -l)" -ge 6 ] || fail "fewer URLs printed than pages"
for url in $(urls); do
  body=$(get "$url") || fail "$url does not answer"
  case "$url" in
    */data.qrl) grep -qE 'id="Humid_V">[0-9]+\.[0-9]<' <<<"$body" || fail "$url: no humidity: $body" ;;
    */overview.qrl)
      for p in 0001 0002 0003; do
        grep -qE "id=\"$p-Humid_V\">[0-9]+\.[0-9] % HR<" <<<"$body" || fail "$url: no $p: $body"
        grep -qE "<a href=\"http://127\.0\.0\.[2-4]:[0-9]+/data\.qrl\">$p</a>" <<<"$body" || fail "$url: no link to $p"
      done ;;
    */values.qrl*)
      [ "$(grep -oE '"valid":true,"value":[0-9.]+' <<<"$body" | wc -l)" -eq 3 ] || fail "$url: $body" ;;
    */metrics.qrl)
      for p in 0001 0002 0003; do
        grep -qE "^quorrel_value\{name=\"Humid_V\",equipment=\"$p\",pc=\"SUPERV\"\} [0-9.]+$" <<<"$body" ||
          fail "$url: no $p humidity: $body"
      done ;;
    *) fail "unexpected URL $url" ;;
  esac
done

TAG=$(site_tag) WORK=$(site_folder)
[ -n "$TAG" ] && [ -n "$WORK" ] || fail "no site name or folder printed"
ENDPOINTS=$(urls | sed -E 's|http://([0-9.]+:[0-9]+)/.*|\1|' | sort -u)
GATEWAY=$(sed -n 's/.*gateway port \([0-9]*\)$/\1/p' "$OUT/err")
kill -INT "$LEADER"
within 60 ended || fail "still running 60 s after SIGINT"
wait "$LEADER"; rc=$?
[ "$rc" -eq 130 ] || fail "exit status $rc after SIGINT"
left=$(ps -e -o sid=,pid=,comm= | awk -v s="$LEADER" '$1 == s')
[ -z "$left" ] || fail "processes left behind: $left"
ls /dev/shm/qr."$TAG"-* >/dev/null 2>&1 && fail "shared memory left behind"
[ -e "$WORK" ] && fail "folder $WORK left behind"
for e in $ENDPOINTS 127.0.0.{2,3,4,5}:"$GATEWAY"; do
  (exec 3<>"/dev/tcp/${e%:*}/${e#*:}") 2>/dev/null && fail "something still listens on $e"
done
LEADER=
echo "site demo test: passed"
