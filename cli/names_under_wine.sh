#!/usr/bin/env bash
# The Windows szybki under Wine with Polish names: pack then extract gives the folder back (diff -r
# clean), and list prints the names in the console's code page. usage: names_under_wine.sh LANG
# SZYBKI.exe WORKDIR. LANG pl_PL.UTF-8 gives the ANSI code page 1250 (OEM 852), C.UTF-8 gives
# 1252 (OEM 437), where the names are outside the ANSI code page and reach the files only
# through the W functions, and the arguments that name them only through the wide command line.
# Both keep Wine's Unix file names in UTF-8, so diff compares letters.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
lang=$1 szybki=$(realpath "$2") work=$3
. "$root/scripts/wine-env"
export LANG=$lang
szybki_wine_prefix
rm -rf "$work"
src="źródło ąę"
mkdir -p "$work/$src/Dane"
cd "$work"
printf 'zażółć gęślą jaźń\n' >"$src/zażółć.txt"
head -c 20000 /dev/urandom >"$src/Dane/Łódź ósemka.bin"
windows() { printf 'Z:%s' "$(realpath -m "$1" | tr / '\\')"; }

echo "== pack and extract under Wine ($lang)"
wine "$szybki" pack "$(windows "$src")" -o "$(windows "instalator ż.exe")" -q
wine "$szybki" extract "$(windows "instalator ż.exe")" "$(windows "wyjście ć")"
diff -r "$src" "wyjście ć"
cp "instalator ż.exe" setup.exe

echo "== list prints the names in the console's code page"
case $lang in
  pl_PL.*) oem=CP852 ;;
  *) oem=CP437 ;;
esac
wine "$szybki" list "$(windows setup.exe)" >list.txt
if [ $oem = CP852 ]; then
  grep -aF "$(printf '  Dane\\Łódź ósemka.bin\r' | iconv -f UTF-8 -t CP852)" list.txt
  grep -aF "$(printf '  zażółć.txt\r' | iconv -f UTF-8 -t CP852)" list.txt
else
  # 437 has "ó" (A2) but not ż, ł, ć, Ł, ź: those are "?", never a look-alike letter.
  grep -aF "$(printf '  Dane\\?\xA2d? \xA2semka.bin\r')" list.txt
  grep -aF "$(printf '  za?\xA2??.txt\r')" list.txt
fi
echo "== names under Wine: all checks passed"
