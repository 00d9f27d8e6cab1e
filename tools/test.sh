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

source "$root/tools/lib/xvfb.sh"
trap 'stop_wine "$build"; stop_virtual_display' EXIT
# One display for each prefix, so that the tests of the two prefixes, which
# run side by side, never cover or take the focus from each other's windows
# (tools/lib/wine-on-display.sh picks it by the prefix); and one for the rest.
mkdir -p "$build/wine"
for arch in win64 win32; do
  start_virtual_display
  echo "$DISPLAY" > "$build/wine/$arch.display"
done
start_virtual_display

# The prefixes, each with its server running, before CTest starts: a server
# that a test started would hold that test's output open until the last test.
"$root/tools/lib/make-prefix.sh" "$build/wine/win64" win64 &
p64=$!
"$root/tools/lib/make-prefix.sh" "$build/wine/win32" win32 &
p32=$!
wait "$p64" "$p32"

ctest --test-dir "$build" --output-on-failure -j "$jobs" "$@"
