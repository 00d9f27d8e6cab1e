#!/usr/bin/env bash
# Where the installer's fixed costs go: walks through the wizard (the peer
# benchmark's driver, with the small stand-in payload of the default build),
# with Wine's relay channel time-stamped and restricted to the calls that mark
# the steps of the installation. Prints, for each walk, every such call of the
# installer from the click of Next on the settings page to the closing
# message, in milliseconds after the click, and a summary of the two fixed
# gaps. Relay itself costs a little on each call it prints; compare the
# steps with each other, and the totals with tools/bench-peer.sh.
#   tools/bench-trace.sh [WALKS]          (default 3)
# Build folder: $VQ_BENCH_TRACE_BUILD_DIR, default build-trace. With
# $VQ_BENCH_TRACE_INSTALLER set, that installer (of any build) is walked in
# place of the one built here: a before-and-after of two builds, walk by walk
# in turn with $VQ_BENCH_TRACE_OTHER set to the second one.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${VQ_BENCH_TRACE_BUILD_DIR:-$root/build-trace}
walks=${1:-3}
source "$root/tools/lib/start.sh"

vq_machine
vq_configure "$build" >/dev/null
vq_build "$build" VQSetup vq_bench_peer >/dev/null
build=$(cd "$build" && pwd)
out=$build/bench-trace
rm -rf "$out"
mkdir -p "$out"
vq_display
vq_prefix "$out/wine64" win64
export LC_ALL=ru_RU.UTF-8 LANG=ru_RU.UTF-8 VQ_TEST_LOCALE=ru VQ_TEST_PREFIX=win64

# The calls that mark the steps (function names of any DLL).
calls=(
  GetWindowTextLengthA DestroyWindow ShowWindow
  GetFileAttributesW GetLongPathNameW CreateDirectoryA CreateDirectoryW SHGetFolderPathW
  InitializeSecurityDescriptor SetSecurityDescriptorDacl SetEntriesInAclW
  CreateFileA CreateFileW FlushFileBuffers MoveFileExA DeleteFileW RemoveDirectoryW FindFirstFileA FindFirstFileW
  RegCreateKeyExA RegOpenKeyExA RegSetValueExA RegSetValueExW RegCloseKey RegDeleteKeyA RegDeleteKeyExA
  ImpersonateLoggedOnUser RevertToSelf OpenProcessToken
  CoCreateInstance CoInitializeEx CoInitialize OleInitialize LoadLibraryExW
  CreateWindowExA CreateWindowExW SetWindowPos SetWindowTextA SetWindowTextW SendMessageA SendNotifyMessageA SendNotifyMessageW Sleep MessageBoxExW
)
include=$(IFS=';'; echo "${calls[*]}")
wine reg add 'HKCU\Software\Wine\Debug' /v RelayInclude /d "$include" /f >/dev/null 2>&1

target='C:\Bench\Quonel'
stepper=$build/tests/bench/peer/vq_bench_peer.exe
installers=("${VQ_BENCH_TRACE_INSTALLER:-$build/VQSetup.exe}")
[ -n "${VQ_BENCH_TRACE_OTHER:-}" ] && installers+=("$VQ_BENCH_TRACE_OTHER")
for w in $(seq 1 "$walks"); do
  for i in "${!installers[@]}"; do
    name=walk$w${VQ_BENCH_TRACE_OTHER:+-$((i + 1))}
    WINEDEBUG=-all wine "$stepper" clean "$out/results.txt" "$target" >/dev/null 2>&1 || true
    sync
    WINEDEBUG=+timestamp,+pid,+relay wine "$stepper" ours "$out/results.txt" "$(winpath "${installers[$i]}")" \
      "$target" >/dev/null 2>"$out/relay-$name.txt" || true
    python3 "$root/tools/lib/trace-steps.py" "$out/relay-$name.txt" >"$out/$name.txt" || true
    echo "$name (${installers[$i]##*/}): $(tail -1 "$out/$name.txt")"
  done
done
echo "each call of a walk (ms after Next, how long it took, thread, call): $out/walk*.txt"
