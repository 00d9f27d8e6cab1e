#!/usr/bin/env python3
"""Samples, from the Linux side, the anonymous resident memory (RssAnon of
/proc/PID/status) of the Wine process that runs one Windows program, about
every 10 ms, until it is told to stop (SIGTERM or SIGINT); then writes the
peak in KiB and the number of samples to OUT:
    peak_rss.py PROGRAM.exe OUT
A Wine process shows the Windows program's path as its first or second
argument (behind the Wine loader); the sampler follows every such process
that appears while it runs and keeps the largest value seen."""
import os
import signal
import sys
import time

name = sys.argv[1].lower()
out = sys.argv[2]
stop = False


def on_signal(*_):
    global stop
    stop = True


signal.signal(signal.SIGTERM, on_signal)
signal.signal(signal.SIGINT, on_signal)


def runs_program(pid):
    try:
        with open(f"/proc/{pid}/cmdline", "rb") as f:
            args = f.read().split(b"\0")[:2]
    except OSError:
        return False
    for a in args:
        base = a.decode("utf-8", "replace").replace("\\", "/").rsplit("/", 1)[-1].lower()
        if base == name:
            return True
    return False


def rss_anon(pid):
    try:
        with open(f"/proc/{pid}/status") as f:
            for line in f:
                if line.startswith("RssAnon:"):
                    return int(line.split()[1])
    except OSError:
        return None
    return None


peak = 0
samples = 0
tracked = set()
seen = set()
last_scan = 0.0
while not stop:
    now = time.monotonic()
    if not tracked or now - last_scan > 0.25:
        last_scan = now
        for entry in os.listdir("/proc"):
            if entry.isdigit() and int(entry) not in seen and runs_program(entry):
                tracked.add(int(entry))
                seen.add(int(entry))
    for pid in list(tracked):
        value = rss_anon(pid)
        if value is None:
            tracked.discard(pid)
            continue
        samples += 1
        peak = max(peak, value)
    time.sleep(0.01)

with open(out, "w") as f:
    f.write(f"{peak} {samples} {len(seen)}\n")
