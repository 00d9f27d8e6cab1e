#!/usr/bin/env bash
# The uninstaller's finishing copy is deleted at the next start of Windows,
# and so are the uninstaller and its folder when a run is cut off at its
# closing message. In a prefix of its own (its server is ended and started
# afresh, which the shared test prefixes must not see): an installation laid
# out by hand, the uninstaller run and answered, then the prefix started
# again, as Windows starts again. Wine carries out the scheduled deletions
# when its server starts afresh.
#   scheduled-deletion.sh PREFIX_DIR PAYLOAD_DIR PAYLOAD_TABLE VQDRIVE_EXE
set -euo pipefail
dir=$1 payload=$2 table=$3 vqdrive=$4
root=$(cd "$(dirname "$0")/../../.." && pwd)
source "$root/tools/lib/wine-env.sh"
source "$root/tools/lib/product.sh"
export WINEPREFIX=$dir LC_ALL=C.UTF-8 LANG=C.UTF-8
"$root/tools/lib/make-prefix.sh" "$dir" win32 >/dev/null
trap 'wineserver -k 2>/dev/null || true' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

install=$dir/drive_c/Games/Quonel
temp=$dir/drive_c/windows/temp
# lay_out: an installation by hand, as the installer leaves it.
lay_out() {
  rm -rf "$dir/drive_c/Games" "$temp"/vq-uninstall-*
  mkdir -p "$install"
  while read -r f _; do cp "$payload/$f" "$install/"; done <"$table"
  wine reg add "HKLM\\$(product_fact kUninstallKey)" /v InstallLocation \
    /d 'C:\Games\Quonel' /f >/dev/null 2>&1
}
# restart: Windows starts again; the server ends and starts afresh, and
# carries out the deletions scheduled for then.
restart() {
  wineserver -k
  wineserver -w
  wine cmd /c exit >/dev/null 2>&1
}

lay_out
wine 'C:\Games\Quonel\uninstall.exe' &
run=$!
wine "$vqdrive" answer-box Yes 20000 >/dev/null || fail "no question"
wine "$vqdrive" answer-box OK 20000 >/dev/null || fail "no closing message"
wait "$run" || fail "the uninstaller ended with $?"
for _ in $(seq 1 100); do [ -e "$install" ] || break; sleep 0.1; done
[ ! -e "$install" ] || fail "the install folder is still there: $(ls "$install")"
copies=$(find "$temp" -maxdepth 1 -name 'vq-uninstall-*')
[ "$(echo "$copies" | grep -c .)" = 1 ] || fail "expected one finishing copy, found: $copies"
[ -f "$copies/uninstall.exe" ] || fail "the finishing copy is not in $copies"
echo "finishing copy before the restart: ${copies#"$dir"/}"
restart
for _ in $(seq 1 300); do [ -e "$copies" ] || break; sleep 0.1; done
[ ! -e "$copies" ] || fail "$copies is still there after the restart"
echo "after the restart: the finishing copy and its folder are gone"

# A cut while the closing message is open (the power goes, or every process
# ends at once, the finishing copy among them): the uninstaller and its
# folder are left, and go at the next start of Windows.
lay_out
wine 'C:\Games\Quonel\uninstall.exe' &
run=$!
wine "$vqdrive" answer-box Yes 20000 >/dev/null || fail "no question"
wine "$vqdrive" read-box 20000 >/dev/null || fail "no closing message"
restart
wait "$run" 2>/dev/null || true
left=
for _ in $(seq 1 300); do
  left=$(find "$install" "$temp" -maxdepth 1 \( -path "$install" -o -name 'vq-uninstall-*' \) 2>/dev/null || true)
  [ -z "$left" ] && break
  sleep 0.1
done
[ -z "$left" ] || fail "after a cut at the closing message and a restart, still there: $left $(ls "$install" 2>/dev/null)"
echo "after a cut at the closing message and a restart: nothing of the product is left"
