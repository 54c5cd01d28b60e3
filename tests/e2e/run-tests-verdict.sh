#!/usr/bin/env bash
# The suite's own judge (scripts/run-tests) on a small CTest project of its own: a run whose entries all pass
# passes; one with an entry CTest shows as skipped, one with a disabled entry, and one that leaves a file (hidden
# or not) in its temporary folder each fail and name what is wrong.
#
#   tests/e2e/run-tests-verdict.sh path/to/scripts/run-tests
set -uo pipefail
judge=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "run-tests-verdict: $*"; echo "$out" | tail -n 30 | sed 's/^/  out: /'; exit 1; }

# project NAME CMAKE-LINES: a configured project whose tests are the given lines.
project() {
  mkdir -p "$work/$1"
  printf 'cmake_minimum_required(VERSION 3.20)\nproject(p NONE)\nenable_testing()\nadd_test(NAME passes COMMAND true)\n%s\n' \
    "$2" >"$work/$1/CMakeLists.txt"
  cmake -S "$work/$1" -B "$work/$1/build" >/dev/null || { echo "run-tests-verdict: cmake failed"; exit 1; }
}
judge() { out=$(CTEST_PARALLEL_LEVEL=2 "$judge" "$work/$1/build" 2>&1); status=$?; }

project clean 'add_test(NAME passes-too COMMAND true)'
judge clean
[ "$status" -eq 0 ] || fail "a run whose entries all passed failed ($status)"

project skipped 'add_test(NAME skips COMMAND sh -c "exit 77")
set_tests_properties(skips PROPERTIES SKIP_RETURN_CODE 77)'
judge skipped
[ "$status" -ne 0 ] || fail "a run with a skipped entry passed"
grep -q '  skips (notrun)' <<<"$out" || fail "the skipped entry is not named"

project disabled 'add_test(NAME off COMMAND true)
set_tests_properties(off PROPERTIES DISABLED TRUE)'
judge disabled
[ "$status" -ne 0 ] || fail "a run with a disabled entry passed"
grep -q '  off (disabled)' <<<"$out" || fail "the disabled entry is not named"

project litter 'add_test(NAME litters COMMAND sh -c "touch $TMPDIR/left-behind")'
judge litter
[ "$status" -ne 0 ] || fail "a run that left a file in its temporary folder passed"
grep -q 'left-behind' <<<"$out" || fail "the file left behind is not named"

# What tools leave is often hidden: a dot-file, or a dot-folder with a file in it.
project hidden 'add_test(NAME hides COMMAND sh -c "mkdir $TMPDIR/.cache-left && touch $TMPDIR/.cache-left/x $TMPDIR/.lock-left")'
judge hidden
[ "$status" -ne 0 ] || fail "a run that left only hidden files in its temporary folder passed"
grep -q '\.lock-left' <<<"$out" && grep -q '\.cache-left' <<<"$out" || fail "the hidden files left behind are not named"

project failing 'add_test(NAME fails COMMAND false)'
judge failing
[ "$status" -ne 0 ] || fail "a run with a failing entry passed"
echo "run-tests-verdict: passing runs pass; skipped, disabled, failing and littering runs fail and say why"
