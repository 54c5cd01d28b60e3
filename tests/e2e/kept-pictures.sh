#!/usr/bin/env bash
# The real program started with something that is no picture in place of a stored preview or of a Space's
# icon: a pipe (whose open would wait for a writer), a link to /dev/zero (which never ends), a sparse file of
# 64 GB (more than memory). Each start sets the file aside, goes on, carries out a URL handed over, stays small and
# ends at SIGTERM with status 0.
#
#   tests/e2e/kept-pictures.sh path/to/lumivast path/to/world.json
set -uo pipefail
program=$1 world=$2
home=$(mktemp -d)
app=
trap 'if [ -n "$app" ]; then kill -9 "$app" 2>/dev/null; wait "$app" 2>/dev/null; fi; rm -rf "$home"' EXIT
fail() { echo "kept-pictures: $*"; sed 's/^/  log: /' "$home/lumivast.log"; exit 1; }

space=A1000000-0000-4000-8000-000000000002 # the second Space of the world
data=$home/data/Lumivast config=$home/config/Lumivast
# A resident size no start comes near: a start that reads what never ends is stopped here, not by the machine.
largest_kb=$((1024 * 1024))

# Runs one start with $1 (pipe, zero, huge) as the file $2 names.
start() {
  local kind=$1 file=$2 status=0 rss
  rm -rf "$home/data" "$home/config" "$home/cache" "$home/run"
  mkdir -p -m 0700 "$data/Thumbnails" "$data/Icons" "$config" "$home/run"
  echo '{"didShowOnboarding": true, "askToNameNewSpaces": false}' >"$config/defaults.json"
  echo "{\"$space\": {\"name\": \"Mail\", \"iconFile\": \"mail.png\"}}" >"$data/spaces.json"
  chmod 0600 "$config/defaults.json" "$data/spaces.json"
  case $kind in
    pipe) mkfifo -m 0600 "$file" ;;
    zero) ln -s /dev/zero "$file" ;;
    huge) truncate -s 64G "$file" && chmod 0600 "$file" ;; # sparse: costs no disk
  esac
  env -i PATH="$PATH" HOME="$home" XDG_DATA_HOME="$home/data" XDG_CONFIG_HOME="$home/config" \
    XDG_CACHE_HOME="$home/cache" XDG_RUNTIME_DIR="$home/run" QT_QPA_PLATFORM=offscreen DBUS_SESSION_BUS_ADDRESS= \
    LUMIVAST_PLATFORM=sim LUMIVAST_WORLD="$world" \
    ASAN_OPTIONS="${ASAN_OPTIONS-}" UBSAN_OPTIONS="${UBSAN_OPTIONS-}" LSAN_OPTIONS="${LSAN_OPTIONS-}" \
    TSAN_OPTIONS="${TSAN_OPTIONS-}" "$program" >"$home/lumivast.log" 2>&1 &
  app=$!
  local what="a $kind as ${file#"$data"/}"
  # $1 true within 30 s, the program running and small meanwhile.
  waitWhileSmall() {
    for _ in $(seq 300); do
      eval "$1" && return 0
      kill -0 "$app" 2>/dev/null || fail "$what: the program ended by itself"
      rss=$(awk '/^VmRSS:/ { print $2 }' "/proc/$app/status" 2>/dev/null)
      [ "${rss:-0}" -lt "$largest_kb" ] || fail "$what: the program grew to ${rss} kB"
      sleep 0.1
    done
    return 1
  }
  waitWhileSmall 'grep -q " launched" "$home/lumivast.log"' || fail "$what: the start did not finish"
  # The launched program answers: a URL handed over on its single-instance socket switches the Space.
  env -i PATH="$PATH" HOME="$home" XDG_RUNTIME_DIR="$home/run" ASAN_OPTIONS="${ASAN_OPTIONS-}" \
    timeout 20 "$program" lumivast://switch/3 >"$home/answer.log" 2>&1 || fail "$what: the URL was not taken: $(cat "$home/answer.log")"
  for _ in $(seq 100); do grep -q 'active Space: "Desktop 3"' "$home/lumivast.log" && break; sleep 0.1; done
  grep -q 'active Space: "Desktop 3"' "$home/lumivast.log" || fail "$what: the URL handed over was not carried out"
  waitWhileSmall '[ ! -e "$file" ] && [ ! -L "$file" ]' || fail "$what: it was left in place"
  ls "$file".unreadable-* >/dev/null 2>&1 || fail "$what: it was not set aside"
  rss=$(awk '/^VmRSS:/ { print $2 }' "/proc/$app/status" 2>/dev/null)
  [ "${rss:-0}" -lt "$largest_kb" ] || fail "$what: the program grew to ${rss} kB"
  kill -TERM "$app"
  for _ in $(seq 100); do kill -0 "$app" 2>/dev/null || break; sleep 0.1; done
  kill -0 "$app" 2>/dev/null && fail "$what: SIGTERM did not end the program"
  wait "$app" || status=$?
  app=
  [ "$status" -eq 0 ] || fail "$what: the program ended with $status"
}

starts=0
for kind in pipe zero huge; do
  start "$kind" "$data/Thumbnails/$space.jpg"
  start "$kind" "$data/Icons/mail.png"
  starts=$((starts + 2))
done
echo "kept-pictures: $starts starts each set aside a pipe, a device link or a huge file in place of a preview or an icon, and answered"
