#!/usr/bin/env bash
# The standalone application with its input muted (the user switched JUCE's feedback guard on
# earlier): the window says so in its title and offers a button beside Options; a click on it
# unmutes the input, the title follows, and the choice is kept on quitting, here by SIGTERM (as
# when the session ends).
# Run under xvfb-run.
#   usage: MutedInputNotice.sh PATH-TO-APP
set -u
app=$1
export HOME=$(mktemp -d "${TMPDIR:-/tmp}/bx-standalone.XXXXXX")
export XDG_CONFIG_HOME="$HOME/.config"
trap 'rm -rf "$HOME"' EXIT
settings="$XDG_CONFIG_HOME/Marrowick/BX Tarn.settings"
mkdir -p "$(dirname "$settings")"
printf '<?xml version="1.0" encoding="UTF-8"?>\n<PROPERTIES>\n  <VALUE name="shouldMuteInput" val="1"/>\n</PROPERTIES>\n' >"$settings"

"$app" >"$HOME/out.txt" 2>&1 &
pid=$!

wait_for_title() {  # a pattern the title must (or, with -v, must no longer) match
  for _ in $(seq 100); do
    titles=$(xdotool search --name 'BX Tarn' getwindowname %@ 2>/dev/null)
    if [ "$1" = -v ]; then echo "$titles" | grep -q -- "$2" || return 0
    else echo "$titles" | grep -q -- "$1" && return 0; fi
    sleep 0.1
  done
  return 1
}

wait_for_title ' - input muted$' || { echo "standalone: no window title saying the input is muted"; kill -9 "$pid"; exit 1; }
sleep 0.5
# The button stands in the title bar beside Options.
xdotool search --name 'input muted' mousemove --window %1 130 12 click 1
wait_for_title -v 'input muted' || { echo "standalone: the title still says the input is muted after Unmute"; kill -9 "$pid"; exit 1; }

kill -TERM "$pid"
for _ in $(seq 100); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
kill -0 "$pid" 2>/dev/null && { echo "standalone: still running after SIGTERM"; kill -9 "$pid"; exit 1; }
grep -q 'name="shouldMuteInput" val="0"' "$settings" || { echo "standalone: the unmuted input was not kept"; cat "$settings"; exit 1; }
echo "standalone: the muted input shown in the title, unmuted from its button, and kept unmuted"
