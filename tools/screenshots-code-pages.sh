#!/usr/bin/env bash
# Screenshots of one installation under the system code pages where the
# program's Windows-1251 texts would not read by themselves: 1252 (an English
# system, C.UTF-8) and 65001 (UTF-8 as the code page: Kazakh, so Russian mode,
# and Georgian, English mode). For each: the language question where there is
# one, the licence page, the settings page and the closing message, each cut
# to the windows shown. Prints the folder that holds them.
#   tools/screenshots-code-pages.sh [FOLDER]    (default: $VQ_BUILD_DIR/code-pages)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${VQ_BUILD_DIR:-$root/build}
out=${1:-$build/code-pages}
source "$root/tools/lib/start.sh"
source "$root/tools/lib/walk.sh"
vq_start "$build" "$build/wine/code-pages" VQSetup vqdrive

# name of the set, locale
sets=("cp1252-english C.UTF-8" "cp65001-russian kk_KZ.UTF-8" "cp65001-english ka_GE.UTF-8")
mkdir -p "$out"
for set in "${sets[@]}"; do
  read -r name locale <<<"$set"
  export LC_ALL=$locale LANG=$locale
  walk_begin "$build/code-pages-walk" >/dev/null
  walk_language >/dev/null
  walk_licence >/dev/null
  walk_settings >/dev/null
  walk_install >/dev/null
  walk_end
  # The installed program was started: end it before the next set's run.
  wineserver -k 2>/dev/null || true
  wineserver -w 2>/dev/null || true
  rm -f "$out/$name"-*.png
  for shot in "$build/code-pages-walk"/*.png; do
    case $shot in
      *-language-question.png | *-licence-page.png | *-settings-page.png | *-closing-message.png)
        step=$(basename "$shot" .png)
        cp "$shot" "$out/$name-${step#*-}.png"
        ;;
    esac
  done
done
rm -rf "$build/code-pages-walk"
echo "$out"
