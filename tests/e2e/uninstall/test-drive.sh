#!/usr/bin/env bash
# A drive letter of a Wine prefix that shows a folder of the build machine.
# The test takes the drive away by renaming the folder to FOLDER.away and
# brings it back by renaming it again; a run cut off in between is put right
# here.
#   test-drive.sh PREFIX FOLDER LETTER
set -euo pipefail
prefix=$1 folder=$2 letter=$3
if [ -d "$folder.away" ] && [ ! -e "$folder" ]; then
  mv "$folder.away" "$folder"
fi
mkdir -p "$folder" "$prefix/dosdevices"
link=$prefix/dosdevices/$letter:
if [ -L "$link" ] && [ "$(readlink "$link")" != "$folder" ]; then
  echo "drive $letter: of $prefix is taken already (it shows $(readlink "$link"))" >&2
  exit 1
fi
ln -sfn "$folder" "$link"
