#!/usr/bin/env bash
# The build's two helper steps, as the build runs them (through scratch-home, see
# cmake/BxScratchHome.cmake), on copies of the built plug-ins, with HOME and XDG_CONFIG_HOME
# pointing at empty folders and every file access traced: the VST3 helper writes moduleinfo.json,
# the LV2 helper the bundle's description, neither opens or looks up anything in those folders,
# and both stay empty. What the LV2 helper's editor stores lands in the build's scratch home.
#   usage: HelpersLeaveHomeAlone.sh BUILD-DIR SCRATCH-HOME VST3-HELPER VST3-BUNDLE VERSION LV2-HELPER LV2-BINARY
set -uo pipefail
build=$1 scratch=$2 vst3_helper=$3 vst3_bundle=$4 version=$5 lv2_helper=$6 lv2_binary=$7
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail=0
check() { if ! eval "$2"; then echo "FAILED: $1"; fail=1; fi; }
command -v strace >/dev/null || { echo "FAILED: strace is not installed (scripts/setup --test)"; exit 1; }

# The build's own commands: JUCE's helpers never run outside scratch-home.
vst3_steps=$(grep -F "juce_vst3_helper -create" "$build/build.ninja")
check "the build runs the VST3 helper" '[ -n "$vst3_steps" ]'
check "the build runs the VST3 helper through scratch-home" '! grep -vF "$build/scratch-home" <<<"$vst3_steps" | grep -q .'
check "the build runs the LV2 helper through its wrapper" 'grep -qF "$lv2_helper" "$build/build.ninja"'
check "the build does not run JUCE's LV2 helper directly" '! grep -q "juce_lv2_helper" "$build/build.ninja"'

mkdir -p "$work/home" "$work/config" "$work/lv2"
cp -R "$vst3_bundle" "$work/"
rm -f "$work/$(basename "$vst3_bundle")/Contents/Resources/moduleinfo.json"
cp "$lv2_binary" "$work/lv2/"

traced() {  # name command...
  local name=$1; shift
  (cd "$work" && HOME="$work/home" XDG_CONFIG_HOME="$work/config" \
     strace -f -qq -e trace=file -o "$work/$name.trace" "$@") >"$work/$name.out" 2>&1
  local status=$?
  check "the $name helper succeeds: $(cat "$work/$name.out")" '[ "$status" -eq 0 ]'
  check "the $name helper touches nothing in HOME or XDG_CONFIG_HOME: $(grep -E "$work/(home|config)" "$work/$name.trace" | head -3)" \
    '! grep -qE "$work/(home|config)" "$work/$name.trace"'
}

traced VST3 "$build/scratch-home" "$vst3_helper" -create -version "$version" -path "$work/$(basename "$vst3_bundle")" \
  -output "$work/moduleinfo.json"
check "the VST3 helper wrote moduleinfo.json" 'grep -q "\"Name\": \"BX Tarn Comp\"" "$work/moduleinfo.json"'

traced LV2 "$lv2_helper" "$work/lv2/$(basename "$lv2_binary")"
check "the LV2 helper wrote the bundle's description" '[ -s "$work/lv2/manifest.ttl" ] && [ -s "$work/lv2/dsp.ttl" ]'
check "the LV2 helper's editor stored its settings in the scratch home" '[ -f "$scratch/.config/Marrowick/Plugins.settings" ]'

check "HOME stays empty: $(cd "$work/home" && find . -mindepth 1)" '[ -z "$(find "$work/home" -mindepth 1)" ]'
check "XDG_CONFIG_HOME stays empty: $(cd "$work/config" && find . -mindepth 1)" '[ -z "$(find "$work/config" -mindepth 1)" ]'
exit $fail
