#!/usr/bin/env bash
# Benchmark of the cost as the payload grows: for each payload size an
# installer and the installation-run program are built with a stand-in payload
# of that size (one package of about half of it, twelve of a twenty-fourth
# each, all incompressible), and in one run per size
#   - the integrity check of the installer against a plain read of its file,
#     and whether a build of it that ends after its start-up checks starts,
#   - the installation run (InstallFiles, progress window and pauses) against
#     CopyFileA of the same sixteen files, both from the cache, the sixteen
#     pauses of 128 ms taken off as they take alone,
#   - the peak anonymous memory (RssAnon) of the installing process
# are measured under Wine, several rounds, medians. Prints a table and whether
# the ratios stay within 10 % of each other across the sizes and the memory
# within 1 MiB; asserts nothing. One build folder serves every size (the
# payload is made anew for each); it is removed at the end.
#   tools/bench-scale.sh [ROUNDS [SIZE_MIB...]]   default: 3 rounds; 100 400 1024 and the largest
#                                                 payload the build accepts
# Build folder: $VQ_BENCH_SCALE_BUILD_DIR (default build-scale).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
base=${VQ_BENCH_SCALE_BUILD_DIR:-$root/build-scale}
rounds=${1:-3}
shift || true
limit=$(sed -n 's/^set(VQ_MAX_PAYLOAD_MIB \([0-9]*\).*/\1/p' "$root/CMakeLists.txt")
sizes=("$@")
[ ${#sizes[@]} -gt 0 ] || sizes=(100 400 1024 "$limit")
source "$root/tools/lib/bench.sh"
vq_machine
mkdir -p "$base"
table=$base/table.txt
: >"$table"

vq_display
vq_prefix "$base/wine/win64" win64

calc() { awk "BEGIN { printf \"%.6f\", $1 }"; }
field() { sed -n "s/^$1[=:][[:space:]]*//p" <<<"$2" | head -1; }
median() { printf '%s\n' "$@" | sort -g | awk '{v[NR]=$1} END {print (NR%2)?v[(NR+1)/2]:(v[NR/2]+v[NR/2+1])/2}'; }

for mib in "${sizes[@]}"; do
  build=$base/build
  bytes=$((mib * 1048576))
  pak=$(( (bytes / 24) & ~4095 ))
  vqf=$(( bytes - 12 * pak - 524288 ))  # the three small files take about half a MiB
  echo "payload of $mib MiB: building (log: $base/$mib.log) ..."
  if ! { bench_configure "$build" "$vqf" "$pak" -DVQ_BUILD_TESTS=ON &&
         vq_build "$build" VQSetup VQSetupPrepareOnly vq_install_files_demo vq_bench_integrity; } \
       >"$base/$mib.log" 2>&1; then
    echo "$mib - - - - - - - - - does not build: $(grep -m1 -A2 -E 'larger than|Error|error' "$base/$mib.log" | tr -s ' \n' ' ' || echo see "$base/$mib.log")" >>"$table"
    continue
  fi
  payload=$build/payload
  files=$(payload_files "$build")
  demo=$build/tests/unit/engine/vq_install_files_demo.exe
  work=$build/bench-work
  total=0
  for f in $files; do total=$((total + $(stat -c %s "$payload/$f"))); done
  out=$(LC_ALL=ru_RU.UTF-8 wine "$build/tests/bench/vq_bench_integrity.exe" "$(winpath "$build/VQSetup.exe")" "$rounds" \
    "$(winpath "$build/tests/bench/VQSetupPrepareOnly.exe")" 2>&1 | tr -d '\r') || true
  read_ms=$(sed -n 's/^plain read *median *\([0-9.]*\).*/\1/p' <<<"$out")
  check_ms=$(sed -n 's/^integrity check *median *\([0-9.]*\).*/\1/p' <<<"$out")
  start_ms=$(sed -n 's/^launch to end of start-up checks *median *\([0-9.]*\).*/\1/p' <<<"$out")
  if [ -z "$check_ms" ] || [ -z "$start_ms" ]; then
    echo "$mib - - - - - - - - - does not start: $(head -c 200 <<<"$out" | tr '\n' ' ')" >>"$table"
    continue
  fi
  sleep_s=$(field sleep_seconds "$(wine "$demo" --sleep | tr -d '\r')")
  copies=() installs=()
  for round in $(seq 1 "$rounds"); do
    rm -rf "$work"
    mkdir -p "$work/wcopy" "$work/install"
    sync
    # Both start from the cache, as the installer does after its integrity
    # check has read its whole file.
    for f in $files; do cat "$payload/$f"; done >/dev/null
    out=$(wine "$demo" --copy "$(winpath "$payload")" "$(winpath "$work/wcopy")" | tr -d '\r')
    copies+=("$(field copy_seconds "$out")")
    rm -rf "$work/wcopy"
    sync
    cat "$demo" >/dev/null
    LC_ALL=C.UTF-8 wine "$demo" "$(winpath "$work/install")" >"$work/out.txt" || true
    out=$(tr -d '\r' <"$work/out.txt")
    if [ "$(field result "$out")" != true ]; then echo "  round $round: the run failed"; continue; fi
    for f in $files; do cmp -s "$payload/$f" "$work/install/$f" || { echo "  round $round: $f differs"; exit 1; }; done
    installs+=("$(field install_seconds "$out")")
    printf '  round %d: CopyFileA %.3f s, InstallFiles %.3f s (16 pauses alone %.3f s)\n' "$round" \
      "${copies[-1]}" "${installs[-1]}" "$sleep_s"
  done
  # The memory in a run of its own, not timed: the sampler reads /proc every 10 ms.
  rm -rf "$work/install"
  python3 "$root/tests/bench/peer/peak_rss.py" vq_install_files_demo.exe "$work/peak.txt" &
  sampler=$!
  LC_ALL=C.UTF-8 wine "$demo" "$(winpath "$work/install")" >/dev/null || true
  kill -TERM "$sampler"
  wait "$sampler" || true
  a=$(cut -d' ' -f1 "$work/peak.txt" 2>/dev/null || echo 0)
  echo "  peak RssAnon of the installing process: $a KiB"
  rm -rf "$work"
  c=$(median "${copies[@]}")
  i=$(median "${installs[@]}")
  echo "$mib $total $read_ms $check_ms $(calc "$check_ms / $read_ms") $(calc "$c * 1000") $(calc "($i - $sleep_s) * 1000") \
$(calc "($i - $sleep_s) / $c") $(calc "$a / 1024") $start_ms" >>"$table"
  rm -f "$base/$mib.log"
done
rm -rf "$base/build"

echo
echo "medians of $rounds rounds per size; install = InstallFiles minus its 16 pauses of 128 ms as they take alone"
echo "start = launch to the end of the start-up checks of a build that ends there (it starts at all)"
printf '%9s %10s %9s %9s %7s %11s %11s %8s %12s %9s\n' "payload" "MiB" "read ms" "check ms" "ratio" \
  "CopyFileA" "install ms" "ratio" "RssAnon" "start ms"
while read -r mib total r c cr cp in ir an st rest; do
  if [ "$total" = - ]; then printf '%9s %s\n' "$mib MiB" "$rest"; continue; fi
  printf '%9s %10.1f %9.1f %9.1f %7.2f %11.1f %11.1f %8.2f %8.1f MiB %9.1f\n' "$mib MiB" \
    "$(calc "$total / 1048576")" "$r" "$c" "$cr" "$cp" "$in" "$ir" "$an" "$st"
done <"$table"
awk '$2 != "-" { cr[++n] = $5; ir[n] = $8; an[n] = $9 }
  END {
    if (n < 2) { print "fewer than two sizes measured: no comparison"; exit }
    lo1 = hi1 = cr[1]; lo2 = hi2 = ir[1]; lo3 = hi3 = an[1]
    for (k = 2; k <= n; k++) {
      if (cr[k] < lo1) lo1 = cr[k]; if (cr[k] > hi1) hi1 = cr[k]
      if (ir[k] < lo2) lo2 = ir[k]; if (ir[k] > hi2) hi2 = ir[k]
      if (an[k] < lo3) lo3 = an[k]; if (an[k] > hi3) hi3 = an[k]
    }
    printf "goal: integrity check / plain read within 10 %% across sizes     %.2f..%.2f (%+.0f %%)  %s\n", lo1, hi1, 100 * (hi1 / lo1 - 1), (hi1 <= 1.1 * lo1) ? "met" : "MISSED"
    printf "goal: install (minus pauses) / CopyFileA within 10 %% across sizes %.2f..%.2f (%+.0f %%)  %s\n", lo2, hi2, 100 * (hi2 / lo2 - 1), (hi2 <= 1.1 * lo2) ? "met" : "MISSED"
    printf "goal: peak anonymous memory flat within 1 MiB                     %.1f..%.1f MiB  %s\n", lo3, hi3, (hi3 - lo3 <= 1) ? "met" : "MISSED"
  }' "$table"
