#!/usr/bin/env bash
# Creates a Wine prefix for the tests if it does not exist yet:
#   make-prefix.sh DIR win64|win32
# Windows 10 is reported, Wine draws window frames itself (no window manager
# runs under Xvfb) and crashes end quietly; the rest of the Wine environment
# comes from tools/lib/wine-env.sh.
set -euo pipefail
dir=$1
arch=$2
source "$(dirname "$0")/wine-env.sh"
export WINEPREFIX=$dir
# A prefix with a display of its own (DIR.display, written by tools/test.sh)
# starts its server there: the desktop process that the server starts stays on
# that display, and every later program of the prefix must draw on the same.
if [ -f "${dir%/}.display" ]; then
  DISPLAY=$(cat "${dir%/}.display")
  export DISPLAY
fi

# Some of Wine's own fonts (Debian's fonts-wine) in the prefix's font folder:
# this Wine does not find them where the package puts them. Without Marlett
# the frames it draws show letters on their buttons, without Tahoma its boxes
# and tooltips fall back to another face, and without Symbol the rich edit's
# bullets (drawn in Symbol) come out as empty boxes. Also done for prefixes
# made before.
copy_wine_fonts() {
  local fonts=$dir/drive_c/windows/Fonts f
  [ -d "$fonts" ] || return 0
  for f in marlett.ttf tahoma.ttf tahomabd.ttf symbol.ttf; do
    if [ -e "/usr/share/wine/fonts/$f" ] && [ ! -e "$fonts/$f" ]; then
      cp "/usr/share/wine/fonts/$f" "$fonts/"
    fi
  done
  return 0
}

# The prefix's server and Wine's own services (services.exe, plugplay, ...)
# run on, detached from any output, until the test run ends them
# (wineserver -k). Started by a test instead, they would hold that test's
# output open, and the test would seem to run until the last one ended.
# The desktop process (explorer.exe /desktop) too: otherwise the first program
# that opens a window starts it, it inherits that program's output, and while
# other programs keep the desktop in use it holds that output open, so that
# the test seemed to run on until the desktop was idle or its time ran out.
start_server() {
  wineserver -p </dev/null >/dev/null 2>&1 || true
  wine cmd /c exit </dev/null >/dev/null 2>&1 || true
  setsid wine explorer.exe /desktop </dev/null >/dev/null 2>&1 &
  local _ pid
  for _ in $(seq 1 50); do
    for pid in $(pgrep -f '^C:.windows.system32.explorer.exe /desktop'); do
      tr '\0' '\n' <"/proc/$pid/environ" 2>/dev/null | grep -qxF "WINEPREFIX=$WINEPREFIX" && return 0
    done
    sleep 0.1
  done
  return 0
}

if [ -f "$dir/.vq-ready" ]; then
  copy_wine_fonts
  start_server
  exit 0
fi
rm -rf "$dir"
mkdir -p "$(dirname "$dir")"
WINEARCH=$arch wineboot -i >/dev/null 2>&1
wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f >/dev/null 2>&1
# A program that crashes ends without Wine's crash dialog (tests count it).
wine reg add 'HKCU\Software\Wine\WineDbg' /v ShowCrashDialog /t REG_DWORD /d 0 /f >/dev/null 2>&1
# The wizard's face, Arial, is drawn with its metric twin from fonts-liberation.
wine reg add 'HKCU\Software\Wine\Fonts\Replacements' /v Arial /d 'Liberation Sans' /f >/dev/null 2>&1
wine winecfg -v win10 >/dev/null 2>&1
wineserver -w
copy_wine_fonts
touch "$dir/.vq-ready"
start_server
echo "prefix $dir ($arch) ready"
