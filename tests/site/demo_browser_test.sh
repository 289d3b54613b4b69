#!/usr/bin/env bash
# The site demo in a real browser driven through ChromeDriver: an equipment's data page stays
# open while its trend grows and moves (two screenshots some seconds apart), and the supervision
# PC's overview lists the three equipment. The screenshots go to the folder ART.
set -uo pipefail
SRC=$1 BIN=$2 ART=$3
OUT=$(mktemp -d /tmp/qrsitebrowser.XXXXXX)
LEADER= DRIVER= SESSION= WD=
finish() {
  [ -n "$SESSION" ] && curl -s --max-time 10 -X DELETE "$WD/session/$SESSION" >/dev/null
  [ -n "$DRIVER" ] && kill -KILL -- -"$DRIVER" 2>/dev/null
  if [ -n "$LEADER" ]; then
    kill -INT "$LEADER" 2>/dev/null
    wait "$LEADER"
    # A demo that failed keeps its logs for a person; the test has shown them already.
    local w t
    w=$(sed -n 's/^demo: site [^ ]* in \([^:]*\):.*/\1/p' "$OUT/err")
    t=$(sed -n 's/^demo: site \([^ ]*\) in .*/\1/p' "$OUT/err")
    [ -n "$w" ] && rm -rf "$w"
    [ -n "$t" ] && rm -f /dev/shm/qr."$t"-*
  fi
  rm -rf "$OUT"
}
trap finish EXIT
fail() { echo "site browser test: $*" >&2; tail -5 "$OUT/err" >&2; tail -5 "$OUT/driver.log" >&2; exit 1; }
within() {  # within SECONDS COMMAND...: until the command succeeds
  for _ in $(seq $(( $1 * 10 ))); do "${@:2}" && return 0; sleep 0.1; done
  return 1
}
command -v chromedriver >/dev/null || fail "chromedriver not found (Debian package chromium-driver)"
mkdir -p "$ART"

setsid --wait env --default-signal=INT QR_BIN_DIR="$BIN" "$SRC/sim/demo.sh" --no-build \
  --seconds 240 >"$OUT/out" 2>"$OUT/err" &
LEADER=$!
url_of() { grep -oE "http://[0-9.]+:[0-9]+/$1" "$OUT/err" | head -1; }
printed() { [ -n "$(url_of overview.qrl)" ]; }
within 120 printed || fail "the demo printed no overview URL"
DATA=$(url_of data.qrl) OVERVIEW=$(url_of overview.qrl)

port=
for _ in $(seq 20); do
  p=$(( 20000 + RANDOM % 20000 ))
  (exec 3<>"/dev/tcp/127.0.0.1/$p") 2>/dev/null || { port=$p; break; }
done
[ -n "$port" ] || fail "no free port for chromedriver"
setsid chromedriver --port="$port" >"$OUT/driver.log" 2>&1 &
DRIVER=$!
WD="http://127.0.0.1:$port"
within 30 curl -s --max-time 2 "$WD/status" -o /dev/null || fail "chromedriver does not answer"

wd() {  # wd METHOD PATH [JSON]: the WebDriver answer
  curl -s --max-time 60 -X "$1" -H 'Content-Type: application/json' ${3:+-d "$3"} "$WD$2"
}
root_args='"--no-sandbox",'
[ "$(id -u)" -eq 0 ] || root_args=
SESSION=$(wd POST /session "{\"capabilities\":{\"alwaysMatch\":{\"goog:chromeOptions\":{
  \"binary\":\"$(command -v chromium)\",\"args\":[\"--headless\",$root_args\"--disable-gpu\",
  \"--window-size=1100,1250\",\"--user-data-dir=$OUT/profile\"]}}}}" |
  grep -oE '"sessionId":"[^"]+"' | cut -d'"' -f4)
[ -n "$SESSION" ] || fail "no browser session"
go() { wd POST "/session/$SESSION/url" "{\"url\":\"$1\"}" >/dev/null; }
points() {
  wd POST "/session/$SESSION/execute/sync" \
    '{"script":"var t = document.getElementById(\"trend\"); return t ? t.getAttribute(\"data-points\") : null;","args":[]}' |
    grep -oE '"value":"[0-9]+"' | grep -oE '[0-9]+'
}
shot() {  # shot FILE: a PNG of what the browser shows now
  wd GET "/session/$SESSION/screenshot" | sed -E 's/^\{"value":"([^"]*)"\}$/\1/' | base64 -d >"$1" 2>/dev/null
  [ "$(head -c 4 "$1" | tail -c 3)" = PNG ] || fail "no screenshot in $1"
}
at_least() { local n; n=$(points); [ -n "$n" ] && [ "$n" -ge "$1" ]; }

go "$DATA"
within 60 at_least 3 || fail "the trend of $DATA draws no curve"
shot "$ART/demo_data_1.png"
first=$(points)
within 60 at_least $((first + 3)) || fail "the trend stopped growing at $first points"
shot "$ART/demo_data_2.png"
cmp -s "$ART/demo_data_1.png" "$ART/demo_data_2.png" && fail "the data page did not move"

go "$OVERVIEW"
shot "$ART/demo_overview.png"
page=$(wd GET "/session/$SESSION/source")
for p in 0001 0002 0003; do grep -q "id=\\\\\"$p-Humid_V\\\\\"" <<<"$page" || fail "overview without $p"; done
echo "site browser test: passed"
