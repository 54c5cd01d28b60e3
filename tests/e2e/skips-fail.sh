#!/usr/bin/env bash
# Cases that cannot run where they are run: the full-disk cases need root to mount a small disk. Where
# every case is required (as ./test requires them) such a run fails and says what is missing; elsewhere
# the cases are skipped and the run ends with the status CTest shows as "Skipped". A run whose filter matches no
# case fails where every case is required too.
#
#   tests/e2e/skips-fail.sh path/to/tests_core SKIPPED-STATUS
set -uo pipefail
suite=$1 skipped=$2
fail() { echo "skips-fail: $*"; echo "$out" | tail -n 40 | sed 's/^/  out: /'; exit 1; }

export QT_QPA_PLATFORM=offscreen
# Without mount rights: as root, the cases run as nobody; otherwise they already run without them.
asUser=()
if [ "$(id -u)" -eq 0 ]; then
  command -v setpriv >/dev/null || { echo "skips-fail: setpriv is missing (Debian package util-linux)"; exit 1; }
  asUser=(setpriv --reuid=65534 --regid=65534 --clear-groups)
fi
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
chmod 777 "$scratch"
run() { env HOME="$scratch" TMPDIR="$scratch" XDG_RUNTIME_DIR= "$@" "${asUser[@]}" "$suite" --gtest_filter='FullDiskTest.*' 2>&1; }

out=$(run LUMIVAST_TEST_NO_SKIPS=1)
status=$?
[ "$status" -ne 0 ] || fail "a run that could not mount the small disk passed though every case was required"
grep -q "mounting needs root" <<<"$out" || fail "the failure does not say what is missing"
[ "$status" -ne "$skipped" ] || fail "a failed run ended with the skipped status"

out=$(run LUMIVAST_TEST_NO_SKIPS=)
status=$?
[ "$status" -eq "$skipped" ] || fail "without the requirement the run ended with $status, not with the skipped status $skipped"
# A filter that matches no case runs nothing: no pass where every case is required.
out=$(env HOME="$scratch" TMPDIR="$scratch" XDG_RUNTIME_DIR= LUMIVAST_TEST_NO_SKIPS=1 "$suite" --gtest_filter='NoSuchSuite.*' 2>&1)
status=$?
[ "$status" -ne 0 ] || fail "a run whose filter matched no case passed though every case was required"
grep -q "no case ran" <<<"$out" || fail "the failure does not say that no case ran"
out=$(env HOME="$scratch" TMPDIR="$scratch" XDG_RUNTIME_DIR= LUMIVAST_TEST_NO_SKIPS=1 "$suite" --gtest_filter='NoSuchSuite.*' --gtest_list_tests 2>&1)
[ $? -eq 0 ] || fail "listing the cases of a filter failed"
echo "skips-fail: without mount rights the full-disk cases fail when required, and are skipped otherwise; a run of no case fails when every case is required"
