#!/usr/bin/env bash
# Benchmark of the whole installer beside a peer: an NSIS 3 installer of the
# same payload (stored without compression, same uninstall entry and
# Start-menu shortcuts), and a plain copy of the payload files as the physical
# floor, all under Wine on this machine, in one run. Prints figures and the
# goals next to them; asserts nothing.
#   tools/bench-peer.sh [ROUNDS]        (at least 3, default 3)
#   tools/bench-peer.sh --sizes         overhead of VQSetup with further compiler
#                                       and linker flags added to the project's
#                                       own (small payload, builds in size/)
# Build folder: $VQ_BENCH_PEER_BUILD_DIR, default build-peer.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${VQ_BENCH_PEER_BUILD_DIR:-$root/build-peer}
source "$root/tools/lib/bench.sh"

if [ "${1:-}" = "--sizes" ]; then
  # name | optimisation | compiler flags | linker flags
  variants=(
    "as built|-O3 -DNDEBUG||"
    "as built, -flto|-O3 -DNDEBUG|-flto|-flto -Os"
    "as built, 4 KiB file alignment|-O3 -DNDEBUG||-Wl,--file-alignment=4096"
    "as built, -flto, 4 KiB file alignment|-O3 -DNDEBUG|-flto|-flto -Os -Wl,--file-alignment=4096"
  )
  mkdir -p "$build/size"
  i=0
  for v in "${variants[@]}"; do
    IFS='|' read -r name opt cxx ld <<<"$v"
    d=$build/size/v$i
    i=$((i + 1))
    { vq_configure "$d" -DVQ_BUILD_TESTS=OFF "-DCMAKE_CXX_FLAGS_RELEASE=$opt" \
        "-DCMAKE_CXX_FLAGS=$cxx" "-DCMAKE_EXE_LINKER_FLAGS=$ld" &&
      vq_build "$d" VQSetup; } >"$d.log" 2>&1 || { echo "$name: does not build ($d.log)"; continue; }
    mapfile -t files < <(payload_files "$d")
    over=$(python3 "$root/tests/bench/peer/overhead.py" "$d/VQSetup.exe" "$d/payload" "${files[@]}")
    printf '%-40s overhead %7.1f KiB   %s\n' "$name" "$(awk '$1=="overhead"{print $2/1024}' <<<"$over")" \
      "$(grep -E '^\.(text|eh_fram|rdata)' <<<"$over" | awk -F'\t' '{printf "%s %.1f KiB  ", $1, $2/1024}')"
  done
  exit 0
fi
rounds=${1:-3}
if ! [ "$rounds" -ge 3 ] 2>/dev/null; then
  echo "usage: $0 [ROUNDS]   (at least 3)" >&2
  exit 2
fi
vq_machine
command -v makensis >/dev/null || { echo "makensis is missing (Debian package nsis)" >&2; exit 1; }
build=$(mkdir -p "$build" && cd "$build" && pwd)
bench=$build/bench-peer
rm -rf "$bench"
mkdir -p "$bench"
results=$bench/results.txt
log=$bench/log.txt
: >"$results"
: >"$log"
note() { echo "$1 $2" >>"$results"; }

echo "building (log: $log) ..."
bench_configure "$build" "$BENCH_VQF_BYTES" "$BENCH_PAK_BYTES" -DVQ_BUILD_TESTS=ON >>"$log" 2>&1
mapfile -t files < <(payload_files "$build")
vq_build "$build" vq_bench_peer vq_bench_peer_nsis >>"$log" 2>&1 ||
  { tail -20 "$log"; echo "the benchmark programs or the NSIS peer do not build" >&2; exit 1; }
ours_ok=1
if ! vq_build "$build" VQSetup >>"$log" 2>&1; then
  ours_ok=0
  note ours.not_measured "VQSetup does not build (see $log)"
fi
if ! vq_build "$build" vq_bench_peer_check >>"$log" 2>&1; then
  note check.not_measured "the check program does not build (see $log)"
fi
if ! vq_build "$build" vq_start_floor >>"$log" 2>&1; then
  note floor.not_measured "the floor program does not build (see $log)"
fi
if ! vq_build "$build" vq_bench_write >>"$log" 2>&1; then
  note write.not_measured "the write program does not build (see $log)"
fi

