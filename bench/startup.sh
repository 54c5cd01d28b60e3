#!/usr/bin/env bash
# Start-up cost of the program on the default simulated world under a virtual
# X display, side by side with a bare tray program (bench/anchors/BareTray.cpp)
# in alternating rounds: time from process start to the first handled
# snapshot (from the log, stamped with the process's own clock; for the
# anchor, its loop's first turn) and resident memory once running.
# PREVIEWS=n starts each run with n stored previews in the Thumbnails folder.
# LUMIVAST=path/to/lumivast measures another build (nothing is built then).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
if [ -z "${LUMIVAST:-}" ]; then "$root/scripts/build" >/dev/null 2>&1; fi
exe=${LUMIVAST:-$root/build/App/lumivast}
anchor=${BARE_TRAY:-$root/build/bench/lumivast_bare_tray}
home=$(mktemp -d)
log="$home/log"
trap 'rm -rf "$home"' EXIT
runs=${RUNS:-5}
previews=${PREVIEWS:-0}
seed="$home/seed.jpg"
if [ "$previews" -gt 0 ]; then
  # One real preview, taken by the capture mode, stands for every stored one.
  LUMIVAST_PLATFORM=sim HOME="$home" XDG_DATA_HOME="$home/seed" XDG_CONFIG_HOME="$home/seedconfig" QT_QPA_PLATFORM=offscreen \
    "$exe" --capture >/dev/null
  cp "$(ls "$home"/seed/Lumivast/Thumbnails/*.jpg | head -n 1)" "$seed"
fi
# One start of `$1` under its own X display; prints "<ms to first snapshot> <resident MB>".
start() {
  rm -rf "$home/data" "$home/config"
  if [ "$previews" -gt 0 ] && [ "$1" = "$exe" ]; then
    mkdir -p "$home/data/Lumivast/Thumbnails"
    for n in $(seq "$previews"); do cp "$seed" "$home/data/Lumivast/Thumbnails/managed-$n.jpg"; done
  fi
  : >"$log"
  LUMIVAST_PLATFORM=sim HOME="$home" XDG_DATA_HOME="$home/data" XDG_CONFIG_HOME="$home/config" XDG_RUNTIME_DIR="$home" \
    xvfb-run -a "$1" >"$log" 2>&1 &
  local runner=$!
  for _ in $(seq 100); do grep -q 'first snapshot handled' "$log" && break; sleep 0.1; done
  sleep 1.5
  local pid
  pid=$(pgrep -n -f "^$1\$") || pid=
  local first rss=0
  first=$(sed -n 's/.*first snapshot handled \([0-9]*\) ms.*/\1/p' "$log" | head -n 1)
  [ -n "$pid" ] && rss=$(awk '/VmRSS/ {print $2 / 1024}' "/proc/$pid/status")
  [ -n "$pid" ] && kill -TERM "$pid"
  wait "$runner" || true
  echo "${first:-nan} $rss"
}
program_ms=() anchor_ms=()
for i in $(seq "$runs"); do
  read -r p_first p_rss < <(start "$exe")
  read -r a_first a_rss < <(start "$anchor")
  printf 'run %d: first snapshot handled %.0f ms after start, resident %.1f MB; bare tray %.0f ms, %.1f MB\n' \
    "$i" "$p_first" "$p_rss" "$a_first" "$a_rss"
  program_ms+=("$p_first") anchor_ms+=("$a_first")
done
median() { printf '%s\n' "$@" | sort -n | awk '{a[NR] = $1} END {print (NR % 2) ? a[(NR + 1) / 2] : (a[NR / 2] + a[NR / 2 + 1]) / 2}'; }
p=$(median "${program_ms[@]}") a=$(median "${anchor_ms[@]}")
awk -v p="$p" -v a="$a" 'BEGIN { printf "launch to first snapshot: %.0f ms, bare tray %.0f ms: %.2fx (goal <= 1.2x)\n", p, a, p / a }'
