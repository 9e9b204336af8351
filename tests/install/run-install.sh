#!/usr/bin/env bash
# make install's pieces, staged: szybki, its man page, its bash completion and the CMake package
# under DESTDIR+PREFIX, each checked for what it is for, then make uninstall's removal of them all.
# Usage: run-install.sh WORK_DIR
set -eu
root=$(cd "$(dirname "$0")/../.." && pwd)
work=$1
rm -rf "$work" && mkdir -p "$work"
stage="$work/stage" prefix=/opt/szybki
export SZYBKI_INSTALL_LIST="$work/installed-files.txt"
fail() { echo "run-install: $*" >&2; exit 1; }

DESTDIR="$stage" "$root/scripts/install-szybki" install "$prefix" >"$work/install.log"
at="$stage$prefix"
for file in bin/szybki share/man/man1/szybki.1 share/bash-completion/completions/szybki \
  lib/cmake/SzybkiInstaller/SzybkiInstallerConfig.cmake lib/cmake/SzybkiInstaller/SzybkiCPack.cmake \
  lib/cmake/SzybkiInstaller/SzybkiInstallerConfigVersion.cmake share/szybki/install_manifest.txt; do
  [ -f "$at/$file" ] || fail "not installed: $file"
done
grep -qx "$prefix/bin/szybki" "$at/share/szybki/install_manifest.txt" || fail "the installed list names no $prefix/bin/szybki"
"$at/bin/szybki" --version | grep -q '^szybki ' || fail "the installed szybki does not run"

# The man page: every command's help, rendered.
man -l "$at/share/man/man1/szybki.1" >"$work/man.txt" 2>/dev/null || fail "man cannot render szybki.1"
for text in "szybki pack" "szybki init" "szybki extract" "--exclude PATTERN" "--config FILE" "szybki.toml"; do
  grep -qF -- "$text" "$work/man.txt" || fail "the man page lacks: $text"
done

# The completion: commands and a command's options, from the installed szybki's help.
completions=$(PATH="$at/bin:$PATH" bash -c '
  _init_completion() { cur=${COMP_WORDS[COMP_CWORD]}; prev=${COMP_WORDS[COMP_CWORD-1]}; words=("${COMP_WORDS[@]}"); cword=$COMP_CWORD; }
  _filedir() { :; }
  . "$1"
  COMP_WORDS=(szybki p); COMP_CWORD=1; _szybki; echo "${COMPREPLY[*]}"
  COMP_WORDS=(szybki pack --ex); COMP_CWORD=2; _szybki; echo "${COMPREPLY[*]}"
  COMP_WORDS=(szybki pack --codepage ""); COMP_CWORD=3; _szybki; echo "${COMPREPLY[*]}"' _ "$at/share/bash-completion/completions/szybki")
[ "$completions" = $'pack\n--exclude --exe --export-uninstaller\n1250 1251 1252' ] || fail "completion gave: $completions"

# The package finds the szybki installed beside it.
mkdir -p "$work/consumer"
cat >"$work/consumer/CMakeLists.txt" <<'CMAKE'
cmake_minimum_required(VERSION 3.19)
project(consumer NONE)
find_package(SzybkiInstaller 0.1 REQUIRED)
message(STATUS "szybki: ${SZYBKI_EXECUTABLE}")
CMAKE
cmake -S "$work/consumer" -B "$work/consumer/build" -DCMAKE_PREFIX_PATH="$at" >"$work/consumer.log"
grep -qF "szybki: $at/bin/szybki" "$work/consumer.log" || fail "the package found another szybki: $(grep 'szybki:' "$work/consumer.log")"

"$root/scripts/install-szybki" uninstall >"$work/uninstall.log"
left=$(find "$stage" -type f)
[ -z "$left" ] || fail "left after uninstall: $left"
[ ! -e "$at/lib/cmake/SzybkiInstaller" ] || fail "the package's folder is left"
echo "run-install: installed, checked and uninstalled under $at"
