# Sourced by the end-to-end scripts.
#
# e2eSession NAME WORLD TOOL...: fails NAME when a tool is missing (Xvfb is
# always needed), then gives the program a scratch home (removed on exit) in
# which it has seen its onboarding, the simulated WORLD and no session bus.
e2eSession() {
  local name=$1 world=$2 tool
  shift 2
  for tool in Xvfb "$@"; do
    command -v "$tool" >/dev/null || { echo "$name: $tool is missing (scripts/bootstrap installs it)"; exit 1; }
  done
  scratch=$(mktemp -d)
  trap 'rm -rf "$scratch"' EXIT
  mkdir -m 700 "$scratch/runtime"
  mkdir -p "$scratch/config/Lumivast"
  echo '{"didShowOnboarding": true}' >"$scratch/config/Lumivast/defaults.json"
  export HOME="$scratch" XDG_RUNTIME_DIR="$scratch/runtime" XDG_CONFIG_HOME="$scratch/config" XDG_DATA_HOME="$scratch/data"
  export LUMIVAST_PLATFORM=sim LUMIVAST_WORLD="$world" DBUS_SESSION_BUS_ADDRESS=
  unset QT_QPA_PLATFORM
}

# shownWindows ARG...: the ids of the shown windows `xdotool search --onlyvisible ARG...` finds, each once.
# xdotool gives up on an X error, which a window going during its walk of the tree causes; it is asked again.
shownWindows() {
  local found tries
  for tries in 1 2 3 4 5 6 7 8 9 10; do
    found=$(xdotool search --onlyvisible "$@" 2>"$HOME/.xdotool-errors")
    if ! grep -q "X Error" "$HOME/.xdotool-errors"; then
      [ -z "$found" ] || sort -u <<<"$found"
      return 0
    fi
  done
  return 1
}
export -f shownWindows

# waitFor CONDITION: evaluates the shell CONDITION every 0.1 s until it holds, for up to 30 s: a loaded machine
# may take that long to start a window or a window manager; a pass returns as soon as it holds. Timed by the
# clock, not by turns: a look that runs several tools takes a while of its own.
waitFor() {
  local end=$((SECONDS + 30))
  until eval "$1"; do
    [ "$SECONDS" -lt "$end" ] || return 1
    sleep 0.1
  done
}
export -f waitFor

# listening: whether openbox acts on what it is sent, within 30 s. Its check window comes before that, and what
# reaches it while it starts (a window's map, a request) lies unread until something else comes: a window mapped
# then stays unmapped. So it is asked to show the desktop, again until it does (each request wakes it to those
# before), then to stop.
listening() { waitFor "askedToShowDesktop on" && waitFor "askedToShowDesktop off"; }
askedToShowDesktop() {
  xprop -root _NET_SHOWING_DESKTOP 2>/dev/null | grep -q "= $([ "$1" = on ] && echo 1 || echo 0)\$" && return 0
  wmctrl -k "$1" 2>/dev/null
  return 1
}
# startOpenbox ARG...: starts openbox with the ARGs (its pid in $wm, what it prints in $HOME/openbox.log) and
# returns once it is listening.
startOpenbox() {
  openbox "$@" >"$HOME/openbox.log" 2>&1 &
  wm=$!
  listening
}
export -f listening askedToShowDesktop startOpenbox

# inVirtualDisplay SCRIPT ARG...: runs the bash SCRIPT with the ARGs as $1...
# on a virtual display of its own, one 1512 x 982 screen.
. "$(dirname "${BASH_SOURCE[0]}")/../../scripts/lib/virtual-display.sh"
inVirtualDisplay() {
  local script=$1
  shift
  withVirtualDisplay 1512x982 bash -c "$script" check "$@"
}
