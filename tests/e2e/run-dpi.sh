#!/usr/bin/env bash
# Runs a Windows program under Wine with the screen at a given density: usage run-dpi.sh DPI
# PROGRAM.exe [ARGS] (or a script, which runs inside that Wine session). Wine takes the density from HKCU\Control Panel\Desktop\LogPixels when its
# server starts, so each density has a prefix of its own beside the usual one (or the one its CTest
# entry's session made for it), and the server is restarted once the value is written.
set -u
root=$(cd "$(dirname "$0")/../.." && pwd)
if [ "${1:-}" != --inner ]; then
  . "$root/scripts/wine-env"
  export SZYBKI_WINEPREFIX="${SZYBKI_WINEPREFIX:-$WINEPREFIX-dpi$1}"
  exec "$root/scripts/with-wine" "$0" --inner "$@"
fi
dpi=$2
program=$3
shift 3
if [ ! -f "$WINEPREFIX/.szybki-dpi-$dpi" ]; then
  wine reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d "$dpi" /f >/dev/null 2>&1
  wineserver -k
  wineserver -w
  touch "$WINEPREFIX/.szybki-dpi-$dpi"
fi
case "$program" in
  *.exe) wine "$program" "$@" ;;
  *) "$program" "$@" ;;
esac
