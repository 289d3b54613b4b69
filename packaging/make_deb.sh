#!/usr/bin/env bash
# Makes the Debian package of a build: make_deb.sh BUILD_DIR OUT_DIR. The build must be complete
# (./quorrel package builds first); this only installs it into a staging tree (cmake --install,
# prefix /opt/quorrel, stripped) and wraps it with dpkg-deb. The run-time dependencies are the
# Debian packages of the shared libraries the programs link (dpkg-shlibdeps), plus systemd for
# the units and the services' account. Prints the package's path.
set -euo pipefail
BUILD=$(cd "$1" && pwd)
OUT=$2
HERE=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
PREFIX=/opt/quorrel

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
stage=$work/stage
DESTDIR=$stage cmake --install "$BUILD" --prefix "$PREFIX" --strip >/dev/null

version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$BUILD/CMakeCache.txt")
arch=$(dpkg --print-architecture)

# dpkg-shlibdeps wants a source package around the files it looks at.
mkdir -p "$work/src/debian"
printf 'Source: quorrel\n\nPackage: quorrel\nArchitecture: any\n' > "$work/src/debian/control"
mapfile -t elves < <(find "$stage$PREFIX/bin" -type f -exec sh -c \
  'head -c4 "$1" | grep -q "ELF" && echo "$1"' _ {} \;)
shlibs=$(cd "$work/src" && dpkg-shlibdeps -O "${elves[@]}" 2>/dev/null | sed -n 's/^shlibs:Depends=//p')

mkdir -p "$stage/DEBIAN"
cat > "$stage/DEBIAN/control" <<CONTROL
Package: quorrel
Version: $version
Architecture: $arch
Maintainer: Quorrel developers <quorrel@localhost>
Section: science
Priority: optional
Depends: $shlibs, systemd
Recommends: onboard, lighttpd
Installed-Size: $(du -sk --exclude=DEBIAN "$stage" | cut -f1)
Description: supervision of environmental test chambers
 Small cooperating programs that share one table of named variables: the
 variable manager, instrument drivers, the network gateway, the supervisor,
 the web gateway, utilities, and the Tervane service that brings the
 equipment's dashboard up on the display at boot.
CONTROL
printf '%s\n' /etc/quorrel/ports.ini /etc/quorrel/tervane.env "$PREFIX/Settings/chanmgrd.ini" \
  > "$stage/DEBIAN/conffiles"
install -m 0755 "$HERE/deb/postinst" "$HERE/deb/prerm" "$HERE/deb/postrm" "$stage/DEBIAN/"

mkdir -p "$OUT"
deb=$OUT/quorrel_${version}_${arch}.deb
dpkg-deb --root-owner-group -Zgzip -z6 --build "$stage" "$deb" >/dev/null
echo "$deb"
