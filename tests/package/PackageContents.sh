#!/usr/bin/env bash
# What dpkg-deb reads in the package: every file in its place and nothing else, the owners and
# modes dpkg will give them, the control fields, and dependencies that come from the binaries.
#   usage: PackageContents.sh DEB VERSION
set -uo pipefail
deb=$1 version=$2
fail=0
check() { if ! eval "$2"; then echo "FAILED: $1"; fail=1; fi; }

listing=$(dpkg-deb --contents "$deb")
files=$(awk '$1 !~ /^d/ { sub(/^\.\//, "/", $6); $1=$2=$3=$4=$5=""; sub(/^ +/, ""); print }' <<<"$listing" | sort)

expected=$(sort <<'FILES'
/usr/bin/bx-host
/usr/bin/bx-tarn
/usr/lib/lv2/BX Tarn.lv2/libBX Tarn.so
/usr/lib/lv2/BX Tarn.lv2/dsp.ttl
/usr/lib/lv2/BX Tarn.lv2/manifest.ttl
/usr/lib/lv2/BX Tarn.lv2/ui.ttl
/usr/lib/vst3/BX Tarn.vst3/Contents/Resources/moduleinfo.json
/usr/lib/vst3/BX Tarn.vst3/Contents/x86_64-linux/BX Tarn.so
/usr/share/applications/bx-tarn.desktop
/usr/share/doc/bx-tarn/changelog.gz
/usr/share/doc/bx-tarn/copyright
/usr/share/icons/hicolor/256x256/apps/bx-tarn.png
/usr/share/icons/hicolor/scalable/apps/bx-tarn.svg
FILES
)
check "the files and their places (expected, then found):
$expected
--
$files" '[ "$files" = "$expected" ]'

# Owned by root, folders and commands 0755, the rest 0644 (plug-in binaries are loaded, not run).
check "every entry owned by root/root" '! awk "\$2 != \"root/root\"" <<<"$listing" | grep -q .'
while read -r mode _ _ _ _ path rest; do
  path="${path#.}${rest:+ $rest}"
  case "$mode" in
    d*) want=drwxr-xr-x ;;
    *) case "$path" in /usr/bin/*) want=-rwxr-xr-x ;; *) want=-rw-r--r-- ;; esac ;;
  esac
  check "$path has mode $want, not $mode" '[ "$mode" = "$want" ]'
done <<<"$listing"

field() { dpkg-deb --field "$deb" "$1"; }
check "Package bx-tarn" '[ "$(field Package)" = bx-tarn ]'
check "Version $version" '[ "$(field Version)" = "$version" ]'
check "Architecture amd64" '[ "$(field Architecture)" = amd64 ]'
check "Section sound" '[ "$(field Section)" = sound ]'
check "a Maintainer with an address" '[[ "$(field Maintainer)" =~ ^[^\<]+\ \<[^@\>]+@[^\>]+\>$ ]]'
check "a Description with a synopsis and a body" '[ "$(field Description | wc -l)" -ge 3 ]'

# Every library a packaged binary names (its NEEDED entries) comes from a package that Depends
# names; the X11 libraries JUCE opens at run time are named too; JACK, opened only when chosen,
# is suggested.
depends=$(field Depends)
unpacked=$(mktemp -d)
trap 'rm -rf "$unpacked"' EXIT
dpkg-deb -x "$deb" "$unpacked"
needed=$(find "$unpacked" -type f \( -name '*.so' -o -path '*/usr/bin/*' \) -exec readelf -d {} + |
         sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p' | sort -u)
names() { [[ ", $depends," == *", $1 "* || ", $depends," == *", $1,"* ]]; }
check "the binaries name libraries" '[ -n "$needed" ]'
# One dpkg query for all of them (each costs a read of dpkg's database).
owners=$(dpkg -S $(printf '*/x86_64-linux-gnu/%s ' $needed) 2>/dev/null)
for library in $needed; do
  owner=$(grep -m1 "/$library\$" <<<"$owners" | cut -d: -f1)
  check "$library has an owning package here" '[ -n "$owner" ]'
  [ -n "$owner" ] && check "Depends names $owner, which has $library (Depends: $depends)" 'names "$owner"'
done
for package in libx11-6 libxext6 libxcursor1 libxinerama1 libxrender1 libxrandr2; do
  check "Depends names $package, opened at run time" 'names "$package"'
done
check "libc6 with a version from dpkg-shlibdeps" '[[ "$depends" =~ libc6\ \(\>=\ 2\.[0-9]+\) ]]'
check "JACK not among the dependencies" '! [[ "$depends" =~ jack ]]'
check "JACK suggested" '[[ "$(field Suggests)" =~ jackd2 ]]'

exit $fail
