#!/usr/bin/env bash
# The Debian package of a finished build, checked: check_package.sh BUILD_DIR SOURCE_DIR.
# Its file list (what an installation needs, and no test program), its dependencies, its units
# (systemd-analyze verify), and the programs started from a scratch root it was unpacked into
# (a private instance: nothing of the machine's own is touched).
set -euo pipefail
BUILD=$1
HERE=$2
work=$(mktemp -d)
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

deb=$("$HERE/make_deb.sh" "$BUILD" "$work/out")
[ -f "$deb" ] || fail "no package made"

# Files.
dpkg-deb -c "$deb" | awk '{print $NF}' | sed 's#^\./#/#' > "$work/files"
for f in /opt/quorrel/bin/chanmgrd /opt/quorrel/bin/chanctl /opt/quorrel/bin/Linkserv \
         /opt/quorrel/bin/Linknet /opt/quorrel/bin/Svcstart /opt/quorrel/bin/Webgate \
         /opt/quorrel/bin/Raredurodav /opt/quorrel/bin/Hygrolog /opt/quorrel/www/pc.html \
         /opt/quorrel/www/quorrel.css /opt/quorrel/Settings/chanmgrd.ini /opt/quorrel/Journal/ \
         /opt/quorrel/Drivers/ /opt/quorrel/Regul/ /opt/quorrel/Data/prog/ \
         /etc/quorrel/ports.ini /etc/quorrel/tervane.env /usr/lib/sysusers.d/quorrel.conf \
         /lib/systemd/system/chanmgrd.service /lib/systemd/system/linkserv.service \
         /lib/systemd/system/tervane.service; do
  grep -qx -- "$f" "$work/files" || fail "$f is not in the package"
done
# Every resource library built beside the programs goes with them.
for dll in "$BUILD"/bin/*.dll; do
  [ -e "$dll" ] || continue
  grep -qx -- "/opt/quorrel/bin/$(basename "$dll")" "$work/files" || fail "$(basename "$dll") is not in the package"
done
if grep -E '/(dashpan|svc_exitapp|hygrosim|InfoWindowDemo|QrVersionProbe|[a-z_]*_tests|TestresFR\.dll)$' "$work/files"; then
  fail "test programs in the package"
fi
dpkg-deb -f "$deb" Package | grep -qx quorrel || fail "package name"

# Dependencies: the run-time libraries' packages (each one known to this machine's dpkg).
depends=$(dpkg-deb -f "$deb" Depends)
for p in libc6 libstdc++6 libfltk1.3 libssl3 libsystemd0 libx11-6 systemd; do
  echo "$depends" | tr ',' '\n' | sed 's/ *(.*//; s/^ *//' | grep -qx "$p" || fail "Depends lacks $p: $depends"
done
for p in $(echo "$depends" | tr ',' '\n' | sed 's/ *(.*//; s/^ *//'); do
  dpkg-query -W "$p" >/dev/null 2>&1 || fail "Depends names $p, which is no installed package"
done
dpkg-deb -f "$deb" Recommends | grep -q onboard || fail "onboard not recommended"
dpkg-deb --ctrl-tarfile "$deb" | tar -xO ./conffiles | grep -qx /etc/quorrel/ports.ini ||
  fail "ports.ini is not a conffile"

# Unpacked into a scratch root; the units checked with their programs where they now are.
root=$work/root
dpkg-deb -x "$deb" "$root"
mkdir -p "$work/units"
for u in "$root"/lib/systemd/system/*.service; do
  sed "s#/opt/quorrel/#$root/opt/quorrel/#g" "$u" > "$work/units/$(basename "$u")"
done
out=$(systemd-analyze verify --man=no "$work/units/"*.service 2>&1) || fail "systemd-analyze: $out"
[ -z "$out" ] || fail "systemd-analyze: $out"
grep -qx 'Type=notify' "$root/lib/systemd/system/tervane.service" || fail "tervane is not Type=notify"

# The programs run from there: the variable manager with the settings tree of the package, the
# gateway server beside it, the service starter's help.
bin=$root/opt/quorrel/bin
export QR_INSTANCE=pkgcheck$$ QR_RUNTIME_DIR=$work/run QR_CONFIG_DIR=$work/config
unset DISPLAY NOTIFY_SOCKET
mkdir -p "$QR_RUNTIME_DIR" "$QR_CONFIG_DIR"
"$bin/chanmgrd" > "$work/chanmgrd.out" 2>&1 &
pids+=($!)
manager=$!
wait_for() {  # wait_for SECONDS COMMAND...
  local until=$((SECONDS + $1)); shift
  until "$@" >/dev/null 2>&1; do
    [ $SECONDS -lt $until ] || return 1
    sleep 0.1
  done
}
wait_for 20 "$bin/chanctl" list || fail "chanmgrd from the package: $(cat "$work/chanmgrd.out")"
[ -f "$root/opt/quorrel/Journal/$QR_INSTANCE.journal" ] || fail "no journal in the installation's Journal/"
# The server on its local socket only: the suite's gateway tests listen on loopback ports at the
# same time, and a port taken by one of them must not fail this check.
printf '[Server]\nRemote=0\n' > "$QR_CONFIG_DIR/pipe.ini"
"$bin/chanctl" create CloseAll num >/dev/null
"$bin/chanctl" create TestNetServ num >/dev/null
"$bin/Linkserv" > "$work/linkserv.out" 2>&1 &
pids+=($!)
server=$!
wait_for 30 sh -c "'$bin/chanctl' get TestNetServ | grep -q '= 1'" ||
  fail "Linkserv from the package: $(cat "$work/linkserv.out")"
"$bin/chanctl" set CloseAll 1 >/dev/null
wait "$server" || fail "Linkserv ended with $?"
kill -TERM "$manager"
wait "$manager" || fail "chanmgrd ended with $?"
"$bin/Svcstart" --help | grep -q "tervane.service" || fail "Svcstart --help"
echo "package ok: $(basename "$deb"), $(wc -l < "$work/files") entries"
