#!/usr/bin/env bash
# The road of one measurement, live: a private variable manager, a simulated humidity transmitter
# on a pseudo-terminal mapped to COM1, Hygrolog on COM1, and the values as chanctl watch shows
# them. Everything started here is stopped when the demo ends, however it ends.
set -euo pipefail
ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)

usage() {
  cat <<'USAGE'
Usage: ./quorrel demo --chamber [--seconds N] [--no-build] [--plugin Shockplan|Shockedit]
Builds (installing what is missing; --no-build: uses the programs already built), then starts a private variable manager, a simulated
humidity transmitter on a pseudo-terminal mapped to COM1 and Hygrolog on COM1, and shows
Temper_V, Humid_V and HYGROLOG_COMOPEN as they change, until interrupted (Ctrl-C) or for
N seconds. It also serves the chamber's data page through lighttpd and Webgate on a loopback
port and prints its URL. With --plugin, the program editor stand-in holds the chamber's test
program (prog/ of the demo) and opens that plug-in on it; its requests show on stderr. Nothing
it started is left running.
USAGE
}

LIMIT=0
BUILD=1
PLUGIN=
while [ $# -gt 0 ]; do
  case "$1" in
    --seconds)
      [[ ${2:-} =~ ^[0-9]+$ ]] || { echo "demo: --seconds needs a whole number" >&2; exit 2; }
      LIMIT=$2; shift 2 ;;
    --no-build) BUILD=0; shift ;;
    --plugin)
      [[ ${2:-} =~ ^(Shockplan|Shockedit)$ ]] || { echo "demo: --plugin takes Shockplan or Shockedit" >&2; exit 2; }
      PLUGIN=$2; shift 2 ;;
    -h|--help) usage; exit 0 ;;
    *) echo "demo: unknown argument '$1'" >&2; usage >&2; exit 2 ;;
  esac
done

# Only what the demo runs is built before anything is shown.
PLUGIN_TARGETS=()
[ -n "$PLUGIN" ] && PLUGIN_TARGETS=(progeditsim "$PLUGIN")  # each plug-in brings its libraries
if [ "$BUILD" -eq 1 ]; then "$ROOT/quorrel" build chanmgrd chanctl hygrosim Hygrolog Webgate "${PLUGIN_TARGETS[@]}" >&2; fi
BIN=${QR_BIN_DIR:-$ROOT/build/bin}  # ./quorrel demo gives the folder of its preset

WORK=$(mktemp -d /tmp/quorrel-demo.XXXXXX)
export QR_INSTANCE="demo-$$-${WORK##*.}"
export QR_RUNTIME_DIR="$WORK/run"
# Every port a driver may try points at the demo's own line or at nothing, never at this
# machine's serial devices.
export QR_COM1="$WORK/com1" QR_COM2=none QR_COM3=none QR_COM4=none
export QR_PORTMAP="$WORK/ports.ini"
mkdir -p "$QR_RUNTIME_DIR" "$WORK/drivers"
: > "$QR_PORTMAP"

PIDS=()
cleanup() {
  local status=$?
  trap - EXIT INT TERM HUP
  local p
  for ((i = ${#PIDS[@]} - 1; i >= 0; i--)); do kill -TERM "${PIDS[i]}" 2>/dev/null || true; done
  for p in "${PIDS[@]}"; do
    for _ in $(seq 50); do kill -0 "$p" 2>/dev/null || break; sleep 0.1; done
    kill -KILL "$p" 2>/dev/null || true
    wait "$p" 2>/dev/null || true
  done
  rm -f /dev/shm/qr."$QR_INSTANCE".* 2>/dev/null || true
  # A demo that failed keeps its logs: the reason is in them. Ctrl-C (130) or a stop signal
  # (143) is a normal end.
  if [ "$status" -ne 0 ] && [ "$status" -ne 130 ] && [ "$status" -ne 143 ]; then
    rm -rf "$WORK/run" "$WORK/site"
    echo "demo: failed (exit $status); its logs and journal are kept in $WORK" >&2
  else
    rm -rf "$WORK"
  fi
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM HUP

cat > "$WORK/chanmgrd.ini" <<INI
[Table]
MaxVar=1024
[Events]
Period500=500
[Paths]
Path0=$WORK/settings
Path2=$WORK/regul
Path3=$WORK/prog
Path7=$WORK/drivers
[Journal]
File=$WORK/journal.txt
INI

wait_for() {  # wait_for SECONDS COMMAND...: until the command succeeds
  local limit=$(( $1 * 10 )); shift
  for _ in $(seq "$limit"); do "$@" >/dev/null 2>&1 && return 0; sleep 0.1; done
  echo "demo: gave up waiting for: $*" >&2
  return 1
}

"$BIN/chanmgrd" --config "$WORK/chanmgrd.ini" 2>>"$WORK/chanmgrd.log" &
PIDS+=($!)
wait_for 10 "$BIN/chanctl" modules

"$BIN/hygrosim" --link "$QR_COM1" >"$WORK/hygrosim.log" 2>&1 &
PIDS+=($!)
wait_for 10 test -e "$QR_COM1"

echo "demo: instance $QR_INSTANCE, transmitter on COM1 ($QR_COM1); Hygrolog sets it up (3 s)" >&2
echo "demo: attach from another terminal with" \
  "QR_INSTANCE=$QR_INSTANCE QR_RUNTIME_DIR=$QR_RUNTIME_DIR $BIN/chanctl modules" >&2
"$BIN/Hygrolog" COM1 2>>"$WORK/hygrolog.log" &
PIDS+=($!)
wait_for 10 "$BIN/chanctl" get Humid_V

# The chamber's data page: Webgate under lighttpd on a free loopback port.
serve_pages() {
  local port
  for _ in $(seq 20); do
    port=$(( 20000 + RANDOM % 20000 ))
    (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null && continue  # taken
    "$ROOT/webgate/lighttpd_site.sh" --site "$WORK/site" --port "$port" --webgate "$BIN/Webgate" \
      --marker Pch200.id >/dev/null
    lighttpd -D -f "$WORK/site/lighttpd.conf" 2>>"$WORK/lighttpd.log" &
    PIDS+=($!)
    if wait_for 5 bash -c "exec 3<>/dev/tcp/127.0.0.1/$port"; then
      echo "demo: the chamber's data page is http://127.0.0.1:$port/data.qrl" >&2
      return 0
    fi
  done
  echo "demo: the web page could not be served (see $WORK/lighttpd.log)" >&2
}
if command -v lighttpd >/dev/null; then serve_pages; fi

# A test-program plug-in on the chamber's program, through the program editor stand-in.
if [ -n "$PLUGIN" ]; then
  mkdir -p "$WORK/prog"
  PRG="$WORK/prog/${PLUGIN,,}.prg"
  cp "$ROOT/sim/progeditor/${PLUGIN,,}.prg" "$PRG"
  "$BIN/progeditsim" --program "$PRG" --stay "$BIN/$PLUGIN" </dev/null > >(sed -u 's/^/progedit: /' >&2) 2>&1 &
  PIDS+=($!)
  echo "demo: $PLUGIN edits $PRG" >&2
fi

# Waited for in the background: bash runs a trap only once its foreground command has ended,
# so a signal to this script alone would otherwise wait for the whole sleep, or for ever.
"$BIN/chanctl" watch Temper_V Humid_V HYGROLOG_COMOPEN &
PIDS+=($!)
if [ "$LIMIT" -gt 0 ]; then
  sleep "$LIMIT" &
  PIDS+=($!)
  wait $!
else
  echo "demo: Ctrl-C ends it" >&2
  wait $! || true
fi
