#!/usr/bin/env bash
# The real program in a virtual display: `--settings spaces` opens one window
# titled "Lumivast Settings", with the program's icon at every size, shortly after launch; the settings URL and a
# second plain launch bring the same window forward; `--settings Time` starts
# the program and opens no window.
#
#   tests/e2e/settings-window.sh path/to/lumivast path/to/world.json
set -uo pipefail
exe=$1 world=$2
. "$(dirname "$0")/session.sh"
e2eSession settings-window "$world" xdotool openbox wmctrl xprop

inVirtualDisplay '
  exe=$1
  fail() { echo "settings-window: $*"; sed "s/^/  log: /" "$HOME/lumivast.log"; kill "$app" "$wm" 2>/dev/null; exit 1; }
  windows() { shownWindows --name "^Lumivast Settings$" | wc -l; }
  waitFor() { for _ in $(seq "${2:-50}"); do eval "$1" && return 0; sleep 0.1; done; return 1; }
  # A window manager, so that closing the window is the user'"'"'s close.
  startOpenbox || fail "openbox did not start"

  "$exe" --settings spaces >"$HOME/lumivast.log" 2>&1 &
  app=$!
  started=$(date +%s%N)
  waitFor "[ \$(windows) -ge 1 ]" || fail "no settings window after --settings spaces"
  elapsed=$(( ($(date +%s%N) - started) / 1000000 ))
  ids=$(shownWindows --name "^Lumivast Settings$")
  [ "$(echo "$ids" | grep -c .)" -eq 1 ] || fail "not one settings window: [$ids]"
  # The window carries the program'"'"'s icon (what taskbars show) at each size they ask for.
  window=$ids
  sizes=$(xprop -len 4000000 -id "$window" _NET_WM_ICON | sed -n "s/.*Icon (\([0-9]*\) x \([0-9]*\)).*/\1x\2/p" | sort -n | tr "\n" " ")
  [ "$sizes" = "16x16 22x22 24x24 32x32 48x48 64x64 128x128 256x256 " ] || fail "the window'"'"'s icons are [$sizes]"
  wmctrl -c "Lumivast Settings"
  waitFor "[ \$(windows) -eq 0 ]" || fail "the window did not close"
  "$exe" "lumivast://settings" || fail "handing over the URL failed"
  waitFor "[ \$(windows) -eq 1 ]" || fail "lumivast://settings did not bring the window back"
  wmctrl -c "Lumivast Settings"
  waitFor "[ \$(windows) -eq 0 ]" || fail "the window did not close"
  "$exe" || fail "the second launch failed"
  waitFor "[ \$(windows) -eq 1 ]" || fail "a second launch did not bring the window back"
  grep -q "cannot open" "$HOME/lumivast.log" && fail "a command answered that it is not available"
  kill "$app"
  wait "$app" 2>/dev/null

  # A word that names no tab (tab names are lower case) is ignored: the program starts and opens no window.
  "$exe" --settings Time >"$HOME/ignored.log" 2>&1 &
  app=$!
  waitFor "grep -q \" launched\" \"\$HOME/ignored.log\"" || fail "--settings Time did not start the program: $(cat "$HOME/ignored.log")"
  waitFor "[ \$(windows) -ge 1 ]" 15 && fail "--settings Time opened a window"
  kill "$app"
  wait "$app" 2>/dev/null
  kill "$wm"
  echo "settings-window: opened ${elapsed} ms after launch; the URL and a second launch brought it back; Time was ignored"
' "$exe"
