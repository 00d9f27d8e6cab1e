#!/usr/bin/env bash
# Benchmark of the start-up: the integrity check of an installer of more than
# 400 MiB against a plain sequential read of the same file, and the time from
# launch to the end of the start-up checks. Prints figures; asserts nothing.
#   tools/bench-startup.sh [ROUNDS]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${VQ_BENCH_BUILD_DIR:-$root/build-bench}
rounds=${1:-5}
[ "$(id -u)" = 0 ] && "$root/tools/setup-machine.sh" >/dev/null
source "$root/tools/lib/bench.sh"

bench_configure "$build" "$BENCH_VQF_BYTES" "$BENCH_PAK_BYTES" >/dev/null
cmake --build "$build" -j "$(nproc)" --target VQSetup VQSetupPrepareOnly vq_bench_integrity >/dev/null

source "$root/tools/lib/xvfb.sh"
start_virtual_display
prefix=$build/wine/win64
trap 'WINEPREFIX=$prefix wineserver -k 2>/dev/null || true; stop_virtual_display' EXIT
"$root/tools/lib/make-prefix.sh" "$prefix" win64 >/dev/null

WINEPREFIX=$prefix LC_ALL=ru_RU.UTF-8 wine "$build/tests/bench/vq_bench_integrity.exe" \
  "$(winpath "$build/VQSetup.exe")" "$rounds" "$(winpath "$build/tests/bench/VQSetupPrepareOnly.exe")"
