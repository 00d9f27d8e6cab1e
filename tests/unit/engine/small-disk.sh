#!/usr/bin/env bash
# A small disk for the disk-full test: an 8 MiB tmpfs behind a drive letter of
# a Wine prefix.
#   small-disk.sh mount|unmount MOUNTDIR PREFIXDIR LETTER
# Mounting needs root; without it the script says so and leaves nothing, and
# the test skips itself.
set -euo pipefail
action=$1
dir=$2
prefix=$3
link="$prefix/dosdevices/${4,,}:"
case $action in
  mount)
    if [ "$(id -u)" != 0 ]; then
      echo "small-disk: not root, no small disk (the disk-full test will skip)"
      exit 0
    fi
    mkdir -p "$dir"
    mountpoint -q "$dir" && umount "$dir"
    mount -t tmpfs -o size=8m tmpfs "$dir"
    mkdir -p "$prefix/dosdevices"
    rm -f "$link"
    ln -s "$dir" "$link"
    echo "small-disk: 8 MiB at $dir as ${4^^}:"
    ;;
  unmount)
    rm -f "$link"
    if mountpoint -q "$dir" 2>/dev/null; then
      umount "$dir"
    fi
    rmdir "$dir" 2>/dev/null || true
    ;;
  *)
    echo "usage: small-disk.sh mount|unmount MOUNTDIR PREFIXDIR LETTER" >&2
    exit 2
    ;;
esac
