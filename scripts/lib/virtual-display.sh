# Sourced: withVirtualDisplay WIDTHxHEIGHT COMMAND ARG... runs the command with
# DISPLAY set to a virtual X server of its own, one screen of that size, and
# stops the server afterwards; its status is the command's.
#
# The server picks a free display number itself (-displayfd). xvfb-run -a
# looks for a free number and then starts a server on it, so two runs at once
# can pick the same one, and one of them then talks to a server that refuses
# its cookie.
withVirtualDisplay() {
  local size=$1 files server number status
  shift
  command -v Xvfb >/dev/null || { echo "Xvfb is missing (scripts/bootstrap installs it)" >&2; return 1; }
  files=$(mktemp -d)
  Xvfb -displayfd 3 -nolisten tcp -noreset -screen 0 "${size}x24" 3>"$files/display" 2>"$files/log" &
  server=$!
  for _ in $(seq 400); do
    grep -q . "$files/display" && break
    kill -0 "$server" 2>/dev/null || break
    sleep 0.05
  done
  number=$(tr -dc 0-9 <"$files/display")
  if [ -z "$number" ]; then
    echo "Xvfb did not start:" >&2
    sed 's/^/  /' "$files/log" >&2
    kill "$server" 2>/dev/null
    rm -rf "$files"
    return 1
  fi
  status=0
  DISPLAY=":$number" XAUTHORITY= "$@" || status=$?
  kill "$server" 2>/dev/null
  wait "$server" 2>/dev/null
  rm -rf "$files"
  return "$status"
}
