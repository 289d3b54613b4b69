#!/usr/bin/env bash
# A small site on this machine: three equipment PCs and a supervision PC, each an instance of its
# own with its computer name and loopback address, talking over TCP + TLS as real PCs do, their
# pages served by lighttpd. Everything started here is stopped when the demo ends, however it
# ends.
set -euo pipefail
ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)

usage() {
  cat <<'USAGE'
Usage: ./quorrel demo [--seconds N] [--seed N] [--no-build]
Plays a site: three equipment PCs EQ01, EQ02, EQ03 (127.0.0.2-4) and the supervision PC SUPERV
(127.0.0.5). Each equipment PC runs a variable manager, a simulated humidity transmitter on a
pseudo-terminal with Hygrolog on it, a simulated chamber controller (chambersim: a set point
ramp, the temperature following it, run state, an alarm now and then), Linkserv with the demo's
user, and lighttpd with Webgate. The supervision PC runs Raredurodav, which mirrors the
equipment's values under the prefixes 0001, 0002, 0003, and serves the overview page, the
values (values.qrl) and the metrics (metrics.qrl). Every 3 s a line per equipment shows its
mirrored values as the supervision PC sees them; the pages' URLs are printed at start.
  --seconds N   stop after N seconds (default: until Ctrl-C)
  --seed N      the simulated instruments' run (default 1: the same run every time)
  --no-build    use the programs already built
Nothing it started is left running; its folder (/tmp/quorrel-site.*) goes with it, except
after a failure, when the logs are kept.
USAGE
}

LIMIT=0 BUILD=1 SEED=1
while [ $# -gt 0 ]; do
  case "$1" in
    --seconds|--seed)
      [[ ${2:-} =~ ^[0-9]+$ ]] || { echo "demo: $1 needs a whole number" >&2; exit 2; }
      if [ "$1" = --seconds ]; then LIMIT=$2; else SEED=$2; fi
      shift 2 ;;
    --no-build) BUILD=0; shift ;;
    -h|--help) usage; exit 0 ;;
    *) echo "demo: unknown argument '$1'" >&2; usage >&2; exit 2 ;;
  esac
done

PROGRAMS=(chanmgrd chanctl hygrosim Hygrolog chambersim Linkserv Linknet Raredurodav Webgate)
if [ "$BUILD" -eq 1 ]; then "$ROOT/quorrel" build "${PROGRAMS[@]}" >&2; fi
BIN=$(cd "${QR_BIN_DIR:-$ROOT/build/bin}" && pwd)
command -v lighttpd >/dev/null || { echo "demo: lighttpd is needed (./quorrel deps)" >&2; exit 1; }

EQUIPMENT=(EQ01 EQ02 EQ03)
SUPER=SUPERV
declare -A ADDRESS=([EQ01]=127.0.0.2 [EQ02]=127.0.0.3 [EQ03]=127.0.0.4 [SUPERV]=127.0.0.5)
WORK=$(mktemp -d /tmp/quorrel-site.XXXXXX)
TAG="site-$$-${WORK##*.}"

