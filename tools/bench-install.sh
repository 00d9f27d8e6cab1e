#!/usr/bin/env bash
# Benchmark of the installation run: InstallFiles writes the sixteen files of a
# 408 MiB payload (one package of 240 MiB) into a fresh folder, against a plain
# copy of the same files on the same filesystem in the same run. Prints
# figures; asserts nothing.
#   tools/bench-install.sh [ROUNDS]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${VQ_BENCH_INSTALL_BUILD_DIR:-$root/build-bench-install}
rounds=${1:-3}
[ "$(id -u)" = 0 ] && "$root/tools/setup-machine.sh" >/dev/null

cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DVQ_VQF_SIZE=251658240 -DVQ_PAK_SIZE=14680064 >/dev/null
cmake --build "$build" -j "$(nproc)" --target vq_install_files_demo >/dev/null
demo=$build/tests/unit/engine/vq_install_files_demo.exe
payload=$build/payload
files="VQuonel.exe vqf.pak vqm0.pak vqm1.pak vqm2.pak vqm3.pak vqm4.pak vqm5.pak vqn.pak vqq.pak vqrq.pak vqs.pak vqt.pak vqy.pak uninstall.exe riched32.dll"

source "$root/tools/xvfb.sh"
start_virtual_display
prefix=$build/wine/win64
trap 'WINEPREFIX=$prefix wineserver -k 2>/dev/null || true; stop_virtual_display' EXIT
"$root/tools/make-prefix.sh" "$prefix" win64 >/dev/null
export WINEPREFIX=$prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="

winpath() { echo "Z:${1//\//\\}"; }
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

copies=() wcopies=() installs=() hwms=() anons=() privs=()
for round in $(seq 1 "$rounds"); do
  rm -rf "$work"
  mkdir -p "$work/copy" "$work/wcopy" "$work/install"
  sync

  start=$(now)
  for f in $files; do cp "$payload/$f" "$work/copy/$f"; done
  copies+=("$(calc "$(now) - $start")")
  sync

  out=$(wine "$demo" --copy "$(winpath "$payload")" "$(winpath "$work/wcopy")")
  wcopies+=("$(field copy_seconds "$out")")
  sync

  out=$(LC_ALL=C.UTF-8 wine "$demo" "$(winpath "$work/install")")
  [ "$(field result "$out")" = true ] || { echo "round $round: the run failed"; echo "$out"; exit 1; }
  for f in $files; do cmp -s "$payload/$f" "$work/install/$f" || { echo "round $round: $f differs"; exit 1; }; done
  installs+=("$(field install_seconds "$out")")
  hwms+=("$(field VmHWM "$out" | awk '{print $1}')")
  anons+=("$(field RssAnon "$out" | awk '{print $1}')")
  privs+=("$(field peak_private_bytes "$out")")
  printf 'round %d: cp %.3f s, CopyFileA %.3f s, InstallFiles %.3f s, VmHWM %d KiB, RssAnon %d KiB\n' "$round" \
    "${copies[-1]}" "${wcopies[-1]}" "${installs[-1]}" "${hwms[-1]}" "${anons[-1]}"
done
rm -rf "$work"

stats() {  # median min max of the arguments
  printf '%s\n' "$@" | sort -g | awk '{v[NR]=$1} END {m=(NR%2)?v[(NR+1)/2]:(v[NR/2]+v[NR/2+1])/2; printf "%.3f %.3f %.3f", m, v[1], v[NR]}'
}
read -r cmed cmin cmax <<<"$(stats "${copies[@]}")"
read -r wmed wmin wmax <<<"$(stats "${wcopies[@]}")"
read -r imed imin imax <<<"$(stats "${installs[@]}")"
read -r hmed _ hmax <<<"$(stats "${hwms[@]}")"
read -r amed _ amax <<<"$(stats "${anons[@]}")"
read -r pmed _ pmax <<<"$(stats "${privs[@]}")"
pauses=2.048
echo
echo "medians of $rounds rounds (min..max)"
printf '  plain copy (cp, native)           %.3f s (%.3f..%.3f)\n' "$cmed" "$cmin" "$cmax"
printf '  plain copy (CopyFileA, Wine)      %.3f s (%.3f..%.3f)\n' "$wmed" "$wmin" "$wmax"
printf '  InstallFiles                      %.3f s (%.3f..%.3f)\n' "$imed" "$imin" "$imax"
printf '    of which fixed pauses 16 x 128 ms  %.3f s\n' "$pauses"
printf '    writing (install - pauses)      %.3f s\n' "$(calc "$imed - $pauses")"
printf '  ratio install / (cp + pauses)     %.3f (goal <= 1.1)\n' "$(calc "$imed / ($cmed + $pauses)")"
printf '  ratio install / (CopyFileA + pauses) %.3f\n' "$(calc "$imed / ($wmed + $pauses)")"
printf '  ratio writing / cp                %.3f\n' "$(calc "($imed - $pauses) / $cmed")"
printf '  peak memory of the installing process: VmHWM %.1f MiB (max %.1f), RssAnon at the end %.1f MiB (max %.1f),\n' \
  "$(calc "$hmed / 1024")" "$(calc "$hmax / 1024")" "$(calc "$amed / 1024")" "$(calc "$amax / 1024")"
printf '    peak private bytes %.1f MiB; largest resource %.1f MiB\n' \
  "$(calc "$pmed / 1048576")" "$(calc "$largest / 1048576")"
