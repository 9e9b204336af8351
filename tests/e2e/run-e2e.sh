#!/usr/bin/env bash
# Runs the end-to-end driver under Wine with one ANSI code page: usage run-e2e.sh LANG DRIVER.exe [ARGS]
# (pl_PL.UTF-8 gives code page 1250, C gives 1252). The scenarios use a prefix of their own beside
# the usual one (or the one their CTest entry's session made for them), because they need drive Q:
# declared a CD-ROM, which Wine reads only when its drive manager starts, and because they rearrange
# the user's shell folders while they run.
set -u
root=$(cd "$(dirname "$0")/../.." && pwd)
if [ "${1:-}" != --inner ]; then
  . "$root/scripts/wine-env"
  export SZYBKI_WINEPREFIX="${SZYBKI_WINEPREFIX:-$WINEPREFIX-e2e}" SZYBKI_WINE_LANG="$1"
  exec "$root/scripts/with-wine" "$0" --inner "${@:2}"
fi
driver=$2
shift 2

# Wine links the user's Desktop and Documents to the Linux home; links written there would leave
# the throw-away prefix. Real folders inside the prefix instead.
for link in "$WINEPREFIX"/drive_c/users/*/*; do
  if [ -L "$link" ]; then rm -f "$link" && mkdir -p "$link"; fi
done
if [ ! -f "$WINEPREFIX/.szybki-cdrom" ]; then
  mkdir -p "$WINEPREFIX/cdrom-q"
  ln -sfn "$WINEPREFIX/cdrom-q" "$WINEPREFIX/dosdevices/q:"
  wine reg add 'HKLM\Software\Wine\Drives' /v q: /d cdrom /f >/dev/null 2>&1
  # A fresh server (and drive manager) picks the declaration up.
  wineserver -k
  wineserver -w
  touch "$WINEPREFIX/.szybki-cdrom"
fi
wine "$driver" --gtest_color=no "$@"
