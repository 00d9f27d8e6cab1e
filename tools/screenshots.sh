#!/usr/bin/env bash
# Screenshots of the wizard under a virtual display in the Russian locale: the
# licence page, the settings page and the folder picker behind "...". Each is
# cut to the windows shown. Prints the folder that holds the pictures.
#   tools/screenshots.sh [FOLDER]     (default: $VQ_BUILD_DIR/screenshots)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${VQ_BUILD_DIR:-$root/build}
out=${1:-$build/screenshots}
source "$root/tools/lib/start.sh"
source "$root/tools/lib/walk.sh"
vq_start "$build" "$build/wine/screenshots" VQSetup vqdrive
export LC_ALL=ru_RU.UTF-8 LANG=ru_RU.UTF-8

walk_begin "$out" >/dev/null
walk_licence >/dev/null
walk_settings >/dev/null
walk_folder_picker >/dev/null
walk_cancel
walk_end
echo "$out"
