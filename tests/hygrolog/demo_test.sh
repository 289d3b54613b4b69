#!/usr/bin/env bash
# The demo, shortened: it must show changing humidity and temperature values and leave no process,
# no shared memory and no folder behind, whether it ends by itself or on a signal to the script
# alone. Each run is a session of its own, so that whatever it left is found.
set -uo pipefail
SRC=$1 BIN=$2
OUT=$(mktemp -d /tmp/qrdemotest.XXXXXX)
LEADER=
demo_instance() { sed -n 's/^demo: instance \([^,]*\),.*/\1/p' "$OUT/err"; }
demo_folder() { sed -n 's/^demo: instance .*(\(.*\)\/com1).*/\1/p' "$OUT/err"; }
finish() {  # a demo that failed to clean up after itself is cleaned up here
  if [ -n "$LEADER" ]; then
    kill -KILL -- -"$LEADER" 2>/dev/null
    local i w
    i=$(demo_instance) w=$(demo_folder)
    [ -n "$i" ] && rm -f /dev/shm/qr."$i".*
    [ -n "$w" ] && rm -rf "$w"
  fi
  rm -rf "$OUT"
}
trap finish EXIT
fail() { echo "demo test: $*" >&2; cat "$OUT/err" >&2; tail -20 "$OUT/out" >&2; exit 1; }

start() {  # start ARGS...: the demo in a session of its own; LEADER is its pid and session
  # SIGINT back to its default: a job started in the background of a script ignores it, and a
  # shell cannot trap what it was started ignoring.
  setsid --wait env --default-signal=INT QR_BIN_DIR="$BIN" "$SRC/sim/demo.sh" --no-build --chamber "$@" >"$OUT/out" 2>"$OUT/err" &
  LEADER=$!
}
distinct() { grep -E " $1 = [0-9.-]+\$" "$OUT/out" | awk '{print $NF}' | sort -u | wc -l; }
changed() { [ "$(distinct Humid_V)" -ge 2 ] && [ "$(distinct Temper_V)" -ge 2 ]; }
within() {  # within SECONDS COMMAND...: until the command succeeds
  for _ in $(seq $(( $1 * 10 ))); do "${@:2}" && return 0; sleep 0.1; done
  return 1
}
ended() {  # gone, or a zombie waiting for us
  local state
  state=$(ps -o stat= -p "$LEADER")
  [ -z "$state" ] || [ "${state:0:1}" = Z ]
}

nothing_left() {
  local instance work left
  instance=$(demo_instance) work=$(demo_folder)
  [ -n "$instance" ] && [ -n "$work" ] || fail "no instance name or folder"
  left=$(ps -e -o sid=,pid=,comm= | awk -v s="$LEADER" '$1 == s')
  [ -z "$left" ] || fail "processes left behind: $left"
  ls /dev/shm/qr."$instance".* >/dev/null 2>&1 && fail "shared memory left behind"
  [ -e "$work" ] && fail "folder $work left behind"
  LEADER=
}

# Ends by itself.
start --seconds 6
wait "$LEADER"; rc=$?
[ "$rc" -eq 0 ] || fail "exit status $rc"
changed || fail "Humid_V or Temper_V did not change"
nothing_left

# The chamber's data page it serves shows the transmitter's live humidity.
page_shows_humidity() {
  local url
  url=$(sed -n 's/^demo: the chamber.s data page is \(http:[^ ]*\)$/\1/p' "$OUT/err")
  [ -n "$url" ] && curl -s --max-time 5 "$url" | grep -qE 'id="Humid_V">[0-9]+\.[0-9]<'
}

# Until interrupted: SIGINT to the script alone, not to its process group, must end it at once.
start
within 60 changed || fail "no changing values before the interrupt"
within 30 page_shows_humidity || fail "the data page does not show the humidity"
kill -INT "$LEADER"
within 30 ended || fail "still running 30 s after SIGINT"
wait "$LEADER"; rc=$?
[ "$rc" -eq 130 ] || fail "exit status $rc after SIGINT"
nothing_left
echo "demo test: passed"
