#!/usr/bin/env bash
# The build's LV2 helper step, as the build runs it (JUCE's post-build command runs the wrapper
# cmake/BxLv2Helper.cmake makes), on a copy of the built LV2 binary with HOME and XDG_CONFIG_HOME
# pointing at empty folders: it writes the bundle's description, and both folders stay empty.
# What the helper would have written (the editor's stored scale) lands in the build's scratch.
#   usage: Lv2HelperLeavesHomeAlone.sh BUILD-DIR HELPER SCRATCH LV2-BINARY
set -uo pipefail
build=$1 helper=$2 scratch=$3 binary=$4
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail=0
check() { if ! eval "$2"; then echo "FAILED: $1"; fail=1; fi; }

check "the build's LV2 step runs the wrapper" 'grep -qF "$helper" "$build/build.ninja"'
check "the build does not run JUCE's helper directly" '! grep -q "juce_lv2_helper" "$build/build.ninja"'

mkdir -p "$work/home" "$work/config" "$work/bundle"
cp "$binary" "$work/bundle/"
(cd "$work" && HOME="$work/home" XDG_CONFIG_HOME="$work/config" "$helper" "$work/bundle/$(basename "$binary")") \
  >"$work/out.txt" 2>&1
status=$?
check "the helper succeeds: $(cat "$work/out.txt")" '[ "$status" -eq 0 ]'
check "the helper wrote the bundle's description" '[ -s "$work/bundle/manifest.ttl" ] && [ -s "$work/bundle/dsp.ttl" ]'
check "HOME stays empty: $(cd "$work/home" && find . -mindepth 1)" '[ -z "$(find "$work/home" -mindepth 1)" ]'
check "XDG_CONFIG_HOME stays empty: $(cd "$work/config" && find . -mindepth 1)" '[ -z "$(find "$work/config" -mindepth 1)" ]'
check "the scratch home received the editor's settings" '[ -f "$scratch/.config/Marrowick/Plugins.settings" ]'
exit $fail
