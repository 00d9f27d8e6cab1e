#!/usr/bin/env bash
# Benchmark of the start-up: the integrity check of an installer of more than
# 400 MiB against a plain sequential read of the same file, and the time from
# launch to the end of the start-up checks. Prints figures; asserts nothing.
#   tools/bench-startup.sh [ROUNDS]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${VQ_BENCH_BUILD_DIR:-$root/build-bench}
rounds=${1:-5}
source "$root/tools/lib/bench.sh"

vq_machine
bench_configure "$build" "$BENCH_VQF_BYTES" "$BENCH_PAK_BYTES" >/dev/null
vq_build "$build" VQSetup VQSetupPrepareOnly vq_bench_integrity >/dev/null
vq_display
vq_prefix "$build/wine/win64" win64

LC_ALL=ru_RU.UTF-8 wine "$build/tests/bench/vq_bench_integrity.exe" \
  "$(winpath "$build/VQSetup.exe")" "$rounds" "$(winpath "$build/tests/bench/VQSetupPrepareOnly.exe")"
