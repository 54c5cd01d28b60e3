#!/usr/bin/env bash
# The real program at start with folders of its own that others could write: its data folder,
# left open by an older version, is made private; a settings folder of another user is refused
# with the reason, before anything is read or written.
#
#   tests/e2e/private-folders.sh path/to/lumivast
set -uo pipefail
program=$1
if [ "$(id -u)" -ne 0 ]; then
  echo "private-folders: SKIPPED, needs root to give a folder to another user"
  # Where every case is required (./test), one that cannot run fails.
  [ -n "${LUMIVAST_TEST_NO_SKIPS-}" ] && exit 1
  exit 77
fi
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
fail() { echo "private-folders: $*"; echo "$out" | sed 's/^/  out: /'; exit 1; }

mkdir -p "$home/data/Lumivast" "$home/config/Lumivast"
chmod 0777 "$home/data/Lumivast"
chown 65534:65534 "$home/config/Lumivast"
out=$(env -i PATH="$PATH" HOME="$home" XDG_DATA_HOME="$home/data" XDG_CONFIG_HOME="$home/config" \
  XDG_CACHE_HOME="$home/cache" XDG_RUNTIME_DIR="$home/run" QT_QPA_PLATFORM=offscreen \
  ASAN_OPTIONS="${ASAN_OPTIONS-}" UBSAN_OPTIONS="${UBSAN_OPTIONS-}" LSAN_OPTIONS="${LSAN_OPTIONS-}" \
  TSAN_OPTIONS="${TSAN_OPTIONS-}" timeout 20 "$program" 2>&1)
status=$?
[ "$status" -eq 1 ] || fail "ended with $status, not 1"
[ "$(stat -c %a "$home/data/Lumivast")" = 700 ] || fail "the data folder is still $(stat -c %a "$home/data/Lumivast")"
grep -qx "lumivast: not starting: $home/config/Lumivast belongs to user id 65534, not to this user" <<<"$out" \
  || fail "the refusal does not say why"
[ -z "$(ls -A "$home/config/Lumivast")" ] || fail "something was written into the other user's folder"
echo "private-folders: the open data folder was made private and the other user's folder refused"
