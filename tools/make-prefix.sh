#!/usr/bin/env bash
# Creates a Wine prefix for the tests if it does not exist yet:
#   make-prefix.sh DIR win64|win32
# Windows 10 is reported, Wine draws window frames itself (no window manager
# runs under Xvfb), crashes end quietly, and the Mono and Gecko installers are
# skipped.
set -euo pipefail
dir=$1
arch=$2
export WINEPREFIX=$dir WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
if [ -f "$dir/.vq-ready" ]; then
  exit 0
fi
rm -rf "$dir"
mkdir -p "$(dirname "$dir")"
WINEARCH=$arch wineboot -i >/dev/null 2>&1
wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f >/dev/null 2>&1
# A program that crashes ends without Wine's crash dialog (tests count it).
wine reg add 'HKCU\Software\Wine\WineDbg' /v ShowCrashDialog /t REG_DWORD /d 0 /f >/dev/null 2>&1
wine winecfg -v win10 >/dev/null 2>&1
wineserver -w
touch "$dir/.vq-ready"
echo "prefix $dir ($arch) ready"
