#!/usr/bin/env bash
# Signs an installer as a publisher would, with a self-signed certificate made for this run, and
# checks that signing breaks nothing: usage signed-installer.sh SZYBKI STUB|- PAYLOAD WORKDIR [TESTS.exe]
# SZYBKI is a native szybki; STUB the installer stub to pack with (- for the built-in one);
# PAYLOAD the folder to pack. osslsigncode must accept the signature, and szybki verify, list and
# extract must read the signed file (the certificate table is appended after the archive, where
# the reader stops quietly). With TESTS.exe (security_tests) the signed installer also installs
# under Wine. Exits 77 (skipped) when there is no native szybki.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
szybki=$1 stub=$2 payload=$3 work=$4 driver=${5:-}
payload_offset=151961
if [ ! -x "$szybki" ]; then
  echo "signed-installer: no native szybki at $szybki (build the native preset first)"
  exit 77
fi
szybki=$(realpath "$szybki") payload=$(realpath "$payload")
if [ "$stub" != - ]; then stub=$(realpath "$stub"); fi
rm -rf "$work"
mkdir -p "$work"
cd "$work"

echo "== certificate, installer, signature"
openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj "/CN=Szybki Instalator test signer" \
  -addext "extendedKeyUsage=codeSigning" -addext "keyUsage=digitalSignature" \
  -keyout key.pem -out cert.pem 2>/dev/null
stub_option=()
if [ "$stub" != - ]; then stub_option=(--stub "$stub"); fi
"$szybki" pack "$payload" -o unsigned.exe "${stub_option[@]}" -q
osslsigncode sign -certs cert.pem -key key.pem -h sha256 -n "Szybki Instalator" -in unsigned.exe -out signed.exe
osslsigncode verify -CAfile cert.pem -in signed.exe

echo "== the archive is untouched and the certificate table follows it"
size=$(stat -c %s unsigned.exe)
signed_size=$(stat -c %s signed.exe)
if [ "$signed_size" -le "$size" ]; then
  echo "signed-installer: signing added nothing ($signed_size bytes)"
  exit 1
fi
cmp -i "$payload_offset" -n "$((size - payload_offset))" unsigned.exe signed.exe

echo "== szybki reads the signed installer"
"$szybki" verify signed.exe
"$szybki" list signed.exe
"$szybki" extract signed.exe extracted
diff -r "$payload" extracted

if [ -n "$driver" ]; then
  echo "== the signed installer installs under Wine"
  SZYBKI_SIGNED_INSTALLER="Z:$(pwd | tr / '\\')\\signed.exe" \
    "$root/scripts/wine-run" "$driver" --gtest_filter='SignedInstaller.*' --gtest_color=no
fi
echo "== signed installer: all checks passed"
