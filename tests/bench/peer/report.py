#!/usr/bin/env python3
"""The table of tools/bench-peer.sh: medians with minimum and maximum of the
figures its steps wrote, the ratios side by side, the overheads, and the goals
next to the figures.
    report.py RESULTS [OVERHEAD]"""
import statistics
import sys

results = sys.argv[1]
overhead_file = sys.argv[2] if len(sys.argv) > 2 else None
values = {}
notes = {}
for line in open(results, encoding="utf-8", errors="replace"):
    name, _, value = line.rstrip("\n").partition(" ")
    if name.endswith(".not_measured"):
        notes.setdefault(name[: -len(".not_measured")], []).append(value)
        continue
    try:
        values.setdefault(name, []).append(float(value))
    except ValueError:
        values.setdefault(name, []).append(value)


def series(name):
    return [v for v in values.get(name, []) if isinstance(v, float)]


def stats(v):
    return (statistics.median(v), min(v), max(v)) if v else None


def why(key):
    reasons = notes.get(key)
    return "not measured: " + reasons[0] if reasons else "not measured"


# NSIS's CRC check: launch to exit with the check on minus the same with it
# off, round by round; its install phase: each whole silent run minus the
# median check.
crc_on, crc_off = series("nsis_crc_on.whole"), series("nsis_crc_off.whole")
nsis_check = [a - b for a, b in zip(crc_on, crc_off)]
nsis_check_median = statistics.median(nsis_check) if nsis_check else None
nsis_install = [w - nsis_check_median for w in series("nsis.whole")] if nsis_check else []

rows = [
    # label, ours, NSIS, floor, floor label, unit divisor, unit
    ("integrity check", series("check.ours"), nsis_check, series("check.read"), "plain read of the file", 1, "ms"),
    ("install phase", series("ours.install"), nsis_install, series("copy.whole"), "plain copy of the 16 files", 1,
     "ms"),
    ("whole run (launch to exit)", series("ours.whole"), series("nsis.whole"), [], "", 1, "ms"),
    ("peak anonymous memory", series("ours.peak_anon_kib"), series("nsis.peak_anon_kib"), [], "", 1024, "MiB"),
]


def cell(s, div):
    if not s:
        return "-"
    m, lo, hi = (x / div for x in s)
    return f"{m:8.1f} [{lo:.1f}-{hi:.1f}]"


def ratio(a, b):
    return f"{a[0] / b[0]:.2f}" if a and b and b[0] else "-"


payload = values.get("payload.bytes", [0])[0]
print()
print(f"Payload: 16 files, {payload / 1048576:.1f} MiB, incompressible. Rounds: {len(series('nsis.whole'))}"
      f" (NSIS), {len(series('ours.whole'))} (ours). Medians [min-max].")
print("Memory: the largest RssAnon of the installer's Wine process (/proc/PID/status), sampled about every 10 ms.")
print()
header = f"{'':28} {'ours':>26} {'NSIS':>26} {'floor':>26}  {'ours/floor':>10} {'NSIS/floor':>10} {'ours/NSIS':>9}"
print(header)
print("-" * len(header))
for label, o, n, f, flabel, div, unit in rows:
    so, sn, sf = stats(o), stats(n), stats(f)
    print(f"{label + ' (' + unit + ')':28} {cell(so, div):>26} {cell(sn, div):>26} {cell(sf, div):>26}  "
          f"{ratio(so, sf):>10} {ratio(sn, sf):>10} {ratio(so, sn):>9}")
print("floor: integrity check = plain read of the installer file (1 MiB reads, same cache); "
      "install phase = plain copy (CopyFileA) into a fresh folder on the same filesystem.")
print("ours: integrity check in process (the installer's own routine on its file); install phase from the click")
print("      of Next on the settings page to the closing message. NSIS: CRC check = launch to exit of a build that")
print("      quits in .onInit with CRCCheck on minus the same with it off; install phase = silent run minus that.")
s_floor_row = stats(series("floor.first_window"))
if s_floor_row:
    print("floor of the start: launch to the first window of an empty program of the same build and manifest: "
          f"{cell(s_floor_row, 1).strip()} ms")
