#!/usr/bin/env bash
# A CMake project packed by `cpack` through the SzybkiInstaller package, then installed under Wine
# and its program started from the installed link: usage
#   run-cpack.sh SZYBKI WORK_DIR RUN_LINK.exe
# SZYBKI is the builder of this machine (the native one), WORK_DIR a folder of the build to work in.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
if [ "${1:-}" != --inner ]; then
  [ -x "$1" ] || { echo "run-cpack: no native szybki at $1 (make build builds it)" >&2; exit 1; }
  . "$root/scripts/wine-env"
  exec "$root/scripts/with-wine" "$0" --inner "$@"
fi
szybki=$2 work=$3 run_link=$4

rm -rf "$work" && mkdir -p "$work"
cmake -S "$here/sample" -B "$work/build" -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-i686.cmake" \
  -DSzybkiInstaller_DIR="$root/cmake/SzybkiInstaller" -DSZYBKI_EXECUTABLE="$szybki" >"$work/configure.log"
cmake --build "$work/build" >"$work/build.log"
(cd "$work/build" && cpack) | tee "$work/cpack.log"
setup="$work/build/setup.exe"
[ -f "$setup" ] || { echo "run-cpack: cpack wrote no setup.exe" >&2; exit 1; }
"$szybki" list "$setup" | tee "$work/list.txt"
for expected in "title:       Gra" "exe:         bin\\gra.exe" "Szybcy i Spółka" "bin\\libliczby.dll" "czytaj.txt"; do
  grep -qF "$expected" "$work/list.txt" || { echo "run-cpack: the installer lacks: $expected" >&2; exit 1; }
done
if grep -q "lib\\\\" "$work/list.txt"; then echo "run-cpack: the import library was packed" >&2; exit 1; fi

# The target the package adds makes the same installer from the build.
cmake --build "$work/build" --target instalator >"$work/target.log"
[ -f "$work/build/instalator.exe" ] || { echo "run-cpack: the instalator target wrote nothing" >&2; exit 1; }

# Installed unattended (no Desktop icon: Wine's Desktop is the Linux home's), then the program
# started from its Start Menu link: 42 comes from the DLL. Then uninstalled again.
target='C:\szybki-cpack\Gra'
wine "$run_link" --forget Gra </dev/null
wine "$setup" /S /NODESKTOP "/D=$target" </dev/null || { echo "run-cpack: the installer ended with $?" >&2; exit 1; }
status=0
wine "$run_link" Gra </dev/null || status=$?
if [ "$status" != 42 ]; then
  echo "run-cpack: the installed program ended with $status, not the DLL's 42" >&2
  exit 1
fi
wine "$target\\Odinstaluj.exe" /S </dev/null || { echo "run-cpack: the uninstaller ended with $?" >&2; exit 1; }
echo "run-cpack: installed, the program started from its link ended with 42, uninstalled"
