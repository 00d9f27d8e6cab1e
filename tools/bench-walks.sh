#!/usr/bin/env bash
# Next to the first file without a trace: walks installers through the wizard
# in turn (the peer benchmark's diagnostic walk, which reads the progress
# window every 2 ms from another process, with no relay channel to slow the
# calls) and prints, per installer, the time from the Yes to the folder
# question to the first file's status line in every walk, and the median.
# Walking two builds in turn compares them under the same load.
#   tools/bench-walks.sh [WALKS] [INSTALLER...]   (default 8 walks, the installer built here)
# Build folder: $VQ_BENCH_TRACE_BUILD_DIR, default build-trace.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${VQ_BENCH_TRACE_BUILD_DIR:-$root/build-trace}
walks=${1:-8}
shift || true
source "$root/tools/lib/start.sh"

vq_machine
vq_configure "$build" >/dev/null
vq_build "$build" VQSetup vq_bench_peer >/dev/null
build=$(cd "$build" && pwd)
installers=("$@")
[ ${#installers[@]} -gt 0 ] || installers=("$build/VQSetup.exe")
out=$build/bench-walks
rm -rf "$out"
mkdir -p "$out"
vq_display
vq_prefix "$out/wine64" win64
export LC_ALL=ru_RU.UTF-8 LANG=ru_RU.UTF-8 VQ_TEST_LOCALE=ru VQ_TEST_PREFIX=win64

stepper=$build/tests/bench/peer/vq_bench_peer.exe
target='C:\Bench\Quonel'
for w in $(seq 1 "$walks"); do
  for i in "${!installers[@]}"; do
    wine "$stepper" clean "$out/clean.txt" "$target" >/dev/null 2>&1 || true
    sync
    wine "$stepper" ours-trace "$out/walks-$i.txt" "$(winpath "${installers[$i]}")" "$target" >/dev/null 2>&1 || true
  done
done
for i in "${!installers[@]}"; do
  python3 - "$out/walks-$i.txt" "${installers[$i]}" <<'PY'
import statistics
import sys

firsts = []
for line in open(sys.argv[1], encoding="utf-8", errors="replace"):
    name, _, value = line.strip().partition(" ")
    if name == "trace.begin":
        firsts.append(None)
    elif name == "trace.text" and firsts and firsts[-1] is None:
        firsts[-1] = float(value.split()[0])
seen = [f for f in firsts if f is not None]
median = f"{statistics.median(seen):.1f}" if seen else "-"
print(f"{sys.argv[2]}: Yes -> first file (ms) {' '.join(f'{f:.0f}' for f in seen)}; median {median}")
PY
done
