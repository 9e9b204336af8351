#!/usr/bin/env bash
# Signs an installer as a publisher would, with a self-signed certificate made for this run, and
# checks that signing breaks nothing: usage signed-installer.sh SZYBKI STUB|- PAYLOAD WORKDIR [TESTS.exe]
# SZYBKI is a native szybki; STUB the installer stub to pack with (- for the built-in one);
# PAYLOAD the folder to pack. osslsigncode must accept the signature, and szybki verify, list and
# extract must read the signed file (the certificate table is appended after the archive, where
# the reader stops quietly). With TESTS.exe (security_tests) the signed installer also installs
# under Wine. Exits 77 (skipped) when there is no native szybki.
#
# Then signing in the build: `pack --uninstaller --sign` signs the uninstaller the installer carries
# and the installer itself; both verify, both have a clean PE header, and (with TESTS.exe) the
# installed Odinstaluj.exe is the signed one and removes the install. And the two-step flow:
# --export-uninstaller, signed outside, --uninstaller-image; what is not ours, or not this one, is
# refused.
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

# A file's signature verifies and its header is clean: osslsigncode prints "PE checksum : X" when
# the checksum is right, the current and the calculated one with a warning when not.
clean_header() {
  local report
  report=$(osslsigncode verify -CAfile cert.pem -in "$1" 2>&1) || { echo "$report"; return 1; }
  if grep -q "invalid PE checksum" <<<"$report" || ! grep -q "^PE checksum *: *[0-9A-F]" <<<"$report"; then
    echo "signed-installer: $1: a wrong PE checksum"
    grep -i "checksum" <<<"$report"
    return 1
  fi
}
# Fails unless the command fails with exit code 1 and says $1 on stderr.
refused() {
  local expected=$1
  shift
  local status=0
  "$@" 2>err.txt || status=$?
  if [ "$status" -ne 1 ] || ! grep -qF -- "$expected" err.txt; then
    echo "signed-installer: expected exit 1 and \"$expected\" from $*, got $status:"
    cat err.txt
    return 1
  fi
}

echo "== signing in the build: the uninstaller the installer carries, then the installer"
cat >sign.sh <<SIGN
#!/bin/sh
osslsigncode sign -certs "$work/cert.pem" -key "$work/key.pem" -h sha256 -n "Szybki Instalator" -in "\$1" -out "\$1.signed" >/dev/null &&
  mv "\$1.signed" "\$1"
SIGN
chmod +x sign.sh
"$szybki" pack "$payload" -o uninstalling.exe "${stub_option[@]}" -q --uninstaller --sign "$work/sign.sh {file}" \
  --export-uninstaller uninstaller.exe
clean_header uninstalling.exe
clean_header uninstaller.exe
"$szybki" verify uninstalling.exe
"$szybki" pack "$payload" -o unsigned-uninstalling.exe "${stub_option[@]}" -q --uninstaller
if osslsigncode verify -CAfile cert.pem -in unsigned-uninstalling.exe >/dev/null 2>&1; then
  echo "signed-installer: an installer packed without --sign verifies"
  exit 1
fi

echo "== a signing command that fails is named with its exit code, and nothing is written"
refused "the signing command false failed on" "$szybki" pack "$payload" -o failed.exe -q --sign 'false {file}'
grep -qF "with exit code 1" err.txt
test ! -e failed.exe
refused "the signing command $work/sign.sh failed" "$szybki" pack "$payload" -o failed.exe -q --uninstaller \
  --sign "$work/sign.sh {file}.none"
test ! -e failed.exe
test -z "$(find . -name '*.szybki-part')"

echo "== export, sign outside, build with the signed uninstaller"
"$szybki" pack --export-uninstaller exported.exe -q
./sign.sh exported.exe
clean_header exported.exe
"$szybki" pack "$payload" -o roundtrip.exe "${stub_option[@]}" -q --uninstaller --uninstaller-image exported.exe
tail -c "$(stat -c %s exported.exe)" roundtrip.exe | cmp - exported.exe
refused "not a Windows program" "$szybki" pack "$payload" -o refused.exe -q --uninstaller --uninstaller-image cert.pem
cp unsigned.exe not-ours.exe
refused "not a Szybki Instalator uninstaller" \
  "$szybki" pack "$payload" -o refused.exe -q --uninstaller --uninstaller-image not-ours.exe
cp exported.exe changed.exe
printf 'X' | dd of=changed.exe bs=1 seek=1024 conv=notrunc status=none
refused "not the one of these settings" \
  "$szybki" pack "$payload" -o refused.exe -q --uninstaller --uninstaller-image changed.exe
test ! -e refused.exe

if [ -n "$driver" ]; then
  echo "== the signed installer installs under Wine"
  SZYBKI_SIGNED_INSTALLER="Z:$(pwd | tr / '\\')\\signed.exe" \
    "$root/scripts/wine-run" "$driver" --gtest_filter='SignedInstaller.*' --gtest_color=no
  echo "== the signed installer with the uninstaller writes the signed uninstaller, which removes the install"
  export SZYBKI_SIGNED_UNINSTALLING="Z:$(pwd | tr / '\\')\\uninstalling.exe"
  export SZYBKI_SIGNED_UNINSTALLER="Z:$(pwd | tr / '\\')\\uninstaller.exe"
  "$root/scripts/wine-run" "$driver" --gtest_filter='SignedUninstaller.IsWrittenByteForByte' --gtest_color=no
  . "$root/scripts/wine-env"
  clean_header "$WINEPREFIX/drive_c/Szybki Security/Signed uninstall/Odinstaluj.exe"
  "$root/scripts/wine-run" "$driver" --gtest_filter='SignedUninstaller.RemovesTheInstall' --gtest_color=no
fi
echo "== signed installer: all checks passed"