PIDS=() NAP=
cleanup() {
  local status=$? i p
  trap - EXIT INT TERM HUP
  [ -n "$NAP" ] && kill -TERM "$NAP" 2>/dev/null
  for ((i = ${#PIDS[@]} - 1; i >= 0; i--)); do kill -TERM "${PIDS[i]}" 2>/dev/null || true; done
  for p in "${PIDS[@]}"; do
    for _ in $(seq 50); do kill -0 "$p" 2>/dev/null || break; sleep 0.1; done
    kill -KILL "$p" 2>/dev/null || true
    wait "$p" 2>/dev/null || true
  done
  rm -f /dev/shm/qr."$TAG"-* 2>/dev/null || true
  if [ "$status" -ne 0 ] && [ "$status" -ne 130 ] && [ "$status" -ne 143 ]; then
    rm -rf "$WORK"/*/run "$WORK"/*/site
    echo "demo: failed (exit $status); its logs are kept in $WORK" >&2
  else
    rm -rf "$WORK"
  fi
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM HUP

say() { echo "demo: $*" >&2; }
wait_for() {  # wait_for SECONDS COMMAND...: until the command succeeds
  local limit=$(( $1 * 10 )); shift
  for _ in $(seq "$limit"); do "$@" >/dev/null 2>&1 && return 0; sleep 0.1; done
  say "gave up waiting for: $*"
  return 1
}
pc_env() {  # pc_env PC: PC_ENV holds the environment of that PC's programs
  local pc=$1
  PC_ENV=(QR_INSTANCE="$TAG-$pc" QR_RUNTIME_DIR="$WORK/$pc/run" QR_CONFIG_DIR="$WORK/$pc/cfg"
          QR_COMPUTERNAME="$pc" QR_UI=headless QR_UI_LOG="$WORK/$pc/ui.log"
          QR_COM1="$WORK/$pc/com1" QR_COM2=none QR_COM3=none QR_COM4=none
          QR_PORTMAP="$WORK/$pc/ports.ini")
}
on() {  # on PC COMMAND...: the command as a program of that PC
  local pc=$1; shift
  pc_env "$pc"
  env "${PC_ENV[@]}" "$@"
}
start() {  # start PC PROGRAM ARGS...: in the background, its output in the PC's log folder
  local pc=$1 program=$2; shift 2
  pc_env "$pc"
  # A simple command, so that $! is the program itself and the end of the demo reaches it.
  env "${PC_ENV[@]}" "$BIN/$program" "$@" </dev/null >>"$WORK/$pc/log/$program.log" 2>&1 &
  PIDS+=($!)
}
port_free() {  # port_free PORT: no PC address answers on it
  local a
  for a in "${ADDRESS[@]}"; do (exec 3<>"/dev/tcp/$a/$1") 2>/dev/null && return 1; done
  return 0
}
free_port() {
  local port
  for _ in $(seq 50); do
    port=$(( 20000 + RANDOM % 20000 ))
    port_free "$port" && { echo "$port"; return 0; }
  done
  return 1
}

GATEWAY_PORT=$(free_port) WEB_PORT=$(free_port)
[ "$GATEWAY_PORT" != "$WEB_PORT" ] || WEB_PORT=$(free_port)
ALL=("${EQUIPMENT[@]}" "$SUPER")
for pc in "${ALL[@]}"; do
  mkdir -p "$WORK/$pc"/{run,cfg,settings,regul,prog,drivers,log}
  chmod 700 "$WORK/$pc/run" "$WORK/$pc/cfg"
  : > "$WORK/$pc/ports.ini"
  {
    echo "[Hosts]"
    for other in "${ALL[@]}"; do echo "$other=${ADDRESS[$other]}:$GATEWAY_PORT"; done
    echo "[Server]"
    echo "Listen=${ADDRESS[$pc]}:$GATEWAY_PORT"
  } > "$WORK/$pc/cfg/pipe.ini"
  cat > "$WORK/$pc/chanmgrd.ini" <<INI
[Table]
MaxVar=1024
[Events]
Period500=500
[Paths]
Path0=$WORK/$pc/settings
Path2=$WORK/$pc/regul
Path3=$WORK/$pc/prog
Path7=$WORK/$pc/drivers
[Journal]
File=$WORK/$pc/journal.txt
INI
  start "$pc" chanmgrd --config "$WORK/$pc/chanmgrd.ini"
done
for pc in "${ALL[@]}"; do wait_for 20 on "$pc" "$BIN/chanctl" modules; done
say "site $TAG in $WORK: ${EQUIPMENT[*]} and $SUPER; gateway port $GATEWAY_PORT"

# The demo's user: made once (the key derivation is slow on purpose), its store copied to every
# equipment PC; the supervision PC holds the matching credential pair. A fresh password each run.
PASSWORD=$(head -c 18 /dev/urandom | base64 | tr -d '/+=')
printf '%s\n' "$PASSWORD" | on EQ01 "$BIN/Linkserv" --add-user demo >>"$WORK/EQ01/log/users.log" 2>&1
for pc in "${EQUIPMENT[@]:1}"; do cp -p "$WORK/EQ01/cfg/pipe_users" "$WORK/$pc/cfg/pipe_users"; done
printf '%s\n' "$PASSWORD" | on "$SUPER" "$BIN/Linknet" --add-login demo >>"$WORK/$SUPER/log/users.log" 2>&1
unset PASSWORD

n=0
for pc in "${EQUIPMENT[@]}"; do
  n=$((n + 1))
  for v in "CloseAll num" "_Connexions_ num" "WarningMsg text"; do on "$pc" "$BIN/chanctl" create $v >/dev/null; done
  start "$pc" hygrosim --link "$WORK/$pc/com1" --seed $((SEED * 10 + n)) --humidity $((40 + 8 * n)) \
    --temperature $((19 + 2 * n))
  wait_for 10 test -e "$WORK/$pc/com1"
  start "$pc" Hygrolog COM1
  start "$pc" chambersim --seed $((SEED * 10 + n)) --name "Essai $pc"
  start "$pc" Linkserv
done
for v in "CloseAll num" "WarningMsg text"; do on "$SUPER" "$BIN/chanctl" create $v >/dev/null; done
for pc in "${EQUIPMENT[@]}"; do wait_for 30 test -S "$WORK/$pc/run/VOXWIN.pipe"; done

MIRRORED=(Humid_V Temper_V Tcuve ConsCuve HumCuve ConsHum Marche_Arret Defaut Nom_Essai Numeroseg)
{
  echo "[General]"
  echo "ModeDyn=0"
  echo "[VarCommon]"
  i=0
  for v in "${MIRRORED[@]}"; do i=$((i + 1)); echo "var$i=$v"; done
  n=0
  for pc in "${EQUIPMENT[@]}"; do
    n=$((n + 1))
    printf '[Equip%d]\npc=%s\nprefix=%04d\n' "$n" "$pc" "$n"
  done
  echo "[Shares]"
  echo "Root=$WORK/$SUPER/shares"
} > "$WORK/$SUPER/settings/Raredurodav_Setup.ini"
start "$SUPER" Raredurodav

# The pages: each PC's own site on its own address.
{
  echo "[Links]"
  n=0
  for pc in "${EQUIPMENT[@]}"; do
    n=$((n + 1))
    printf '%04d=http://%s:%s/data.qrl\n' "$n" "${ADDRESS[$pc]}" "$WEB_PORT"
  done
} > "$WORK/links.ini"
for pc in "${ALL[@]}"; do
  on "$pc" "$ROOT/webgate/lighttpd_site.sh" --site "$WORK/$pc/site" --port "$WEB_PORT" \
    --bind "${ADDRESS[$pc]}" --webgate "$BIN/Webgate" --marker Pch200.id >/dev/null
  lighttpd -D -f "$WORK/$pc/site/lighttpd.conf" </dev/null >>"$WORK/$pc/log/lighttpd.log" 2>&1 &
  PIDS+=($!)
done
cp "$WORK/links.ini" "$WORK/$SUPER/site/links.ini"
for pc in "${ALL[@]}"; do
  wait_for 10 bash -c "exec 3<>/dev/tcp/${ADDRESS[$pc]}/$WEB_PORT"
done
for pc in "${EQUIPMENT[@]}"; do say "$pc data page: http://${ADDRESS[$pc]}:$WEB_PORT/data.qrl"; done
S="http://${ADDRESS[$SUPER]}:$WEB_PORT"
say "$SUPER overview: $S/overview.qrl"
say "$SUPER values: $S/values.qrl?names=0001.Humid_V,0002.Humid_V,0003.Humid_V"
say "$SUPER metrics: $S/metrics.qrl"
say "attach to a PC from another terminal with" \
  "QR_INSTANCE=$TAG-$SUPER QR_RUNTIME_DIR=$WORK/$SUPER/run $BIN/chanctl list"
if [ "$LIMIT" -eq 0 ]; then say "Ctrl-C ends it"; fi

# One line per equipment, its mirrored values as the supervision PC reads them. Sleeps are
# waited for in the background: bash runs a trap only once its foreground command has ended.
SHOWN=(Humid_V Temper_V Tcuve ConsCuve Marche_Arret Defaut)
END=$(( SECONDS + LIMIT ))
while [ "$LIMIT" -eq 0 ] || [ "$SECONDS" -lt "$END" ]; do
  n=0
  for pc in "${EQUIPMENT[@]}"; do
    n=$((n + 1))
    names=()
    for v in "${SHOWN[@]}"; do names+=("$(printf '%04d' "$n").$v"); done
    line=$(on "$SUPER" "$BIN/chanctl" get "${names[@]}" 2>/dev/null | paste -sd '|' | sed 's/|/  |  /g') || true
    echo "$pc  ${line:-(not mirrored yet)}"
  done
  sleep 3 &
  NAP=$!
  wait "$NAP" || true
done
