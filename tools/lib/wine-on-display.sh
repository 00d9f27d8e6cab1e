#!/usr/bin/env bash
# Runs a Windows program under Wine, in the Wine environment of
# tools/lib/wine-env.sh; in a test prefix that has a display of its own
# (WINEPREFIX.display, written by tools/test.sh), on that display.
source "$(dirname "$0")/wine-env.sh"
if [ -n "${WINEPREFIX:-}" ] && [ -f "${WINEPREFIX%/}.display" ]; then
  DISPLAY=$(cat "${WINEPREFIX%/}.display")
  export DISPLAY
fi
exec wine "$@"
