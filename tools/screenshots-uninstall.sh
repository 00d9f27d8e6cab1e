#!/usr/bin/env bash
# Screenshots of the uninstaller's boxes under a virtual display, in the
# Russian and the English locale: the question, the closing message (with a
# file of the user's that keeps the folder), a program that does not close,
# and a second run that finds nothing. The installation it removes is laid out
# by hand (the payload's files and the product's entry), which is all that the
# uninstaller reads. Each picture is cut to the box shown. Prints the folder
# that holds the pictures.
#   tools/screenshots-uninstall.sh [FOLDER]     (default: $VQ_BUILD_DIR/screenshots-uninstall)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${VQ_BUILD_DIR:-$root/build}
out=${1:-$build/screenshots-uninstall}
source "$root/tools/lib/start.sh"
start_screenshot_session vq_payload vqdrive

rm -rf "$out"
mkdir -p "$out"
payload=$build/payload
key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\VQuonel'
drive() { wine "$build/testdriver/vqdrive.exe" "$@" >/dev/null; }
shot() {
  sleep 1
  # The screen is black around the one box shown; trimming keeps the box.
  import -window root -trim +repage "$out/$1.png"
}
# The stand-in program's processes in this prefix.
program_pid() {
  local p
  for p in $(pgrep -x VQuonel.exe); do
    if tr '\0' '\n' < "/proc/$p/environ" 2>/dev/null | grep -qx "WINEPREFIX=$prefix"; then echo "$p"; fi
  done
}
# An installation as the installer leaves it, as far as the uninstaller reads it.
lay_out() {
  local dir=$prefix/drive_c/Games/Quonel
  rm -rf "$prefix/drive_c/Games"
  mkdir -p "$dir"
  while read -r f _; do cp "$payload/$f" "$dir/"; done <"$build/payload-table.txt"
  wine reg add "$key" /v InstallLocation /d 'C:\Games\Quonel' /f /reg:64 >/dev/null 2>&1
  wine reg add "$key" /v DisplayName /d Quonel /f /reg:64 >/dev/null 2>&1
}

for loc in ru en; do
  if [ "$loc" = ru ]; then
    export LC_ALL=ru_RU.UTF-8 LANG=ru_RU.UTF-8 yes=Да ok=ОК
  else
    export LC_ALL=C.UTF-8 LANG=C.UTF-8 yes=Yes ok=OK
  fi
  lay_out
  echo mine > "$prefix/drive_c/Games/Quonel/my notes.txt"
  wine 'C:\Games\Quonel\uninstall.exe' &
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
  wine "$prefix/drive_c/Games/Quonel/VQuonel.exe" &
  program=$!
  drive wait-window TVQMainForm 20000
  stopped=$(program_pid)
  kill -STOP $stopped
  wine 'C:\Games\Quonel\uninstall.exe' &
  run=$!
  drive wait-window '#32770' 20000
  drive answer-box "$yes"
  sleep 1
  drive wait-window '#32770' 20000
  shot "$loc-3-program-still-running"
  drive answer-box "$ok"
  wait "$run" || true
  kill -CONT $stopped
  wait "$program" || true

  # A second run after the removal: nothing to remove.
  wine reg delete "$key" /f /reg:64 >/dev/null 2>&1 || true
  rm -rf "$prefix/drive_c/Games"
  mkdir -p "$prefix/drive_c/Games/Again"
  cp "$payload/uninstall.exe" "$prefix/drive_c/Games/Again/"
  wine 'C:\Games\Again\uninstall.exe' &
  run=$!
  drive wait-window '#32770' 20000
  shot "$loc-4-nothing-to-remove"
  drive answer-box "$ok"
  wait "$run" || true
done
rm -rf "$prefix/drive_c/Games"
echo "$out"
