#!/usr/bin/env bash
# Runs the whole test suite: installs what the machine lacks (as root), builds
# the installer, its test builds and the tests, starts virtual X displays of
# its own, and runs every test under Wine through CTest.
#   tools/test.sh [extra ctest arguments]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${VQ_BUILD_DIR:-$root/build}
source "$root/tools/lib/start.sh"

vq_machine
vq_configure "$build" >/dev/null
vq_build "$build"

# Every prefix of the tests ends with the run. One display for each of the two
# test prefixes, so that their tests, which run side by side, never cover or
# take the focus from each other's windows (tools/lib/wine-on-display.sh picks
# it by the prefix); and one for the rest.
vq_end_wine_below "$build/wine"
mkdir -p "$build/wine"
for arch in win64 win32; do
  vq_display
  echo "$DISPLAY" > "$build/wine/$arch.display"
done
vq_display

# The prefixes, each with its server running, before CTest starts: a server
# that a test started would hold that test's output open until the last test.
"$root/tools/lib/make-prefix.sh" "$build/wine/win64" win64 &
p64=$!
"$root/tools/lib/make-prefix.sh" "$build/wine/win32" win32 &
p32=$!
wait "$p64" "$p32"

ctest --test-dir "$build" --output-on-failure -j "$(nproc)" "$@"
