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
source "$root/tools/lib/start.sh"
source "$root/tools/lib/walk.sh"

vq_machine
vq_configure "$build" >/dev/null
vq_build "$build" VQSetup vqdrive
export LC_ALL=${LC_ALL:-ru_RU.UTF-8}
interactive=0
if [ -n "${DISPLAY:-}" ] && xdpyinfo >/dev/null 2>&1; then
  interactive=1
else
  vq_display
fi
vq_prefix "$build/wine/demo" win64

if [ "$interactive" = 1 ]; then
  echo "Starting the installer on $DISPLAY; close it to end."
  wine "$build/VQSetup.exe"
  wineserver -w
  exit 0
fi

walk_begin "$build/demo"
walk_language
walk_licence
walk_settings
walk_folder_picker
walk_install
walk_end
echo "The walk-through is done; screenshots are in $build/demo"
