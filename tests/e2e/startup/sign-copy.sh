#!/usr/bin/env bash
# Signs a copy of a built installer with Authenticode (a throw-away
# self-signed certificate), and makes a second signed copy with one byte of
# its code changed after signing:
#   sign-copy.sh INSTALLER.exe OUTDIR
# Writes OUTDIR/VQSetup-signed.exe and OUTDIR/VQSetup-signed-tampered.exe.
set -euo pipefail
installer=$1
out=$2
mkdir -p "$out"
key=$out/key.pem
cert=$out/cert.pem
if [ ! -f "$cert" ]; then
  openssl req -x509 -newkey rsa:2048 -nodes -keyout "$key" -out "$cert" -days 30 \
    -subj "/CN=Quonel test signing" >/dev/null 2>&1
fi
rm -f "$out/VQSetup-signed.exe" "$out/VQSetup-signed-tampered.exe"
osslsigncode sign -certs "$cert" -key "$key" -n "Quonel" -h sha256 \
  -in "$installer" -out "$out/VQSetup-signed.exe" >/dev/null
cp "$out/VQSetup-signed.exe" "$out/VQSetup-signed-tampered.exe"
# One byte inside the DOS stub's text, which the signature does not protect
# against our own check either.
offset=$(grep -obUa "This program cannot" "$out/VQSetup-signed-tampered.exe" | head -1 | cut -d: -f1)
printf 'X' | dd of="$out/VQSetup-signed-tampered.exe" bs=1 seek=$((offset + 5)) conv=notrunc status=none
osslsigncode verify -CAfile "$cert" -in "$out/VQSetup-signed.exe" 2>&1 | grep -q "Signature verification: ok" ||
  { echo "signature of the signed copy does not verify" >&2; exit 1; }
echo "signed copies in $out"
