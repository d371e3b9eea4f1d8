#!/usr/bin/env bash
# The standalone application on a machine without a sound card, under a virtual display: it
# starts, opens its window, says in the window's title that no audio device is open, keeps
# running, quits cleanly when asked (SIGINT, as Ctrl-C in the terminal that started it), and
# keeps the plug-in's state in the family's settings folder for the next start.
# Run under xvfb-run.
#   usage: StartAndQuit.sh PATH-TO-APP
set -u
app=$1
export HOME=$(mktemp -d "${TMPDIR:-/tmp}/bx-standalone.XXXXXX")
export XDG_CONFIG_HOME="$HOME/.config"
trap 'rm -rf "$HOME"' EXIT

"$app" >"$HOME/out.txt" 2>&1 &
pid=$!

window=""
for _ in $(seq 100); do
  kill -0 "$pid" 2>/dev/null || { echo "standalone: exited on its own"; cat "$HOME/out.txt"; exit 1; }
  window=$(xwininfo -root -tree 2>/dev/null | grep '"BX Tarn - no audio device' || true)
  [ -n "$window" ] && break
  sleep 0.1
done
[ -n "$window" ] || { echo "standalone: no window titled BX Tarn - no audio device"; kill -9 "$pid"; exit 1; }

sleep 1
kill -0 "$pid" 2>/dev/null || { echo "standalone: exited after opening its window"; exit 1; }
kill -INT "$pid"
for _ in $(seq 100); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
if kill -0 "$pid" 2>/dev/null; then
  echo "standalone: still running 10 s after being asked to quit"
  kill -9 "$pid"
  exit 1
fi
wait "$pid"
rc=$?
[ "$rc" -eq 0 ] || { echo "standalone: exit code $rc"; cat "$HOME/out.txt"; exit 1; }
settings="$XDG_CONFIG_HOME/Marrowick/BX Tarn.settings"
grep -q 'name="filterState"' "$settings" 2>/dev/null || { echo "standalone: no plug-in state kept in $settings"; exit 1; }
echo "standalone: window$window; quit cleanly, state kept in the family's settings folder"
