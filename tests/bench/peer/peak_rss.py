#!/usr/bin/env python3
"""Samples, from the Linux side, the anonymous resident memory (RssAnon of
/proc/PID/status) of the Wine process that runs one Windows program, about
every 10 ms, until it is told to stop (SIGTERM or SIGINT); then writes to OUT
the peak in KiB, the number of samples, the number of processes followed, and
the peaks of RssFile and RssShmem (file-backed and shared memory) beside it:
    peak_rss.py PROGRAM.exe OUT
A Wine process shows the Windows program's path as its first or second
argument (behind the Wine loader); the sampler follows every such process
that appears while it runs and keeps the largest value seen. Only Wine's
processes count (their executable is a Wine loader), and with WINEPREFIX set
only those of that prefix: a build beside it (the stamping tool takes an
installer's path as its argument) or another prefix's run of a program of the
same name is not the benchmark's."""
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


prefix = os.environ.get("WINEPREFIX")


def in_our_wine(pid):
    try:
        if not os.path.basename(os.readlink(f"/proc/{pid}/exe")).startswith("wine"):
            return False
        if prefix is None:
            return True
        with open(f"/proc/{pid}/environ", "rb") as f:
            environment = f.read().split(b"\0")
    except OSError:
        return False
    wanted = os.path.realpath(prefix).rstrip("/")
    for entry in environment:
        if entry.startswith(b"WINEPREFIX="):
            return os.path.realpath(entry[11:].decode("utf-8", "replace")).rstrip("/") == wanted
    return False


def runs_program(pid):
    try:
        with open(f"/proc/{pid}/cmdline", "rb") as f:
            args = f.read().split(b"\0")[:2]
    except OSError:
        return False
    if not in_our_wine(pid):
        return False
    for a in args:
        base = a.decode("utf-8", "replace").replace("\\", "/").rsplit("/", 1)[-1].lower()
        if base == name:
            return True
    return False


def rss(pid):
    """RssAnon, RssFile and RssShmem in KiB, or None once the process is gone."""
    found = {}
    try:
        with open(f"/proc/{pid}/status") as f:
            for line in f:
                if line.startswith(("RssAnon:", "RssFile:", "RssShmem:")):
                    found[line.split(":")[0]] = int(line.split()[1])
    except OSError:
        return None
    if "RssAnon" not in found:
        return None
    return found["RssAnon"], found.get("RssFile", 0), found.get("RssShmem", 0)


peak = 0
peak_file = 0
peak_shmem = 0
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
        value = rss(pid)
        if value is None:
            tracked.discard(pid)
            continue
        samples += 1
        peak = max(peak, value[0])
        peak_file = max(peak_file, value[1])
        peak_shmem = max(peak_shmem, value[2])
    time.sleep(0.01)

with open(out, "w") as f:
    f.write(f"{peak} {samples} {len(seen)} {peak_file} {peak_shmem}\n")
