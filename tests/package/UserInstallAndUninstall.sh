#!/usr/bin/env bash
# scripts/install (scripts/run's install step) into a scratch home, then scripts/uninstall: the
# install puts every product where hosts and desktops look; the uninstall removes all of it and
# nothing else, keeps the settings, and --purge removes those too.
#   usage: UserInstallAndUninstall.sh SOURCE-DIR BUILD-DIR
set -uo pipefail
source=$1
export BX_BUILD_DIR=$2
export HOME=$(mktemp -d "${TMPDIR:-/tmp}/bx-user-home.XXXXXX")
unset XDG_CONFIG_HOME XDG_DATA_HOME
trap 'rm -rf "$HOME"' EXIT
fail=0
check() { if ! eval "$2"; then echo "FAILED: $1"; fail=1; fi; }

# What the user had before: another plug-in, a file of their own in a shared folder, settings.
mkdir -p "$HOME/.vst3/Other.vst3" "$HOME/.local/bin" "$HOME/.config/Marrowick"
echo other >"$HOME/.vst3/Other.vst3/file"
echo mine >"$HOME/.local/bin/mine"
echo '<PROPERTIES/>' >"$HOME/.config/Marrowick/Plugins.settings"
echo '<PROPERTIES/>' >"$HOME/.config/Marrowick/BX Tarn.settings"
before=$(cd "$HOME" && find . | sort)

out=$("$source/scripts/install" 2>&1)
status=$?
check "scripts/install succeeds: $out" '[ "$status" -eq 0 ]'
for file in ".vst3/BX Tarn.vst3/Contents/x86_64-linux/BX Tarn.so" ".lv2/BX Tarn.lv2/manifest.ttl" \
            ".local/bin/bx-tarn" ".local/bin/bx-host" ".local/share/applications/bx-tarn.desktop" \
            ".local/share/icons/hicolor/scalable/apps/bx-tarn.svg" ".local/share/icons/hicolor/256x256/apps/bx-tarn.png" \
            ".local/share/bx-tarn/install_manifest.txt"; do
  check "installed ~/$file" '[ -f "$HOME/$file" ]'
done
check "the install says where: $out" 'grep -q "~/.vst3/BX Tarn.vst3" <<<"$out"'
check "bx-tarn is executable" '[ -x "$HOME/.local/bin/bx-tarn" ]'
check "the desktop entry starts the installed command" \
  'grep -qx "Exec=$HOME/.local/bin/bx-tarn" "$HOME/.local/share/applications/bx-tarn.desktop"'
check "the desktop entry names the icon" 'grep -qx "Icon=bx-tarn" "$HOME/.local/share/applications/bx-tarn.desktop"'
check "the desktop entry says BX Tarn" 'grep -qx "Name=BX Tarn" "$HOME/.local/share/applications/bx-tarn.desktop"'

# A second install replaces the first (the old files go first) and the uninstall still finds all.
"$source/scripts/install" >/dev/null 2>&1
status=$?
check "a second install succeeds" '[ "$status" -eq 0 ]'

out=$("$source/scripts/uninstall" 2>&1)
status=$?
check "scripts/uninstall succeeds: $out" '[ "$status" -eq 0 ]'
after=$(cd "$HOME" && find . | sort)
check "the home is as before the install (before, then after):
$before
--
$after" '[ "$after" = "$before" ]'
check "the uninstall says what it removed: $out" 'grep -q "removed ~/.local/bin/bx-tarn" <<<"$out"'
check "the uninstall says the settings stay: $out" 'grep -q "Settings kept" <<<"$out"'

out=$("$source/scripts/uninstall" --purge 2>&1)
check "--purge removes the settings: $out" '[ ! -e "$HOME/.config/Marrowick" ]'
check "--purge leaves the user's own files" '[ -f "$HOME/.vst3/Other.vst3/file" ] && [ -f "$HOME/.local/bin/mine" ]'
exit $fail
