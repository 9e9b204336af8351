#!/usr/bin/env bash
# A native build configured before the Windows build has made the stub: building szybki stops and
# names the missing stub, and once the stub is there the same build embeds it, with no new
# configure. usage: stub_after_configure.sh SOURCE_DIR STUB.exe WORKDIR
set -euo pipefail
src=$1 stub=$2 work=$3
rm -rf "$work"
mkdir -p "$work"
cmake -S "$src" -B "$work/build" -DCMAKE_BUILD_TYPE=Release -DSZYBKI_TESTS=OFF -DSZYBKI_STUB_EXE="$work/stub.exe" \
  -DSZYBKI_UNINSTALLER_EXE= >/dev/null

echo "== without the stub: the build stops, naming it"
if report=$(cmake --build "$work/build" --target szybki_stub_present 2>&1); then
  echo "stub_after_configure: built without the stub"
  exit 1
fi
# CMake wraps its messages: compared with the lines joined.
if ! tr -s ' \n' ' ' <<<"$report" | grep -qF "szybki embeds $work/stub.exe, which is not built yet"; then
  echo "$report"
  echo "stub_after_configure: the failure does not name the stub"
  exit 1
fi

echo "== the stub built later: embedded by the same build"
cp "$stub" "$work/stub.exe"
cmake --build "$work/build" --target szybki_stub_present >/dev/null
make -C "$work/build/cli" embedded_stub.o >/dev/null
grep -qF "kBytes[$(stat -c %s "$stub")]" "$work/build/cli/embedded_stub.cpp"
echo "== stub after configure: all checks passed"
