#!/usr/bin/env bash
# The bundles unpacked from the package load in bx-host and render exactly as the build tree's
# do (the package's binaries are stripped, not rebuilt); the packaged bx-host runs too.
#   usage: PackagedBundlesRender.sh UNPACKED-ROOT BX-HOST BUILD-VST3 BUILD-LV2
set -uo pipefail
root=$1 host=$2 build_vst3=$3 build_lv2=$4
fail=0
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

vst3="$root/usr/lib/vst3/BX Tarn.vst3"
lv2="$root/usr/lib/lv2/BX Tarn.lv2"

for bundle in "$vst3" "$lv2"; do
  if ! "$root/usr/bin/bx-host" info "$bundle" >"$work/info.txt" 2>&1 || ! grep -q "BX Tarn Comp" "$work/info.txt"; then
    echo "FAILED: the packaged bx-host reads $bundle"; cat "$work/info.txt"; fail=1
  fi
done

# The demo's input: generated drums and voice, 10 s at 48 kHz.
"$host" demo --plugin "$build_vst3" --out-dir "$work/demo" >/dev/null || { echo "FAILED: demo input"; exit 1; }

render() {  # bundle output
  "$host" render "$1" --in "$work/demo/demo-in.wav" --out "$2" --set peak=60 --set colour=80 >/dev/null 2>"$work/err.txt" \
    || { echo "FAILED: rendering through $1"; cat "$work/err.txt"; fail=1; }
}
for pair in "vst3|$vst3|$build_vst3" "lv2|$lv2|$build_lv2"; do
  IFS='|' read -r format packaged built <<<"$pair"
  render "$packaged" "$work/packaged-$format.wav"
  render "$built" "$work/built-$format.wav"
  if ! cmp -s "$work/packaged-$format.wav" "$work/built-$format.wav"; then
    echo "FAILED: the packaged $format bundle renders differently from the build tree's"; fail=1
  fi
  if cmp -s "$work/packaged-$format.wav" "$work/demo/demo-in.wav"; then
    echo "FAILED: the $format render left the audio untouched"; fail=1
  fi
done
[ "$fail" -eq 0 ] && echo "packaged VST3 and LV2 render as the build tree's, byte for byte"
exit $fail