ours_parts = [(k, stats(series("ours." + k))) for k in ("startup", "wizard", "install", "ending")]
if all(s for _, s in ours_parts):
    print("ours, whole run in parts (ms): " + ", ".join(f"{k} {s[0]:.0f}" for k, s in ours_parts) +
          " (startup = launch to wizard shown; wizard = the driver's clicks; ending = closing message to exit)")
side = [(k, stats(series(f"{w}.peak_{k}_kib"))) for w in ("ours", "nsis") for k in ("file", "shmem")]
if all(s for _, s in side):
    print("beside it, peak file-backed / shared resident memory (MiB): ours %.1f / %.1f, NSIS %.1f / %.1f"
          % tuple(s[0] / 1024 for _, s in side))
# The diagnostic walks, in the order their lines were written: one per round.
walks = []
for line in open(results, encoding="utf-8", errors="replace"):
    name, _, value = line.rstrip("\n").partition(" ")
    if name == "trace.begin":
        walks.append({"text": [], "bar": [], "install": None})
    elif walks and name in ("trace.text", "trace.bar"):
        at, _, what = value.partition(" ")
        walks[-1][name[6:]].append((float(at), what.rsplit("\\", 1)[-1]))
    elif walks and name == "trace.install":
        walks[-1]["install"] = float(value)
