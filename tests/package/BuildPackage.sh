#!/usr/bin/env bash
# The fixture of the package's tests: builds the Debian package from the build tree with CPack
# (as scripts/package does, into a folder of its own) and unpacks it beside it.
#   usage: BuildPackage.sh BUILD-DIR OUT-DIR VERSION
set -euo pipefail
build=$1 out=$2 version=$3

rm -rf "$out"
mkdir -p "$out"
(cd "$build" && cpack -G DEB -B "$out" >"$out/cpack.log" 2>&1) || { cat "$out/cpack.log"; exit 1; }

deb="$out/bx-tarn_${version}_amd64.deb"
[ -f "$deb" ] || { echo "package: no $deb"; ls "$out"; exit 1; }
dpkg-deb -x "$deb" "$out/root"
echo "package: $(basename "$deb"), $(du -k "$deb" | cut -f1) KiB"
