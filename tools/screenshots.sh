#!/usr/bin/env bash
# Screenshots of the wizard under a virtual display in the Russian locale: the
# licence page, the settings page and the folder picker behind "...". Each is
# cut to the window shown. Prints the folder that holds the pictures.
#   tools/screenshots.sh [FOLDER]     (default: $VQ_BUILD_DIR/screenshots)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${VQ_BUILD_DIR:-$root/build}
out=${1:-$build/screenshots}
source "$root/tools/lib/start.sh"
start_screenshot_session VQSetup vqdrive
export LC_ALL=ru_RU.UTF-8 LANG=ru_RU.UTF-8

rm -rf "$out"
mkdir -p "$out"
drive() { wine "$build/testdriver/vqdrive.exe" "$@" >/dev/null; }
shot() {
  sleep 1
  # The screen is black around the one window shown; trimming keeps the window.
  import -window root -trim +repage "$out/$1.png"
}

wine "$build/VQSetup.exe" &
installer=$!
drive wait-window TSetupForm 20000
shot 1-licence-page
drive click TSetupForm 'подтверждаю, что соглашение прочитано полностью, все его положения приняты.'
drive click TSetupForm 'Далее'
shot 2-settings-page
drive click TSetupForm '...'
drive wait-window '#32770' 20000
shot 3-folder-picker
drive close '#32770'
drive wait-window TSetupForm 20000
drive click TSetupForm 'Отмена'
wait "$installer" || true
echo "$out"
