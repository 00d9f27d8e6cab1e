#!/usr/bin/env bash
# Screenshots of the wizard and the progress window at 96 and 144 dots per
# inch (Wine's LogPixels setting), in the Russian locale: the licence page,
# the settings page, the progress window. One walk a setting, each in the same
# prefix after the setting has changed. Prints the folder of the pictures.
#   tools/screenshots-dpi.sh [FOLDER] [DPI...]   (default: $VQ_BUILD_DIR/screenshots-dpi, 96 144)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${VQ_BUILD_DIR:-$root/build}
out=${1:-$build/screenshots-dpi}
shift || true
settings=("$@")
[ ${#settings[@]} -gt 0 ] || settings=(96 144)
source "$root/tools/lib/start.sh"
source "$root/tools/lib/walk.sh"
vq_start "$build" "$build/wine/screenshots-dpi" VQSetup vqdrive
export LC_ALL=ru_RU.UTF-8 LANG=ru_RU.UTF-8

mkdir -p "$out"
for dpi in "${settings[@]}"; do
  # Read by the programs started after it, once the prefix's server is new.
  wine reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d "$dpi" /f >/dev/null 2>&1
  wineserver -k 2>/dev/null || true
  "$root/tools/lib/make-prefix.sh" "$WINEPREFIX" win64 >/dev/null
  walk_begin "$out/$dpi" >/dev/null
  walk_licence >/dev/null
  walk_settings >/dev/null
  walk_install >/dev/null
  walk_end
done
wine reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d 96 /f >/dev/null 2>&1
echo "$out"
