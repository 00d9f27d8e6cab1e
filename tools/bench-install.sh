#!/usr/bin/env bash
# Benchmark of the installation run: InstallFiles writes the sixteen files of a
# 408 MiB payload (one package of 240 MiB) into a fresh folder, against a plain
# copy of the same files on the same filesystem in the same run (cp, and
# CopyFileA under Wine), with the fixed pauses of 16 x 128 ms shown apart, the
# sixteen extractions timed alone, and the peak memory of the installing
# process (VmHWM and RssAnon sampled from /proc) beside the largest resource.
# Prints figures; asserts nothing.
#   tools/bench-install.sh [ROUNDS]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${VQ_BENCH_INSTALL_BUILD_DIR:-$root/build-bench-install}
rounds=${1:-3}
source "$root/tools/lib/bench.sh"

vq_machine
bench_configure "$build" "$BENCH_VQF_BYTES" "$BENCH_PAK_BYTES" >/dev/null
vq_build "$build" vq_install_files_demo >/dev/null
demo=$build/tests/unit/engine/vq_install_files_demo.exe
payload=$build/payload
files=$(payload_files "$build")

vq_display
vq_prefix "$build/wine/win64" win64

now() { date +%s.%N; }
calc() { awk "BEGIN { printf \"%.6f\", $1 }"; }
field() { sed -n "s/^$1[=:][[:space:]]*//p" <<<"$2" | head -1; }
work=$build/bench-work
total=0
largest=0
for f in $files; do
  size=$(stat -c %s "$payload/$f")
  total=$((total + size))
  [ "$size" -gt "$largest" ] && largest=$size
done
printf 'payload: 16 files, %.1f MiB; largest %d bytes (%.1f MiB)\n' \
  "$(calc "$total / 1048576")" "$largest" "$(calc "$largest / 1048576")"
wine "$demo" --copy 'Z:\nonexistent' 'Z:\nonexistent' >/dev/null 2>&1 || true  # starts the wineserver

copies=() wcopies=() installs=() extracts=() sleeps=() hwms=() anons=() privs=()
for round in $(seq 1 "$rounds"); do
  rm -rf "$work"
  mkdir -p "$work/copy" "$work/wcopy" "$work/install"
  sync

  start=$(now)
  for f in $files; do cp "$payload/$f" "$work/copy/$f"; done
  copies+=("$(calc "$(now) - $start")")
  sync

  out=$(wine "$demo" --copy "$(winpath "$payload")" "$(winpath "$work/wcopy")" | tr -d '\r')
  wcopies+=("$(field copy_seconds "$out")")
  sync

  # The peak resident size of the installing process, sampled from outside.
  LC_ALL=C.UTF-8 wine "$demo" "$(winpath "$work/install")" >"$work/out.txt" &
  runner=$!
  hwm=0 anon=0
  while kill -0 "$runner" 2>/dev/null; do
    for p in $(pgrep -f 'vq_install_files_demo.exe' || true); do
      read -r h a < <(awk '/^VmHWM/ { h = $2 } /^RssAnon/ { a = $2 } END { print h + 0, a + 0 }' \
                      "/proc/$p/status" 2>/dev/null || echo "0 0")
      [ "$h" -gt "$hwm" ] && hwm=$h
      [ "$a" -gt "$anon" ] && anon=$a
    done
    sleep 0.02
  done
  wait "$runner" || true
  out=$(tr -d '\r' <"$work/out.txt")
  [ "$(field result "$out")" = true ] || { echo "round $round: the run failed"; echo "$out"; exit 1; }
  for f in $files; do cmp -s "$payload/$f" "$work/install/$f" || { echo "round $round: $f differs"; exit 1; }; done
  installs+=("$(field install_seconds "$out")")
  hwms+=("$hwm")
  anons+=("$anon")
  privs+=("$(field peak_private_bytes "$out")")
  sync
  rm -rf "$work/extract"
  out=$(wine "$demo" --extract "$(winpath "$work/extract")" | tr -d '\r')
  extracts+=("$(field extract_seconds "$out")")
  out=$(wine "$demo" --sleep | tr -d '\r')
  sleeps+=("$(field sleep_seconds "$out")")
  printf 'round %d: cp %.3f s, CopyFileA %.3f s, InstallFiles %.3f s, extraction alone %.3f s, 16 pauses %.3f s, VmHWM %d KiB, RssAnon %d KiB\n' \
    "$round" "${copies[-1]}" "${wcopies[-1]}" "${installs[-1]}" "${extracts[-1]}" "${sleeps[-1]}" "${hwms[-1]}" "${anons[-1]}"
done
rm -rf "$work"

stats() {  # median min max of the arguments
  printf '%s\n' "$@" | sort -g | awk '{v[NR]=$1} END {m=(NR%2)?v[(NR+1)/2]:(v[NR/2]+v[NR/2+1])/2; printf "%.3f %.3f %.3f", m, v[1], v[NR]}'
}
read -r cmed cmin cmax <<<"$(stats "${copies[@]}")"
read -r wmed wmin wmax <<<"$(stats "${wcopies[@]}")"
read -r imed imin imax <<<"$(stats "${installs[@]}")"
read -r emed emin emax <<<"$(stats "${extracts[@]}")"
read -r smed smin smax <<<"$(stats "${sleeps[@]}")"
read -r hmed _ hmax <<<"$(stats "${hwms[@]}")"
read -r amed _ amax <<<"$(stats "${anons[@]}")"
read -r pmed _ pmax <<<"$(stats "${privs[@]}")"
exe=$(stat -c %s "$demo")
pauses=2.048
echo
echo "medians of $rounds rounds (min..max)"
printf '  plain copy of the 16 files (cp)        %.3f s (%.3f..%.3f)\n' "$cmed" "$cmin" "$cmax"
printf '  plain copy (CopyFileA under Wine)      %.3f s (%.3f..%.3f)\n' "$wmed" "$wmin" "$wmax"
printf '  InstallFiles, whole run                %.3f s (%.3f..%.3f)\n' "$imed" "$imin" "$imax"
printf '    fixed pauses 16 x 128 ms             %.3f s (measured alone: %.3f s)\n' "$pauses" "$smed"
printf '    the rest (install - 2.048 s)         %.3f s\n' "$(calc "$imed - $pauses")"
printf '  ExtractResourceFile x 16 alone         %.3f s (%.3f..%.3f)\n' "$emed" "$emin" "$emax"
printf '  ratio install / (cp + 16 x 128 ms)     %.3f (goal <= 1.1)\n' "$(calc "$imed / ($cmed + $pauses)")"
printf '  ratio install / (CopyFileA + 16 x 128 ms) %.3f\n' "$(calc "$imed / ($wmed + $pauses)")"
printf '  ratio extraction alone / cp            %.3f\n' "$(calc "$emed / $cmed")"
printf '  peak memory of the installing process: VmHWM %.1f MiB (max %.1f), RssAnon %.1f MiB (max %.1f)\n' \
  "$(calc "$hmed / 1024")" "$(calc "$hmax / 1024")" "$(calc "$amed / 1024")" "$(calc "$amax / 1024")"
printf '    peak private bytes (GetProcessMemoryInfo) %.1f MiB; largest resource %.1f MiB; program file %.1f MiB\n' \
  "$(calc "$pmed / 1048576")" "$(calc "$largest / 1048576")" "$(calc "$exe / 1048576")"
