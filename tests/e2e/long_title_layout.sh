#!/usr/bin/env bash
# The dialog of installers whose titles fill their whole room in the settings (MaxTitleBytes, 48
# bytes, format/settings_record.h) in each code page, in words of wide capitals and as one word
# longer than a line: each packed by the Windows szybki, then checked by e2e_layout (Label1 shows
# all of the title above Edit1, the form grown for it where it needs more than three lines; the
# title bar may shorten the caption). Runs inside a Wine session (run-dpi.sh):
#   long_title_layout.sh SZYBKI.exe PAYLOAD_DIR OUT.exe E2E_LAYOUT.exe DPI
set -eu
szybki=$1 payload=$2 out=$3 layout=$4 dpi=$5
titles=(
  "1250|Program o bardzo długiej nazwie, wersja 2024 Pro"
  "1250|Zarządzanie Księgowością Małych Przedsiębiorstw"
  "1250|ZARZĄDZANIE KSIĘGOWOŚCIĄ MAŁYCH PRZEDSIĘBIORSTW!"
  "1250|ŁĄCZNOŚĆŁĄCZNOŚĆŁĄCZNOŚĆŁĄCZNOŚĆŁĄCZNOŚĆŁĄCZNOŚĆ"
  "1251|УПРАВЛЕНИЕ БУХГАЛТЕРИЕЙ МАЛЫХ ПРЕДПРИЯТИЙ ЖЩШЮЫЯ"
  "1251|ЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖ"
  "1252|WWWWWW MMMMMM WWWWWW MMMMMM WWWWWW MMMMMM WWWWWW"
  "1252|WWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWW"
)
failed=0
for entry in "${titles[@]}"; do
  codepage=${entry%%|*} title=${entry#*|}
  echo "long title ($codepage): $title"
  rm -f "$out"
  wine "$szybki" pack "$(winepath -w "$payload")" -o "$(winepath -w "$out")" --quiet --codepage "$codepage" \
    --title "$title"
  wine "$layout" --start "$(winepath -w "$out")" --dpi "$dpi" --long-title || failed=1
done
exit $failed