payload=$build/payload
peerdir=$build/tests/bench/peer
stepper=$peerdir/vq_bench_peer.exe
checker=$build/tests/bench/peer/vq_bench_peer_check.exe
writer=$build/tests/bench/vq_bench_write.exe
floor=$peerdir/vq_start_floor.exe
sampler=$root/tests/bench/peer/peak_rss.py
ours=$build/VQSetup.exe
nsis=$peerdir/QuonelPeer.exe
target='C:\Bench\Quonel'
payload_bytes=0
for f in "${files[@]}"; do payload_bytes=$((payload_bytes + $(stat -c %s "$payload/$f"))); done
note payload.bytes "$payload_bytes"
note nsis.bytes "$(stat -c %s "$nsis")"
[ "$ours_ok" = 1 ] && note ours.bytes "$(stat -c %s "$ours")"

# A fresh 64-bit prefix in the Russian locale (no language question), its own
# display, and a wineserver that stays up between the steps.
vq_display
vq_prefix "$bench/wine64" win64 2>>"$log"
export LC_ALL=ru_RU.UTF-8 LANG=ru_RU.UTF-8
export VQ_TEST_LOCALE=ru VQ_TEST_PREFIX=win64

step() { wine "$stepper" "$1" "${step_results:-$results}" "${@:2}" >>"$log" 2>&1; }
# Runs the rest of the line while sampling the memory of PROGRAM's process.
# The sampler reads /proc every 10 ms, which holds up a process that maps a
# large file (a 1 GiB installation ran twice as long), so it runs only in
# runs of their own that are not timed.
sampled() {
  local name=$1 program=$2 rc=0
  shift 2
  python3 "$sampler" "$program" "$bench/peak.txt" &
  local spid=$!
  "$@" || rc=$?
  kill -TERM "$spid"
  wait "$spid" || true
  if [ "$rc" = 0 ]; then
    note "$name.peak_anon_kib" "$(cut -d' ' -f1 "$bench/peak.txt")"
    note "$name.peak_file_kib" "$(cut -d' ' -f4 "$bench/peak.txt")"
    note "$name.peak_shmem_kib" "$(cut -d' ' -f5 "$bench/peak.txt")"
  fi
  return "$rc"
}
# Fresh state: no target folder, no uninstall entry, no Start-menu folder,
# the disk written out, so every run starts alike.
fresh() { sync; step clean "$target" || true; sync; }

for r in $(seq 1 "$rounds"); do
  echo "round $r of $rounds ..."
  fresh
  step copy "$payload" "$target" || true
  # The floor of the start, just before our installer starts.
  [ -f "$floor" ] && { step floor "$floor" || true; }
  if [ "$ours_ok" = 1 ]; then
    fresh
    if step ours "$ours" "$target"; then
      step verify ours "$payload" "$target" || true
    elif grep -q '^ours.not_measured' "$results"; then
      ours_ok=0  # stopped before it installed: the next rounds would say the same
    fi
  fi
  fresh
  step nsis "$nsis" "$target" && step verify nsis "$payload" "$target" || true
  sync
  step launch nsis_crc_on "$peerdir/QuonelPeerInitCrc.exe" || true
  step launch nsis_crc_off "$peerdir/QuonelPeerInitNoCrc.exe" || true
  if [ "$ours_ok" = 1 ] && [ -f "$checker" ]; then
    wine "$checker" "$results" "$ours" >>"$log" 2>&1 || true
  fi
  # Each file written as the installation run writes it, beside CopyFileA of
  # the same file, in a process of its own as in the installer.
  if [ -f "$writer" ]; then
    sync
    wine "$writer" "Z:${payload//\//\\}" 'C:\WriteBench' 1 "$results" "$r" >>"$log" 2>&1 || true
  fi
  # A walk of ours, not counted: when each file's status line and bar change.
  if [ "$ours_ok" = 1 ]; then
    fresh
    step ours-trace "$ours" "$target" || true
  fi
done
# The memory, in one run of each installer that is not timed.
step_results=$bench/untimed.txt
if [ "$ours_ok" = 1 ]; then
  fresh
  sampled ours VQSetup.exe step ours "$ours" "$target" || true
fi
fresh
sampled nsis QuonelPeer.exe step nsis "$nsis" "$target" || true
unset step_results
fresh

# Where our installer's own bytes go: every part of the file that is not payload.
if [ "$ours_ok" = 1 ]; then
  python3 "$root/tests/bench/peer/overhead.py" "$ours" "$payload" "${files[@]}" >"$bench/overhead.txt" || true
fi
python3 "$root/tests/bench/peer/report.py" "$results" "$bench/overhead.txt"
