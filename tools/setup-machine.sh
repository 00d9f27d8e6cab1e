#!/usr/bin/env bash
# Installs, idempotently, everything the build and the tests need on a fresh
# Debian 12 machine: the i386 architecture, the MinGW-w64 cross compiler,
# Wine (32- and 64-bit), Xvfb, the test locales, fonts and test tools.
# Run as root. Safe to run again: it does nothing when all is present.
set -euo pipefail

PACKAGES=(
  cmake make g++-mingw-w64-i686 binutils-mingw-w64-i686 googletest
  wine wine32:i386 wine64 xvfb xauth x11-utils locales
  fonts-liberation fonts-dejavu-core fonts-wine imagemagick xdotool
  icoutils liblnk-utils osslsigncode openssl nsis python3
)

need_install=0
if ! dpkg --print-foreign-architectures | grep -qx i386; then
  dpkg --add-architecture i386
  need_install=1
fi
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    need_install=1
    break
  fi
done

if [ "$need_install" = 1 ]; then
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${PACKAGES[@]}" >/dev/null
fi

# The locales of the tests: Russian (code page 1251), and Kazakh and Georgian,
# whose UTF-8 forms give the programs under Wine code page 65001 (Russian and
# English mode). Made one by one with localedef: locale-gen would rebuild the
# archive from /etc/locale.gen and drop the ones made here.
for name in ru_RU kk_KZ ka_GE; do
  if ! locale -a 2>/dev/null | grep -qi "^${name}\.utf-\?8\$"; then
    localedef -i "$name" -f UTF-8 "$name.UTF-8"
  fi
done
echo "machine ready"
