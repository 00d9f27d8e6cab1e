#!/usr/bin/env python3
"""The installer's calls in a walk traced by tools/bench-trace.sh: Wine's relay
lines (+timestamp,+pid) of the installer's process (the one that made the
wizard's window) from the click of Next on the settings page (its last
GetWindowTextLengthA) to the closing message (MessageBoxExW), each with its
time after the click, its depth of nesting and how long it took. The last line
sums up the two fixed gaps.
    trace-steps.py RELAY-LOG"""
import re
import sys

line_re = re.compile(r"^(\d+\.\d+):([0-9a-f]+):([0-9a-f]+):(Call|Ret)\s+([\w.]+)\((.*?)\)(?: retval=(\w+))?\s+ret=(\w+)")
events = []
installer = None
for raw in open(sys.argv[1], encoding="utf-8", errors="replace"):
    m = line_re.match(raw)
    if not m:
        continue
    t, pid, tid, kind, func, args, retval, _ = m.groups()
    events.append((float(t) * 1000, pid, tid, kind, func, args, retval))
    if installer is None and kind == "Call" and func.endswith("CreateWindowExW") and 'L"TSetupForm"' in args:
        installer = pid
if installer is None:
    sys.exit("no wizard window in the trace")
mine = [e for e in events if e[1] == installer]
clicks = [i for i, e in enumerate(mine) if e[3] == "Call" and e[4].endswith("GetWindowTextLengthA")]
if not clicks:
    sys.exit("no click of Next in the trace")
start = clicks[-1]
t0 = mine[start][0]
depth = {}
stack = {}
rows = []
box = None
seen_bar = False
for i in range(start, len(mine)):
    t, _, tid, kind, func, args, retval = mine[i]
    d = depth.get(tid, 0)
    if kind == "Call":
        rows.append([t - t0, d, tid, func, args[:110], None, None])
        stack.setdefault(tid, []).append(len(rows) - 1)
        depth[tid] = d + 1
        if ",00000402," in args and func.endswith(("SendMessageA", "SendNotifyMessageA")):
            seen_bar = True
        if seen_bar and box is None and func.endswith("MessageBoxExW"):
            box = t - t0  # the closing message: the first box after a step of the bar
    else:
        depth[tid] = max(d - 1, 0)
        if stack.get(tid):
            row = rows[stack[tid].pop()]
            row[5] = t - t0 - row[0]
            row[6] = retval
    if box is not None and t - t0 > box + 1000:
        break
for at, d, tid, func, args, took, retval in rows:
    print(f"{at:9.1f} {'' if took is None else f'{took:7.1f}':>7} {tid} {'  ' * d}{func}({args}) = {retval}")
# The gaps: Next (or the Yes to the folder question, when one is asked before
# the first file) to the status line of the first file (the first status text
# naming the install folder), and the last step of the bar (PBM_SETPOS, sent or
# notified) to the closing message, less the one pause of 128 ms after the last
# file.
first = next((r[0] for r in rows if r[3].endswith(("SetWindowTextW", "SetWindowTextA")) and "Bench" in r[4]), None)
bars = [r[0] for r in rows if r[3].endswith(("SendMessageA", "SendNotifyMessageA")) and ",00000402," in r[4]]
boxes = [r for r in rows if r[3].endswith("MessageBoxExW") and r[5] is not None]
question = next((r for r in boxes if first is not None and r[0] < first), None)
if question is not None and first is not None:
    first -= question[0] + question[5]
closing = next((r[0] for r in boxes if bars and r[0] > bars[-1]), None)
fmt = lambda v: "-" if v is None else f"{v:.1f} ms"
gap = None if closing is None or not bars else closing - bars[-1] - 128
print(f"{'Yes' if question is not None else 'Next'} -> first file's status line {fmt(first)}; "
      f"last bar -> MessageBoxExW, less 128 ms: {fmt(gap)}; bar steps {len(bars)}")
