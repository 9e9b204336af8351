// The builder's side of the name rule: conversion to the code page, then the reader's checks
// (format/entry_name.h), so the builder refuses what the reader would.
#include "pack/installer_name.h"

#include "format/codepage.h"
#include "format/entry_name.h"

namespace szybki {

Result<std::string> InstallerNameFromUtf8(std::string_view utf8, int codePage) {
  auto converted = Utf8ToCodePage(utf8, codePage);
  if (!converted) return converted;
  if (auto checked = CheckEntryName(*converted); !checked) {
    Error error = checked.error();
    // The rule names the converted bytes; the person knows the file by its UTF-8 name.
    if (*converted != utf8) error = WithContext(error, std::string(utf8));
    return std::unexpected(error);
  }
  return converted;
}

Status CheckNamesDistinct(const std::vector<std::string>& names, const std::vector<std::string>& shown) {
  const std::vector<std::string_view> stored(names.begin(), names.end());
  const std::vector<std::string_view> known(shown.begin(), shown.end());
  return CheckEntryNamesApart(stored, NamesCheckedBy::Builder, known);
}

}  // namespace szybki
