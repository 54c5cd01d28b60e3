#!/usr/bin/env bash
# The real program on the real desktop with its overview open when the window manager is replaced
# (openbox --replace) or restarts in place (i3-msg restart), a dialog over it with the keyboard, so the overview
# hears of no loss of it: the next window manager takes up only the windows it finds mapped. The overview comes
# back, shown and managed by the new one, under the dialogs; the keyboard comes back to a dialog; and the program
# still knows it open: the next request closes it, the one after opens it again.
#
#   tests/e2e/overview-window-manager-restart.sh path/to/lumivast
set -uo pipefail
exe=$1
. "$(dirname "$0")/session.sh"
e2eSession overview-window-manager-restart "" xdotool openbox i3 i3-msg wmctrl
export LUMIVAST_PLATFORM=x11
unset LUMIVAST_WORLD

inVirtualDisplay '
  exe=$1
  fail() {
    echo "overview-window-manager-restart: $*"
    sed "s/^/  log: /" "$HOME/lumivast.log"
    kill "$app" "$wm" "${again:-}" 2>/dev/null
    exit 1
  }
  overview() { xdotool search --onlyvisible --name "^Lumivast Overview\$" 2>/dev/null | head -n 1; }
  dialogs() { xdotool search --onlyvisible --name "^Lumivast\$" 2>/dev/null; }
  dialog() { dialogs | head -n 1; }
  # The window of $1 (a window or its frame) that is a child of the root.
  topOf() {
    local w=$(printf 0x%x "$1") parent
    while parent=$(xwininfo -tree -id "$w" 2>/dev/null | awk "/Parent window id/ {print \$4}"); [ -n "$parent" ] && [ "$parent" != "$root" ]; do
      w=$parent
    done
    echo "$w"
  }
  # Whether every dialog shown is stacked above window $1 (the root lists its children top first).
  dialogsAbove() {
    local order under d
    order=$(xwininfo -root -children | awk "/^ +0x/ {print \$1}")
    under=$(grep -n -x "$(topOf "$1")" <<<"$order" | cut -d: -f1)
    [ -n "$under" ] || return 1
    for d in $(dialogs); do
      [ "$(grep -n -x "$(topOf "$d")" <<<"$order" | cut -d: -f1)" -lt "$under" ] 2>/dev/null || return 1
    done
  }
  root=$(xwininfo -root | awk "/Window id/ {print \$4}")
  # Among the windows the window manager lists as its own.
  managed() { wmctrl -l 2>/dev/null | grep -qi "^$(printf 0x%08x "$1") "; }

  # Whether process $1, a child of this shell, has ended (a child not yet waited for stays a zombie).
  ended() { ! ps -o stat= -p "$1" 2>/dev/null | grep -qv Z; }

  # Under the window manager started by $2, ready to restart once $3 holds, restarted by $4, the restart over
  # once $5 holds: the overview is open before, and after, and a dialog over it has the keyboard again.
  across() {
    local what=$1 start=$2 ready=$3 restart=$4 over=$5 before active
    eval "exec $start" >/dev/null 2>&1 &
    wm=$!
    waitFor "wmctrl -m >/dev/null 2>&1 && $ready" || fail "$what: the window manager did not start"
    # The log of the run before goes first: the background launch empties it only once it runs, and a look
    # before that would find the word "launched" of the run before and hand the next URL to no program.
    rm -f "$HOME/lumivast.log"
    "$exe" >"$HOME/lumivast.log" 2>&1 &
    app=$!
    waitFor "grep -q launched \"\$HOME/lumivast.log\"" || fail "$what: the program did not launch"
    # A dialog over the overview has the keyboard: the overview hears of no loss of it when the window manager goes.
    "$exe" lumivast://rename || fail "$what: asking for the rename dialog failed"
    waitFor "[ -n \"\$(dialog)\" ]" || fail "$what: no dialog"
    "$exe" lumivast://overview || fail "$what: handing over the URL failed"
    waitFor "[ -n \"\$(overview)\" ] && managed \$(overview)" || fail "$what: no overview"
    before=$(overview)
    xdotool windowactivate --sync "$(dialog)" || fail "$what: the dialog did not take the keyboard"
    eval "exec $restart" >/dev/null 2>&1 &
    again=$!
    # The window manager that went has let the overview go, and the one that follows runs: the program holds
    # the overview up (no other window took the keyboard), and it comes back under the new one.
    waitFor "$over" || fail "$what: the window manager did not restart"
    waitFor "[ \"\$(overview)\" = $before ] && managed $before" || fail "$what: the overview did not come back"
    # The dialog, taken up by the new one before its owner or after, is still shown and over it: i3 restarting in
    # place lists no desktop for a while, which removes none and closes no question about one.
    waitFor "[ -n \"\$(dialog)\" ] && dialogsAbove $before" || fail "$what: no dialog shown over the overview"
    # The keyboard went with the window manager: a dialog over the overview has it again (the launch alert naming
    # the keys openbox holds is up beside the rename dialog), the window manager says so, and Escape dismisses it.
    waitFor "active=\$(xdotool getactivewindow 2>/dev/null) && dialogs | grep -qx \"\$active\" && [ \"\$(xdotool getwindowfocus 2>/dev/null)\" = \"\$active\" ]" ||
      fail "$what: the keyboard did not come back to a dialog (overview $(overview), dialogs $(dialogs | tr "\n" " "), active $(xdotool getactivewindow 2>/dev/null), focus $(xdotool getwindowfocus 2>/dev/null))"
    xdotool key Escape
    waitFor "! dialogs | grep -qx $active" || fail "$what: Escape did not reach the dialog"
    "$exe" lumivast://overview || fail "$what: handing over the URL failed"
    waitFor "[ -z \"\$(overview)\" ]" || fail "$what: the next request did not close the overview"
    # Known closed: the next request opens it.
    "$exe" lumivast://overview || fail "$what: handing over the URL failed"
    waitFor "[ -n \"\$(overview)\" ]" || fail "$what: the request after did not open it"
    kill "$app" 2>/dev/null
    wait "$app" 2>/dev/null
    # The replacing openbox, or i3 restarted in place.
    kill "$again" "$wm" 2>/dev/null
    wait 2>/dev/null
  }

  printf "# i3 config file (v4)\nfont pango:monospace 8\n" >"$HOME/i3-config"
  # The openbox replaced ends once it has let its windows go.
  across "openbox" "openbox" listening "openbox --replace" "ended \$wm && wmctrl -m >/dev/null 2>&1"
  # i3 hears i3-msg once its command socket answers; i3-msg ends when i3 starts again in place, and the new
  # one answers once it has taken up the windows it found.
  across "i3" "i3 -c \"\$HOME/i3-config\"" "i3-msg -t get_version >/dev/null 2>&1" "i3-msg restart" "ended \$again && i3-msg -t get_version >/dev/null 2>&1"
  echo "overview-window-manager-restart: the overview came back after openbox --replace and i3-msg restart"
' "$exe"
