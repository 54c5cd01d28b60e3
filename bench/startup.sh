#!/usr/bin/env bash
# Start-up cost of the program, side by side with a bare tray program
# (bench/anchors/BareTray.cpp) in alternating rounds, on one virtual X
# display: time from exec to the first handled snapshot, to a fraction of a
# millisecond, and resident memory once running (bench/startup.py measures).
# SETTING=sim (the default) launches on the default simulated world;
# SETTING=x11 on the real desktop, openbox with trayer as the tray host.
# RUNS=n rounds (default 15). COLD=1 starts each run without the program's
# cache folder, as its first launch. PREVIEWS=n starts each run with n stored
# previews in the Thumbnails folder. LUMIVAST=path/to/lumivast measures
# another build (nothing is built then); BARE_TRAY=path another anchor.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
if [ -z "${LUMIVAST:-}" ]; then "$root/scripts/build" >/dev/null 2>&1; fi
. "$root/scripts/lib/virtual-display.sh"
withVirtualDisplay 1280x1024 python3 "$root/bench/startup.py"
