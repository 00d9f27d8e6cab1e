#!/usr/bin/env bash
# A small disk that fills up, as a drive of a Wine prefix (needs root):
#   small-disk.sh mount DIR PREFIX LETTER SIZE   e.g. ... q 3m
#   small-disk.sh unmount DIR PREFIX LETTER
# Without root it does nothing; the tests that need the drive then skip.
set -euo pipefail
action=$1 dir=$2 prefix=$3 letter=$4
if [ "$(id -u)" != 0 ]; then
  echo "not root: no small disk"
  exit 0
fi
case $action in
  mount)
    mkdir -p "$dir"
    mountpoint -q "$dir" && umount "$dir"
    mount -t tmpfs -o "size=$5" tmpfs "$dir"
    mkdir -p "$prefix/dosdevices"
    ln -sfn "$dir" "$prefix/dosdevices/$letter:"
    echo "drive $letter: is a $5 disk at $dir"
    ;;
  unmount)
    rm -f "$prefix/dosdevices/$letter:"
    if mountpoint -q "$dir"; then umount "$dir"; fi
    ;;
esac
