#!/usr/bin/env bash
# The dialog of an installer whose title fills its whole room in the settings: packed by the
# Windows szybki, then checked by e2e_layout (Label1 shows all of the title above Edit1; the title
# bar may shorten the caption). Runs inside a Wine session (run-dpi.sh):
#   long_title_layout.sh SZYBKI.exe PAYLOAD_DIR OUT.exe E2E_LAYOUT.exe DPI
set -eu
szybki=$1 payload=$2 out=$3 layout=$4 dpi=$5
# 48 bytes in Windows-1250, MaxTitleBytes (format/settings_record.h).
title="Program o bardzo długiej nazwie, wersja 2024 Pro"
rm -f "$out"
wine "$szybki" pack "$(winepath -w "$payload")" -o "$(winepath -w "$out")" --quiet --title "$title"
wine "$layout" --start "$(winepath -w "$out")" --dpi "$dpi" --long-title
