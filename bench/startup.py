#!/usr/bin/env python3
"""Launch to first snapshot, the program against a bare tray app.

Run by bench/startup.sh on a virtual X display of its own (DISPLAY set). Each
launch is timed from a monotonic clock reading taken in the child just before
exec to the reading the launched process prints with its "first snapshot
handled" line (for the anchor, bench/anchors/BareTray.cpp, its loop's first
turn), so both carry the loader's and Qt's start. Rounds alternate which of the
two starts first; one launch of each before the first round warms the caches
and is not counted. Also reports resident memory 1.5 s after the first
snapshot.

Environment: SETTING (sim, the default: the built-in simulated desktop; x11:
the real desktop, openbox with trayer as the tray host, started once for all
launches), LUMIVAST (the program), BARE_TRAY (the anchor), RUNS (rounds,
default 15), PREVIEWS (stored previews each program launch starts with), COLD=1
(each launch starts without the program's own cache folder too, as its first
launch does; the system's caches, fontconfig's among them, stay), MAPPINGS=n
(after the rounds, where the resident memory of each lies: its n largest
mappings from /proc/PID/smaps, those of the program beside the anchor's).
"""
import glob
import math
import os
import re
import shutil
import signal
import statistics
import struct
import subprocess
import sys
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
EXE = os.environ.get("LUMIVAST", os.path.join(ROOT, "build", "App", "lumivast"))
ANCHOR = os.environ.get("BARE_TRAY", os.path.join(ROOT, "build", "bench", "lumivast_bare_tray"))
RUNS = int(os.environ.get("RUNS", "15"))
PREVIEWS = int(os.environ.get("PREVIEWS", "0"))
COLD = os.environ.get("COLD") == "1"
SETTING = os.environ.get("SETTING", "sim")
MAPPINGS = int(os.environ.get("MAPPINGS", "0"))
GOAL = 1.2
MEMORY_GOAL = 1.5
FIRST = re.compile(rb"first snapshot handled .* monotonic clock ([0-9.]+) ms")


def launch(command, env, log_path):
    """Starts `command`; its pid and the monotonic clock (ms) just before its exec."""
    reader, writer = os.pipe()
    pid = os.fork()
    if pid == 0:
        try:
            os.close(reader)
            log = os.open(log_path, os.O_WRONLY | os.O_CREAT | os.O_TRUNC, 0o600)
            null = os.open(os.devnull, os.O_RDONLY)
            os.dup2(null, 0)
            os.dup2(log, 1)
            os.dup2(log, 2)
            os.write(writer, struct.pack("q", time.clock_gettime_ns(time.CLOCK_MONOTONIC)))
            os.execve(command[0], command, env)
        finally:
            os._exit(127)
    os.close(writer)
    with os.fdopen(reader, "rb") as stamp:
        data = stamp.read(8)
    if len(data) != 8:
        sys.exit(f"startup: {command[0]} could not be started")
    return pid, struct.unpack("q", data)[0] / 1e6


def resident_mb(pid):
    try:
        with open(f"/proc/{pid}/status") as status:
            for line in status:
                if line.startswith("VmRSS:"):
                    return int(line.split()[1]) / 1024
    except OSError:
        pass
    return math.nan


def mappings_kb(pid):
    """Resident KiB by mapping: a file's path, or [heap], [stack], [anon] (threads' stacks and arenas, big buffers)."""
    totals = {}
    name = None
    try:
        with open(f"/proc/{pid}/smaps") as smaps:
            for line in smaps:
                fields = line.split()
                if not fields[0].endswith(":"):
                    name = fields[5] if len(fields) > 5 else "[anon]"
                elif fields[0] == "Rss:":
                    totals[name] = totals.get(name, 0) + int(fields[1])
    except OSError:
        pass
    return totals


def end(pid):
    try:
        os.kill(pid, signal.SIGTERM)
    except ProcessLookupError:
        pass
    deadline = time.monotonic() + 5
    while time.monotonic() < deadline:
        done, _ = os.waitpid(pid, os.WNOHANG)
        if done:
            return
        time.sleep(0.02)
    os.kill(pid, signal.SIGKILL)
    os.waitpid(pid, 0)


def start(command, home, seed, mappings=None):
    """One launch: ms from exec to its first snapshot, and resident MB; its mappings into `mappings`."""
    for folder in ("data", "config") + ((".cache/Lumivast",) if COLD else ()):
        shutil.rmtree(os.path.join(home, folder), ignore_errors=True)
    if seed and command[0] == EXE:
        thumbnails = os.path.join(home, "data", "Lumivast", "Thumbnails")
        os.makedirs(thumbnails)
        for n in range(1, PREVIEWS + 1):
            shutil.copy(seed, os.path.join(thumbnails, f"managed-{n}.jpg"))
    env = dict(os.environ, LUMIVAST_PLATFORM=SETTING, HOME=home, XDG_DATA_HOME=f"{home}/data",
               XDG_CONFIG_HOME=f"{home}/config", XDG_RUNTIME_DIR=home)
    log_path = os.path.join(home, "log")
    pid, exec_ms = launch(command, env, log_path)
    try:
        deadline = time.monotonic() + 10
        first = None
        while first is None and time.monotonic() < deadline:
            with open(log_path, "rb") as log:
                found = FIRST.search(log.read())
            if found:
                first = float(found.group(1))
            else:
                time.sleep(0.05)  # the time itself comes from the line, not from when it is seen
        if first is None:
            with open(log_path, "rb") as log:
                sys.exit(f"startup: {command[0]} showed no first snapshot within 10 s:\n"
                         + log.read().decode(errors="replace")[-2000:])
        time.sleep(1.5)
        if mappings is not None:
            mappings.update(mappings_kb(pid))
        return first - exec_ms, resident_mb(pid)
    finally:
        end(pid)


