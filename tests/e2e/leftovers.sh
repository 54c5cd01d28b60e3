#!/usr/bin/env bash
# The real program at start, with the user's own copies of its files beside them (`cp spaces.json
# spaces.json.backup`: 0600 like the file copied) and new files that killed writes left in every folder
# it writes: what the writes left goes, the user's copies stay. Once on the simulated desktop, once on the
# real one (openbox on a virtual display), whose own folders (the desktop pictures and the private folder with
# the copies of the background beside the desktops' file) are cleaned the same way.
#
#   tests/e2e/leftovers.sh path/to/lumivast path/to/world.json
set -uo pipefail
program=$1 world=$2
home=$(mktemp -d)
app= wm=
trap 'kill "$app" "$wm" 2>/dev/null; rm -rf "$home"' EXIT
fail() { echo "leftovers: $*"; sed 's/^/  log: /' "$home/lumivast.log"; exit 1; }
. "$(dirname "$0")/../../scripts/lib/virtual-display.sh"

data=$home/data/Lumivast config=$home/config/Lumivast

# Starts the program on the desktop $1 names with leftovers and copies in each of the folders named after it,
# and checks what stays; the program's environment beyond the scratch home comes as NAME=value words in $extra.
startWith() {
  local desktop=$1 folders own=() copies=() folder file
  shift
  folders=("$@")
  rm -rf "$home/data" "$home/config" "$home/cache" "$home/run"
  mkdir -p -m 0700 "${folders[@]}" "$home/run" "$config"
  echo '{"didShowOnboarding": true, "askToNameNewSpaces": false}' >"$config/defaults.json"
  echo '{}' >"$data/spaces.json"
  chmod 0600 "$config/defaults.json" "$data/spaces.json"
  for folder in "${folders[@]}"; do
    own+=("$folder/.spaces.json.lumivast-new-S3XHB1" "$folder/.1234.jpg.lumivast-new-aB3dE9"
          "$folder/.screen-0-desktop-1.png.lumivast-new-Zq81Wx")
    copies+=("$folder/spaces.json.backup" "$folder/defaults.json.backup" "$folder/profiles.json.before"
             "$folder/spaces.json.041225" "$folder/1234.jpg.S3XHB1" "$folder/screen-0-desktop-1.png.old")
  done
  for file in "${own[@]}" "${copies[@]}"; do
    echo '{}' >"$file"
    chmod 0600 "$file"
    touch -d '1 hour ago' "$file"
  done

  # shellcheck disable=SC2086 # $extra is a list of words
  env -i PATH="$PATH" HOME="$home" XDG_DATA_HOME="$home/data" XDG_CONFIG_HOME="$home/config" \
    XDG_CACHE_HOME="$home/cache" XDG_RUNTIME_DIR="$home/run" DBUS_SESSION_BUS_ADDRESS= $extra \
    ASAN_OPTIONS="${ASAN_OPTIONS-}" UBSAN_OPTIONS="${UBSAN_OPTIONS-}" LSAN_OPTIONS="${LSAN_OPTIONS-}" \
    TSAN_OPTIONS="${TSAN_OPTIONS-}" "$program" >"$home/lumivast.log" 2>&1 &
  app=$!
  anyLeft() { for file in "${own[@]}"; do [ -e "$file" ] && return 0; done; return 1; }
  for _ in $(seq 200); do
    grep -q "launched" "$home/lumivast.log" && ! anyLeft && break
    kill -0 "$app" 2>/dev/null || fail "the program ended by itself"
    sleep 0.1
  done
  grep -q "launched" "$home/lumivast.log" || fail "the program did not finish launching"
  for file in "${own[@]}"; do [ -e "$file" ] && fail "${file#"$home"/} was left"; done
  for file in "${copies[@]}"; do [ -e "$file" ] || fail "the user's ${file#"$home"/} was removed"; done
  kill "$app"
  wait "$app" 2>/dev/null
  app=
  for file in "${copies[@]}"; do [ -e "$file" ] || fail "the user's ${file#"$home"/} was removed"; done
  echo "leftovers: on the $desktop desktop, ${#own[@]} files of cut-short writes in ${#folders[@]} folders removed, ${#copies[@]} copies of the user's kept"
}

extra="QT_QPA_PLATFORM=offscreen LUMIVAST_PLATFORM=sim LUMIVAST_WORLD=$world"
startWith simulated "$data" "$data/Thumbnails" "$data/Layouts" "$data/Icons" "$home/cache/Lumivast/Badges" "$config"

onTheRealDesktop() {
  openbox >/dev/null 2>&1 &
  wm=$!
  extra="DISPLAY=$DISPLAY XAUTHORITY= LUMIVAST_PLATFORM=x11"
  startWith real "$data" "$data/Desktop Pictures" "$home/run" "$config"
  kill "$wm"
  wait "$wm" 2>/dev/null
  wm=
}
command -v openbox >/dev/null || { echo "leftovers: openbox is missing (scripts/bootstrap installs it)"; exit 1; }
# In a subshell of its own, so that a failure ends its program and window manager and the display still goes.
inASubshell() { (trap 'kill "$app" "$wm" 2>/dev/null' EXIT; "$@"); }
withVirtualDisplay 1280x800 inASubshell onTheRealDesktop || exit 1
