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
ours_parts = [(k, stats(series("ours." + k))) for k in ("startup", "wizard", "install", "ending")]
if all(s for _, s in ours_parts):
    print("ours, whole run in parts (ms): " + ", ".join(f"{k} {s[0]:.0f}" for k, s in ours_parts) +
          " (startup = launch to wizard shown; wizard = the driver's clicks; ending = closing message to exit)")
side = [(k, stats(series(f"{w}.peak_{k}_kib"))) for w in ("ours", "nsis") for k in ("file", "shmem")]
if all(s for _, s in side):
    print("beside it, peak file-backed / shared resident memory (MiB): ours %.1f / %.1f, NSIS %.1f / %.1f"
          % tuple(s[0] / 1024 for _, s in side))
trace = [v for v in values.get("trace.text", []) if isinstance(v, str)]
bars = [v for v in values.get("trace.bar", []) if isinstance(v, str)]
if trace and bars:
    starts = [(float(t.split(" ", 1)[0]), t.split(" ", 1)[1].rsplit("\\", 1)[-1]) for t in trace]
    ends = [float(b.split(" ", 1)[0]) for b in bars]
    print("ours, one diagnostic walk (ms after Next): first file shown at %.0f; per file, shown -> bar advanced: %s;"
          " last bar -> closing message: %.0f" % (starts[0][0], ", ".join(
              f"{n} {e - s:.0f}" for (s, n), e in zip(starts, ends)), (series("trace.install") or [float("nan")])[-1] - ends[-1]))
for key in ("ours", "trace", "nsis", "copy", "check", "clean", "nsis_crc_on", "nsis_crc_off"):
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


s_inst, s_copy = stats(series("ours.install")), stats(series("copy.whole"))
if s_inst and s_copy:
    lim = 1.1 * (s_copy[0] + 16 * 128)
    goal("install phase <= 1.1 x (plain copy + 16 x 128 ms)", f"{s_inst[0]:.0f} ms", f"{lim:.0f} ms",
         s_inst[0] <= lim)
else:
    goal("install phase <= 1.1 x (plain copy + 16 x 128 ms)", None, "-", False)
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
s_wo, s_wn = stats(series("ours.whole")), stats(series("nsis.whole"))
if s_wo and s_wn:
    goal("whole run shorter than NSIS's (with the 2 s of pauses)", f"{s_wo[0]:.0f} ms", f"< {s_wn[0]:.0f} ms",
         s_wo[0] < s_wn[0])
else:
    goal("whole run shorter than NSIS's (with the 2 s of pauses)", None, "-", False)
s_mo, s_mn = stats(series("ours.peak_anon_kib")), stats(series("nsis.peak_anon_kib"))
if s_mo and s_mn:
    goal("peak anonymous memory <= 2 x NSIS's", f"{s_mo[0] / 1024:.1f} MiB", f"{2 * s_mn[0] / 1024:.1f} MiB",
         s_mo[0] <= 2 * s_mn[0])
else:
    goal("peak anonymous memory <= 2 x NSIS's", None, "-", False)
if over_ours is not None:
    goal("overhead <= 256 KiB", f"{over_ours / 1024:.1f} KiB", "256.0 KiB", over_ours <= 256 * 1024)
else:
    goal("overhead <= 256 KiB", None, "-", False)
