#!/usr/bin/env bash
# Builds the installer with the stand-in payload and runs it under Wine.
# With a display ($DISPLAY answers), the installer opens there for you to click
# through. Without one, it runs on a virtual display of its own where the test
# driver walks through a whole installation, and a screenshot of every window
# shown is left in build/demo/.
#   tools/demo.sh
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${VQ_BUILD_DIR:-$root/build}
shots=$build/demo
[ "$(id -u)" = 0 ] && "$root/tools/setup-machine.sh"

cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" -j "$(nproc)" --target VQSetup vqdrive

source "$root/tools/lib/xvfb.sh"
prefix=$build/wine/demo
source "$root/tools/lib/wine-env.sh"
export WINEPREFIX=$prefix
export LC_ALL=${LC_ALL:-ru_RU.UTF-8}
interactive=0
if [ -n "${DISPLAY:-}" ] && xdpyinfo >/dev/null 2>&1; then
  interactive=1
else
  start_virtual_display
fi
trap 'wineserver -k 2>/dev/null || true; stop_virtual_display' EXIT
"$root/tools/lib/make-prefix.sh" "$prefix" win64 >/dev/null

if [ "$interactive" = 1 ]; then
  echo "Starting the installer on $DISPLAY; close it to end."
  wine "$build/VQSetup.exe"
  wineserver -w
  exit 0
fi

rm -rf "$shots"
mkdir -p "$shots"
drive() { wine "$build/testdriver/vqdrive.exe" "$@"; }
n=0
shot() {
  n=$((n + 1))
  sleep 0.5
  import -window root "$shots/$(printf '%02d' "$n")-$1.png"
  echo "screenshot: $shots/$(printf '%02d' "$n")-$1.png"
}

wine "$build/VQSetup.exe" &
installer=$!
if [ "${LC_ALL}" != "ru_RU.UTF-8" ]; then
  drive wait-window '#32770' 15000 >/dev/null
  shot language-question
  drive answer-box 'Да' >/dev/null
fi
source "$root/tools/lib/walk.sh"
wait "$installer" || true
echo "The walk-through is done; screenshots are in $shots"
