#!/usr/bin/env bash
# Runs the whole test suite: installs what the machine lacks (as root), builds
# the installer, its test builds and the tests, starts a virtual X display of
# its own, and runs every test under Wine through CTest.
#   tools/test.sh [extra ctest arguments]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${VQ_BUILD_DIR:-$root/build}
jobs=$(nproc)

if [ "$(id -u)" = 0 ]; then
  "$root/tools/setup-machine.sh"
fi

cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" -j "$jobs"

source "$root/tools/xvfb.sh"
start_virtual_display
trap 'stop_wine "$build"; stop_virtual_display' EXIT

# The prefixes, each with its server running, before CTest starts: a server
# that a test started would hold that test's output open until the last test.
"$root/tools/make-prefix.sh" "$build/wine/win64" win64 &
p64=$!
"$root/tools/make-prefix.sh" "$build/wine/win32" win32 &
p32=$!
wait "$p64" "$p32"

ctest --test-dir "$build" --output-on-failure -j "$jobs" "$@"