walks = [w for w in walks if w["text"] and w["bar"] and w["install"] is not None]
first_file = [w["text"][0][0] for w in walks]
# The last bar to the closing message holds one pause of 128 ms after the last file.
last_bar = [w["install"] - w["bar"][-1][0] - 128 for w in walks]
if walks:
    w = walks[len(walks) // 2]
    print("ours, diagnostic walks (%d; ms after Next): first file shown at %s; last bar -> closing message minus "
          "the last pause: %s" % (len(walks), " ".join(f"{v:.0f}" for v in first_file),
                                   " ".join(f"{v:.0f}" for v in last_bar)))
    # Bar position k closes the k-th file; a status line read half-set is passed over.
    shown = {}
    for t, n in w["text"]:
        shown.setdefault(n, t)
    names = [n for n in dict.fromkeys(n for _, n in w["text"]) if "." in n and len(n.rsplit(".", 1)[1]) == 3]
    bars = {int(p): t for t, p in w["bar"]}
    print("  one walk, per file, status line shown -> bar advanced: " + ", ".join(
        f"{n} {bars[k + 1] - shown[n]:.0f}" for k, n in enumerate(names) if k + 1 in bars))
# Each file written as the run writes it, against CopyFileA of the same file.
write_rows = []
for name in sorted({k[len("write.ours."):] for k in values if k.startswith("write.ours.")}):
    o, c = stats(series("write.ours." + name)), stats(series("write.copy." + name))
    if o and c:
        write_rows.append((name, o[0], c[0]))
if write_rows:
    print("each file written (ms, medians of one process per round): " + ", ".join(
        f"{n} {o:.1f}/{c:.1f}" for n, o, c in write_rows) + " (ours/CopyFileA)")
for key in ("ours", "trace", "nsis", "copy", "check", "write", "clean", "floor", "nsis_crc_on", "nsis_crc_off"):
    if key in notes:
        print(f"{key}: {why(key)}")

print()
ours_bytes = values.get("ours.bytes", [None])[0]
nsis_bytes = values.get("nsis.bytes", [None])[0]
over_ours = ours_bytes - payload if ours_bytes else None
over_nsis = nsis_bytes - payload if nsis_bytes else None
print("Overhead (installer file size minus payload):")
print(f"  ours {over_ours / 1024:.1f} KiB ({int(over_ours)} bytes)" if over_ours is not None else "  ours -")
print(f"  NSIS {over_nsis / 1024:.1f} KiB ({int(over_nsis)} bytes)" if over_nsis is not None else "  NSIS -")
if overhead_file:
    try:
        parts = [l.rstrip("\n").split("\t") for l in open(overhead_file)][3:]
        print("  ours, where it goes: " + "; ".join(f"{n.strip()} {int(s) / 1024:.1f} KiB" for n, s in parts))
    except (OSError, ValueError):
        pass

print()
print("Goals:")


def goal(text, measured, limit, met):
    state = "not measured" if measured is None else ("met" if met else "MISSED")
    print(f"  {text:58} {measured if measured is not None else '-':>22}  limit {limit:>22}  {state}")


pauses = 16 * 128
s_inst, s_copy = stats(series("ours.install")), stats(series("copy.whole"))
if s_inst and s_copy:
    goal("install phase minus the 16 pauses <= 1.5 x plain copy", f"{s_inst[0] - pauses:.0f} ms",
         f"{1.5 * s_copy[0]:.0f} ms", s_inst[0] - pauses <= 1.5 * s_copy[0])
else:
    goal("install phase minus the 16 pauses <= 1.5 x plain copy", None, "-", False)
packages = [(n, o, c) for n, o, c in write_rows if n.endswith(".pak")]
if packages:
    n, o, c = max(packages, key=lambda r: r[1] / r[2])
    goal("each package written at >= 0.9 x CopyFileA's speed", f"slowest {n} {c / o:.2f} x",
         "0.90 x", c / o >= 0.9)
else:
    goal("each package written at >= 0.9 x CopyFileA's speed", None, "-", False)
if first_file:
    m = statistics.median(first_file)
    goal("Next to the first file <= 30 ms", f"{m:.0f} ms", "30 ms", m <= 30)
    m = statistics.median(last_bar)
    goal("last bar to closing message (minus its pause) <= 60 ms", f"{m:.0f} ms", "60 ms", m <= 60)
else:
    goal("Next to the first file <= 30 ms", None, "-", False)
    goal("last bar to closing message (minus its pause) <= 60 ms", None, "-", False)
s_chk, s_read = stats(series("check.ours")), stats(series("check.read"))
if s_chk and s_read:
    goal("integrity check <= 1.25 x plain read", f"{s_chk[0]:.0f} ms", f"{1.25 * s_read[0]:.0f} ms",
         s_chk[0] <= 1.25 * s_read[0])
else:
    goal("integrity check <= 1.25 x plain read", None, "-", False)
if s_chk and nsis_check_median is not None:
    goal("integrity check well ahead of NSIS's (taken: <= 0.5 x)", f"{s_chk[0]:.0f} ms",
         f"{0.5 * nsis_check_median:.0f} ms", s_chk[0] <= 0.5 * nsis_check_median)
else:
    goal("integrity check well ahead of NSIS's (taken: <= 0.5 x)", None, "-", False)
own = [w - pauses - k for w, k in zip(series("ours.whole"), series("ours.wizard"))]
s_own, s_wn = stats(own), stats(series("nsis.whole"))
if s_own and s_wn:
    goal("own work (whole run - pauses - clicks) <= 0.5 x NSIS's run", f"{s_own[0]:.0f} ms",
         f"{0.5 * s_wn[0]:.0f} ms", s_own[0] <= 0.5 * s_wn[0])
else:
    goal("own work (whole run - pauses - clicks) <= 0.5 x NSIS's run", None, "-", False)
s_mo, s_mn = stats(series("ours.peak_anon_kib")), stats(series("nsis.peak_anon_kib"))
if s_mo and s_mn:
    goal("peak anonymous memory <= 2 x NSIS's", f"{s_mo[0] / 1024:.1f} MiB", f"{2 * s_mn[0] / 1024:.1f} MiB",
         s_mo[0] <= 2 * s_mn[0])
else:
    goal("peak anonymous memory <= 2 x NSIS's", None, "-", False)
# The start: launch to the wizard against launch to the first window of the
# empty program of the same build (the floor), both in every round, plus the
# integrity check, which the floor does not do.
s_start, s_floor = stats(series("ours.startup")), stats(series("floor.first_window"))
if s_start and s_floor and s_chk:
    goal("launch to wizard <= 1.25 x floor + integrity check", f"{s_start[0]:.0f} ms",
         f"{1.25 * s_floor[0] + s_chk[0]:.0f} ms", s_start[0] <= 1.25 * s_floor[0] + s_chk[0])
else:
    goal("launch to wizard <= 1.25 x floor + integrity check", None, "-", False)
if over_ours is not None:
    goal("overhead <= 256 KiB", f"{over_ours / 1024:.1f} KiB", "256.0 KiB", over_ours <= 256 * 1024)
else:
    goal("overhead <= 256 KiB", None, "-", False)
