#!/usr/bin/env bash
# Runs the demo program into a fresh folder and checks that the sixteen files
# arrived byte for byte.
#   run-demo.sh DEMO.exe FOLDER PAYLOADDIR
set -euo pipefail
demo=$1
dir=$2
payload=$3
rm -rf "$dir"
mkdir -p "$dir"
"$(dirname "$0")/../../../tools/wine-on-display.sh" "$demo" "Z:${dir//\//\\}"
count=0
for f in VQuonel.exe vqf.pak vqm0.pak vqm1.pak vqm2.pak vqm3.pak vqm4.pak vqm5.pak \
         vqn.pak vqq.pak vqrq.pak vqs.pak vqt.pak vqy.pak uninstall.exe riched32.dll; do
  cmp "$payload/$f" "$dir/$f"
  count=$((count + 1))
done
echo "all $count files installed byte for byte"
rm -rf "$dir"
