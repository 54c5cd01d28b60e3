#!/usr/bin/env bash
# The real program on the real desktop (openbox in a virtual display), a
# terminal-like window in front: the overview opened over each kind of the
# program's dialogs (the launch alert naming taken keys, the rename dialog, the
# prompt that names a new desktop) shows the dialog above it; once the dialog
# is answered the overview has the keyboard again, so Escape closes it and no
# key reaches the window behind.
#
#   tests/e2e/dialog-keyboard.sh path/to/lumivast path/to/x11-window-helper
set -uo pipefail
exe=$1 helper=$2
. "$(dirname "$0")/session.sh"
e2eSession dialog-keyboard "" xdotool openbox wmctrl
export LUMIVAST_PLATFORM=x11
unset LUMIVAST_WORLD

inVirtualDisplay '
  exe=$1 helper=$2 typed=$HOME/typed
  fail() {
    echo "dialog-keyboard: $* (after ${SECONDS} s)"
    sed "s/^/  openbox: /" "$HOME/openbox.log"
    sed "s/^/  typed: /" "$typed"
    sed "s/^/  log: /" "$HOME/lumivast.log"
    kill "$app" "$term" "$wm" 2>/dev/null
    exit 1
  }
  shown() { shownWindows --name "$1" | head -n 1; }
  # The user presses Ctrl+Alt+Left/Right to switch desktops: openbox holds them, which the launch reports.
  startOpenbox || fail "openbox did not start"
  wmctrl -n 4
  "$helper" "$DISPLAY" Terminal 1 Terminal keys >"$typed" &
  term=$!
  if ! waitFor "[ -n \"\$(shown ^Terminal\$)\" ]"; then
    kill -0 "$term" 2>/dev/null || { wait "$term"; echo "dialog-keyboard: the terminal helper ended with $?"; }
    kill -0 "$wm" 2>/dev/null || echo "dialog-keyboard: openbox ended"
    for w in $(xdotool search --name ^Terminal\$ 2>/dev/null); do xwininfo -id "$w" | grep -E "Map State|Override" | sed "s/^/  terminal $w: /"; done
    xprop -root _NET_CLIENT_LIST _NET_SUPPORTING_WM_CHECK _NET_NUMBER_OF_DESKTOPS | sed "s/^/  root: /"
    xwininfo -root -tree | sed "s/^/  tree: /"
    fail "no terminal window"
  fi
  xdotool windowactivate --sync "$(shown ^Terminal\$)"

  "$exe" >"$HOME/lumivast.log" 2>&1 &
  app=$!

  # Opens the overview over the dialog titled $1 (the dialog stays in sight above it), answers
  # the dialog with Return, presses Escape: the overview must be gone and the terminal untouched.
  overTheDialog() {
    local what=$1 dialog overview
    waitFor "[ -n \"\$(shown ^Lumivast\$)\" ]" || fail "$what: no dialog"
    dialog=$(shown ^Lumivast\$)
    "$exe" lumivast://overview || fail "$what: handing over the URL failed"
    waitFor "[ -n \"\$(shown \"^Lumivast Overview\$\")\" ]" || fail "$what: no overview"
    overview=$(shown "^Lumivast Overview\$")
    waitFor "[ \"\$(xdotool getactivewindow 2>/dev/null)\" = $overview ]" || fail "$what: the overview does not have the keyboard"
    shownWindows --name "^Lumivast\$" | grep -qx "$dialog" || fail "$what: the dialog went when the overview opened"
    # Answered as the user does: a click on it gives it the keyboard, Return presses its default button.
    xdotool windowactivate --sync "$dialog" key Return
    waitFor "! shownWindows --name \"^Lumivast\$\" | grep -qx $dialog" || fail "$what: the dialog stayed"
    waitFor "[ \"\$(xdotool getactivewindow 2>/dev/null)\" = $overview ]" || fail "$what: the keyboard did not come back to the overview"
    xdotool key Escape
    waitFor "[ -z \"\$(shown \"^Lumivast Overview\$\")\" ]" || fail "$what: Escape did not close the overview"
    [ -s "$typed" ] && fail "$what: keys reached the window behind the overview"
  }

  overTheDialog "the launch alert"
  "$exe" lumivast://rename || fail "asking for the rename dialog failed"
  overTheDialog "the rename dialog"
  # Added through the program: one the window manager makes on its own is not offered a name.
  "$exe" lumivast://add-desktop || fail "asking for a new desktop failed"
  overTheDialog "the new desktop'"'"'s name prompt"

  # The terminal has the keyboard again and hears what is typed: the check above could see a key.
  xdotool windowactivate --sync "$(shown ^Terminal\$)" key x
  waitFor "[ -s \"$typed\" ]" || fail "the terminal did not hear a key typed into it"
  kill "$app" "$term" "$wm" 2>/dev/null
  wait "$app" 2>/dev/null
  echo "dialog-keyboard: Escape closed the overview over each dialog; nothing reached the window behind"
' "$exe" "$helper"
