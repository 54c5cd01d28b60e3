#!/usr/bin/env bash
# The real program at start, with the user's own copies of its files beside them (`cp spaces.json
# spaces.json.backup`: 0600 like the file copied) and new files that killed writes left in every folder
# it writes: what the writes left goes, the user's copies stay.
#
#   tests/e2e/leftovers.sh path/to/lumivast path/to/world.json
set -uo pipefail
program=$1 world=$2
home=$(mktemp -d)
trap 'kill "$app" 2>/dev/null; rm -rf "$home"' EXIT
app=
fail() { echo "leftovers: $*"; sed 's/^/  log: /' "$home/lumivast.log"; exit 1; }

data=$home/data/Lumivast config=$home/config/Lumivast
folders=("$data" "$data/Thumbnails" "$data/Layouts" "$data/Icons" "$home/cache/Lumivast/Badges" "$config")
mkdir -p -m 0700 "${folders[@]}" "$home/run"
echo '{"didShowOnboarding": true, "askToNameNewSpaces": false}' >"$config/defaults.json"
echo '{}' >"$data/spaces.json"
chmod 0600 "$config/defaults.json" "$data/spaces.json"
own=() copies=()
for folder in "${folders[@]}"; do
  own+=("$folder/.spaces.json.lumivast-new-S3XHB1" "$folder/.1234.jpg.lumivast-new-aB3dE9")
  copies+=("$folder/spaces.json.backup" "$folder/defaults.json.backup" "$folder/profiles.json.before"
           "$folder/spaces.json.041225" "$folder/1234.jpg.S3XHB1")
done
for file in "${own[@]}" "${copies[@]}"; do
  echo '{}' >"$file"
  chmod 0600 "$file"
  touch -d '1 hour ago' "$file"
done

env -i PATH="$PATH" HOME="$home" XDG_DATA_HOME="$home/data" XDG_CONFIG_HOME="$home/config" \
  XDG_CACHE_HOME="$home/cache" XDG_RUNTIME_DIR="$home/run" QT_QPA_PLATFORM=offscreen DBUS_SESSION_BUS_ADDRESS= \
  LUMIVAST_PLATFORM=sim LUMIVAST_WORLD="$world" \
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
for file in "${copies[@]}"; do [ -e "$file" ] || fail "the user's ${file#"$home"/} was removed"; done
echo "leftovers: ${#own[@]} files of cut-short writes in ${#folders[@]} folders removed, ${#copies[@]} copies of the user's kept"
