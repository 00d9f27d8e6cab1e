#!/usr/bin/env bash
# Checks that the build is reproducible: builds the installer twice, one build
# after the other, from two copies of the sources in folders of different names
# and depths, in a different time zone, locale and umask, and compares
# VQSetup.exe and every payload file (stand-ins and generated packages) byte
# for byte. Only the installer and its payload are built (no tests). Then it
# signs a copy (tests/e2e/startup/sign-copy.sh), removes the signature again and compares
# that with the built file.
#   check-reproducible.sh [WORK_FOLDER]     (default: build/reproducible)
# Prints the installer's SHA-256 when the two builds agree; otherwise every
# file that differs, with the offsets of its first differing bytes, and fails.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
work=${1:-${VQ_BUILD_DIR:-$root/build}/reproducible}
jobs=$(nproc)
first=$work/first
second=$work/second-build-of-the-same-sources
rm -rf "$first" "$second"
mkdir -p "$first" "$second/x"

# The sources as the checkout has them: the files git tracks (a new file
# counts once it is added), with their changes, and no build folder.
copy_sources() {
  mkdir -p "$1"
  git -C "$root" ls-files -z |
    while IFS= read -r -d '' f; do
      if [ -e "$root/$f" ]; then printf '%s\0' "$f"; fi
    done |
    tar -C "$root" --null -T - -c | tar -C "$1" -x
}

# build SOURCE BUILD: configures a fresh folder and builds only the installer.
build() {
  cmake -S "$1" -B "$2" -DCMAKE_BUILD_TYPE=Release -DVQ_BUILD_TESTS=OFF >"$2.log" 2>&1 &&
    cmake --build "$2" -j "$jobs" --target VQSetup >>"$2.log" 2>&1 ||
    { echo "check-reproducible: the build in $2 failed:" >&2; tail -n 40 "$2.log" >&2; exit 1; }
}

if git -C "$root" rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  copy_sources "$first/src"
  copy_sources "$second/x/sources"
  sources=("$first/src" "$second/x/sources")
else
  sources=("$root" "$root")  # not a git checkout: the build folders still differ
fi
a=$first/build
b=$second/x/out
start=$(date +%s)
(unset SOURCE_DATE_EPOCH; build "${sources[0]}" "$a")
(unset SOURCE_DATE_EPOCH; export TZ=Pacific/Kiritimati LC_ALL=C; umask 0027; build "${sources[1]}" "$b")
seconds=$(($(date +%s) - start))

# The files of each build to compare, relative to its folder: the installer
# and the payload files that the build's payload.rc embeds.
outputs() {
  echo VQSetup.exe
  sed -n 's/^[A-Z0-9_]* [A-Z]* "\(.*\)"$/\1/p' "$1/payload.rc" | sed "s|^$1/||"
}
different=0
if [ "$(outputs "$a")" != "$(outputs "$b")" ]; then
  echo "check-reproducible: the two builds made different sets of files:" >&2
  diff <(outputs "$a") <(outputs "$b") >&2 || true
  different=1
fi
count=0
while IFS= read -r f; do
  [ -f "$b/$f" ] || continue
  count=$((count + 1))
  if ! cmp -s "$a/$f" "$b/$f"; then
    different=1
    bytes=$( (cmp -l "$a/$f" "$b/$f" 2>/dev/null || true) | wc -l)
    echo "check-reproducible: $f differs in $bytes bytes (sizes $(stat -c %s "$a/$f") and $(stat -c %s "$b/$f"));" \
         "first differing offsets (1-based, octal bytes):" >&2
    cmp -l "$a/$f" "$b/$f" 2>/dev/null | head -n 8 >&2 || true
  fi
done < <(outputs "$a")
if [ "$different" != 0 ]; then
  echo "check-reproducible: NOT reproducible; compare the two with i686-w64-mingw32-objdump -p:" >&2
  echo "  $a" >&2
  echo "  $b" >&2
  exit 1
fi
echo "check-reproducible: two builds ($seconds s) gave the same bytes in all $count files;" \
     "VQSetup.exe sha256 $(sha256sum "$a/VQSetup.exe" | cut -d' ' -f1)"

# A signed copy with its signature removed is the built file again, so a
# signed release can be compared with a rebuild of its sources.
"$root/tests/e2e/startup/sign-copy.sh" "$a/VQSetup.exe" "$work/signed" >/dev/null
rm -f "$work/signed/unsigned.exe"
osslsigncode remove-signature -in "$work/signed/VQSetup-signed.exe" -out "$work/signed/unsigned.exe" >/dev/null
if ! cmp -s "$a/VQSetup.exe" "$work/signed/unsigned.exe"; then
  echo "check-reproducible: a signed copy with its signature removed differs from the built file:" >&2
  cmp -l "$a/VQSetup.exe" "$work/signed/unsigned.exe" 2>&1 | head -n 8 >&2 || true
  exit 1
fi
echo "check-reproducible: a signed copy with its signature removed is the same file"
