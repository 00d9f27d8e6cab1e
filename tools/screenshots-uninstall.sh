#!/usr/bin/env bash
# Screenshots of the uninstaller's boxes under a virtual display, in the
# Russian and the English locale: the question, the closing message (with a
# file of the user's that keeps the folder), a program that does not close,
# a second run that finds nothing, a package held open by another program
# (nothing removed), a folder on a drive that is gone, and uninstall.exe held
# open by a reader (it goes at the next start of Windows at the latest). The installation it removes is laid out
# by hand (the payload's files and the product's entry), which is all that the
# uninstaller reads; every program starts in the installation's own folder.
# Each picture is the box's own window. Prints the folder that holds the
# pictures.
#   tools/screenshots-uninstall.sh [FOLDER]     (default: $VQ_BUILD_DIR/screenshots-uninstall)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${VQ_BUILD_DIR:-$root/build}
out=${1:-$build/screenshots-uninstall}
source "$root/tools/lib/start.sh"
source "$root/tools/lib/product.sh"
vq_start "$build" "$build/wine/screenshots" vq_payload vqdrive

rm -rf "$out"
mkdir -p "$out"
payload=$build/payload
games=$WINEPREFIX/drive_c/Games
key="HKLM\\$(product_fact kUninstallKey)"
drive() { wine "$build/testdriver/vqdrive.exe" "$@" >/dev/null; }
# shot NAME: the uninstaller's one box, once it is drawn, by its own X window
# (Wine names a window's class after its program).
shot() {
  local boxes
  sleep 1
  boxes=$(xdotool search --onlyvisible --classname '^uninstall\.exe$')
  [ "$(grep -c . <<<"$boxes")" = 1 ] || { echo "expected one box of the uninstaller for $1, found: $boxes" >&2; exit 1; }
  import -window "$boxes" "$out/$1.png"
}
# start_in FOLDER PROGRAM: starts the program of the folder below C:\Games in that folder.
start_in() { (cd "$games/$1" && exec wine "$2"); }
# The stand-in program's processes in this prefix.
program_pid() {
  local p
  for p in $(pgrep -x VQuonel.exe); do
    if tr '\0' '\n' < "/proc/$p/environ" 2>/dev/null | grep -qx "WINEPREFIX=$WINEPREFIX"; then echo "$p"; fi
  done
}
# An installation as the installer leaves it, as far as the uninstaller reads it.
lay_out() {
  local dir=$games/Quonel
  rm -rf "$games"
  mkdir -p "$dir"
  while read -r f _; do cp "$payload/$f" "$dir/"; done <"$build/payload-table.txt"
  wine reg add "$key" /v InstallLocation /d 'C:\Games\Quonel' /f /reg:64 >/dev/null 2>&1
  wine reg add "$key" /v DisplayName /d Quonel /f /reg:64 >/dev/null 2>&1
}

# remove_and_shoot NAME: the uninstaller started in the installation's
# folder, its question answered Yes, its closing box taken as NAME.
remove_and_shoot() {
  local run
  start_in Quonel uninstall.exe &
  run=$!
  drive wait-window '#32770' 20000
  drive answer-box "$yes"
  sleep 1
  drive wait-window '#32770' 20000
  shot "$1"
  drive answer-box "$ok"
  wait "$run" || true
}

for loc in ru en; do
  if [ "$loc" = ru ]; then
    export LC_ALL=ru_RU.UTF-8 LANG=ru_RU.UTF-8 yes=Да ok=ОК
  else
    export LC_ALL=C.UTF-8 LANG=C.UTF-8 yes=Yes ok=OK
  fi
  lay_out
  echo mine > "$games/Quonel/my notes.txt"
  start_in Quonel uninstall.exe &
  run=$!
  drive wait-window '#32770' 20000
  shot "$loc-1-question"
  drive answer-box "$yes"
  sleep 1
  drive wait-window '#32770' 20000
  shot "$loc-2-removed-folder-kept"
  drive answer-box "$ok"
  wait "$run" || true

  # A program that does not close: the stand-in program, stopped before it
  # can read its WM_QUIT (found among this prefix's processes only), goes on
  # holding its mapping and window until it is let go again.
  lay_out
  start_in Quonel VQuonel.exe &
  program=$!
  drive wait-window TVQMainForm 20000
  stopped=$(program_pid)
  kill -STOP $stopped
  remove_and_shoot "$loc-3-program-still-running"
  kill -CONT $stopped
  wait "$program" || true

  # A second run after the removal: nothing to remove.
  wine reg delete "$key" /f /reg:64 >/dev/null 2>&1 || true
  rm -rf "$games"
  mkdir -p "$games/Again"
  cp "$payload/uninstall.exe" "$games/Again/"
  start_in Again uninstall.exe &
  run=$!
  drive wait-window '#32770' 20000
  shot "$loc-4-nothing-to-remove"
  drive answer-box "$ok"
  wait "$run" || true

  # A package held open by another program: nothing is removed.
  lay_out
  wine "$build/testdriver/vqdrive.exe" hold 'C:\Games\Quonel\vqm3.pak' 15000 &
  holder=$!
  sleep 1
  remove_and_shoot "$loc-5-file-in-use"
  wait "$holder" || true

  # uninstall.exe held open for reading: it and the folder go at the next
  # start of Windows at the latest.
  lay_out
  wine "$build/testdriver/vqdrive.exe" hold 'C:\Games\Quonel\uninstall.exe' 15000 &
  holder=$!
  sleep 1
  remove_and_shoot "$loc-7-uninstaller-in-use"
  wait "$holder" || true
  rm -rf "$games"

  # The entry names a folder on drive R:, which this prefix does not have.
  lay_out
  rm -f "$WINEPREFIX/dosdevices/r:"
  wine reg add "$key" /v InstallLocation /d 'R:\Quonel' /f /reg:64 >/dev/null 2>&1
  start_in Quonel uninstall.exe &
  run=$!
  drive wait-window '#32770' 20000
  shot "$loc-6-folder-unreachable"
  drive answer-box "$ok"
  wait "$run" || true
done
rm -rf "$games"
echo "$out"
