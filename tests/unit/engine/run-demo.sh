#!/usr/bin/env bash
# Runs the demo program into a fresh folder and checks that every file of the
# payload table (written by the build) arrived byte for byte.
#   run-demo.sh DEMO.exe FOLDER PAYLOADDIR PAYLOAD-TABLE.txt
set -euo pipefail
demo=$1
dir=$2
payload=$3
table=$4
tools=$(dirname "$0")/../../../tools
source "$tools/lib/wine-env.sh"
rm -rf "$dir"
mkdir -p "$dir"
"$tools/lib/wine-on-display.sh" "$demo" "$(winpath "$dir")"
count=0
while read -r file _; do
  cmp "$payload/$file" "$dir/$file"
  count=$((count + 1))
done <"$table"
[ "$count" = 16 ] || { echo "the payload table lists $count files, not sixteen" >&2; exit 1; }
echo "all $count files installed byte for byte"
rm -rf "$dir"
