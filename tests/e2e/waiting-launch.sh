#!/usr/bin/env bash
# The real program in a virtual display on a desktop whose Spaces cannot be
# read: while its launch waits on the user's answer to the warning, a second
# launch hands its URL over at once instead of being turned away after the
# five seconds a launch waits for an answer.
#
#   tests/e2e/waiting-launch.sh path/to/lumivast path/to/world.json
set -uo pipefail
exe=$1 world=$2
. "$(dirname "$0")/session.sh"
e2eSession waiting-launch "$world" xdotool

inVirtualDisplay '
  exe=$1
  fail() { echo "waiting-launch: $*"; sed "s/^/  log: /" "$HOME/lumivast.log"; kill "$app" 2>/dev/null; exit 1; }
  waitFor() { for _ in $(seq "${2:-100}"); do eval "$1" && return 0; sleep 0.1; done; return 1; }
  "$exe" >"$HOME/lumivast.log" 2>&1 &
  app=$!
  waitFor "xdotool search --onlyvisible --name . >/dev/null 2>&1 && grep -q \"bridge health\" \"\$HOME/lumivast.log\"" \
    || fail "no warning shown"
  started=$(date +%s%N)
  "$exe" "lumivast://switch/2" 2>"$HOME/second.log" || fail "the second launch failed: $(cat "$HOME/second.log")"
  elapsed=$(( ($(date +%s%N) - started) / 1000000 ))
  [ "$elapsed" -lt 4000 ] || fail "the second launch took $elapsed ms"
  grep -q " launched" "$HOME/lumivast.log" && fail "the launch went on without an answer to the warning"
  kill "$app"
  wait "$app" 2>/dev/null
  echo "waiting-launch: handed over in $elapsed ms while the warning waited"
' "$exe"
