#!/usr/bin/env bash
# Reads the shortcuts a full run left (copied into DIR) with lnkinfo, an
# independent reader of the shell-link format, and checks what it says.
#   check-links.sh DIR ru|en
set -euo pipefail
dir=$1
loc=$2
fail=0
expect() {  # file, pattern, what [case: the pattern's letter case counts too]
  local info
  local flags=-qiE
  [ "${4:-}" = case ] && flags=-qE
  info=$(lnkinfo "$dir/$1" 2>&1) || true
  if ! grep $flags "$2" <<<"$info"; then
    echo "FAIL: $1: $3 (pattern: $2)"
    sed 's/^/    /' <<<"$info"
    fail=1
  fi
}
if [ "$loc" = ru ]; then description='Квонель-Вердикс'; else description='Quonel & Verdix'; fi
for f in program.lnk desktop.lnk uninstall.lnk; do
  [ -f "$dir/$f" ] || { echo "FAIL: $f was not left by the run"; fail=1; continue; }
  expect "$f" "Working directory[[:space:]]*: C:\\\\Games\\\\Quonel Test\\\\" "working folder"
  expect "$f" "Description[[:space:]]*: $description" "description"
  # The header's show-command field, at byte offset 60, is 5 (SW_SHOW).
  show=$(od -An -tu4 -j60 -N4 "$dir/$f" | tr -d ' ')
  [ "$show" = 5 ] || { echo "FAIL: $f: show command $show, expected 5"; fail=1; }
done
expect program.lnk "Local path[[:space:]]*: C:\\\\Games\\\\Quonel Test\\\\VQuonel.exe" "target"
expect program.lnk "Icon location[[:space:]]*: C:\\\\Games\\\\Quonel Test\\\\VQuonel.exe" "icon"
# The uninstall shortcut spells its target "Uninstall.exe" (the file is uninstall.exe).
expect uninstall.lnk "Local path[[:space:]]*: C:\\\\Games\\\\Quonel Test\\\\Uninstall.exe" "target" case
[ "$fail" = 0 ] && echo "all shortcuts read as expected"
exit $fail
