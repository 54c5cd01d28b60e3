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

# inVirtualDisplay SCRIPT ARG...: runs the bash SCRIPT with the ARGs as $1...
# on a virtual display of its own, one 1512 x 982 screen. The server picks a
# free display number itself (-displayfd): xvfb-run -a looks for a free one
# and then starts, so two runs at once can pick the same number and one of
# them ends up on a display whose cookie is not its own.
inVirtualDisplay() {
  local script=$1 server number status
  shift
  : >"$scratch/display"
  Xvfb -displayfd 3 -nolisten tcp -noreset -screen 0 1512x982x24 3>"$scratch/display" 2>"$scratch/xvfb.log" &
  server=$!
  trap 'kill "$server" 2>/dev/null; rm -rf "$scratch"' EXIT
  for _ in $(seq 200); do
    grep -q . "$scratch/display" && break
    kill -0 "$server" 2>/dev/null || break
    sleep 0.05
  done
  number=$(tr -dc 0-9 <"$scratch/display")
  if [ -z "$number" ]; then
    echo "Xvfb did not start:"
    sed 's/^/  /' "$scratch/xvfb.log"
    kill "$server" 2>/dev/null
    exit 1
  fi
  DISPLAY=":$number" XAUTHORITY= bash -c "$script" check "$@"
  status=$?
  kill "$server" 2>/dev/null
  wait "$server" 2>/dev/null
  return "$status"
}