def wait_until(condition, what):
    deadline = time.monotonic() + 10
    while not condition():
        if time.monotonic() > deadline:
            sys.exit(f"startup: {what} did not happen within 10 s")
        time.sleep(0.05)


def quiet(command):
    return subprocess.run(command, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True).stdout


def real_desktop():
    """openbox and a tray host on the display, for every launch; their processes."""
    for tool in ("openbox", "trayer", "xprop", "xdotool"):
        if not shutil.which(tool):
            sys.exit(f"startup: {tool} is missing (scripts/bootstrap installs it)")
    manager = subprocess.Popen(["openbox"], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    wait_until(lambda: "window id" in quiet(["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"]), "openbox's start")
    tray = subprocess.Popen(["trayer", "--edge", "top", "--align", "right", "--widthtype", "request", "--height", "22",
                             "--SetDockType", "true", "--transparent", "false"],
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    wait_until(lambda: quiet(["xdotool", "search", "--onlyvisible", "--class", "trayer"]).strip(), "trayer's start")
    return [tray, manager]


def p95(samples):
    ordered = sorted(samples)
    return ordered[max(0, math.ceil(0.95 * len(ordered)) - 1)]


def main():
    if not os.environ.get("DISPLAY"):
        sys.exit("startup: run me through bench/startup.sh, which gives me a display")
    for path in (EXE, ANCHOR):
        if not os.access(path, os.X_OK):
            sys.exit(f"startup: {path} is not built")
    if SETTING not in ("sim", "x11"):
        sys.exit("startup: SETTING is sim or x11")
    home = tempfile.mkdtemp(prefix="lumivast-startup-")
    os.chmod(home, 0o700)
    desktop = real_desktop() if SETTING == "x11" else []
    try:
        seed = None
        if PREVIEWS > 0:
            # One real preview, taken by the capture mode, stands for every stored one.
            env = dict(os.environ, LUMIVAST_PLATFORM=SETTING, HOME=home, XDG_DATA_HOME=f"{home}/seed",
                       XDG_CONFIG_HOME=f"{home}/seedconfig", QT_QPA_PLATFORM="offscreen")
            subprocess.run([EXE, "--capture"], env=env, stdout=subprocess.DEVNULL, check=True)
            seed = sorted(glob.glob(f"{home}/seed/Lumivast/Thumbnails/*.jpg"))[0]
        start([EXE], home, seed)
        start([ANCHOR], home, seed)
        times = {"program": [], "anchor": []}
        resident = {"program": [], "anchor": []}
        for i in range(RUNS):
            order = [("program", EXE), ("anchor", ANCHOR)]
            if i % 2:
                order.reverse()
            for name, path in order:
                ms, mb = start([path], home, seed)
                times[name].append(ms)
                resident[name].append(mb)
            print(f"round {i + 1}: program {times['program'][-1]:6.2f} ms, {resident['program'][-1]:5.1f} MB;"
                  f" bare tray {times['anchor'][-1]:6.2f} ms, {resident['anchor'][-1]:5.1f} MB", flush=True)
        program, anchor = times["program"], times["anchor"]
        print(f"program:   median {statistics.median(program):6.2f} ms, p95 {p95(program):6.2f} ms,"
              f" resident {statistics.median(resident['program']):5.1f} MB")
        print(f"bare tray: median {statistics.median(anchor):6.2f} ms, p95 {p95(anchor):6.2f} ms,"
              f" resident {statistics.median(resident['anchor']):5.1f} MB")
        ratio = statistics.median(program) / statistics.median(anchor)
        print(f"launch to first snapshot ({SETTING}): {ratio:.2f}x the bare tray (p95 {p95(program) / p95(anchor):.2f}x;"
              f" goal <= {GOAL}x), {RUNS} alternating rounds, from exec")
        memory = statistics.median(resident["program"]) / statistics.median(resident["anchor"])
        print(f"resident memory ({SETTING}): {memory:.2f}x the bare tray (goal <= {MEMORY_GOAL}x)")
        if MAPPINGS > 0:
            ours, theirs = {}, {}
            start([EXE], home, seed, ours)
            start([ANCHOR], home, seed, theirs)
            print(f"resident KiB by mapping, the program's {MAPPINGS} largest (the bare tray's beside them):")
            for name in sorted(ours, key=lambda n: -ours[n])[:MAPPINGS]:
                print(f"  {ours[name]:7d} {theirs.get(name, 0):7d}  {name}")
    finally:
        for process in desktop:
            process.terminate()
            process.wait()
        shutil.rmtree(home, ignore_errors=True)


if __name__ == "__main__":
    main()
