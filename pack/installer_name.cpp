// Name checks of the builder, on top of the reader's rule (format/entry_name.h).
#include "pack/installer_name.h"

#include <map>

#include "format/entry_name.h"
#include "format/payload_format.h"
#include "pack/codepage.h"

namespace szybki {

Status CheckInstallerName(std::string_view name) {
  if (name.size() > MaxNameLength)
    return Fail(ErrorKind::Unsafe, std::string(name) + ": the name has " + std::to_string(name.size()) +
                                       " bytes in the installer, at most 81 fit");
  return CheckEntryName(name);
}

Result<std::string> InstallerNameFromUtf8(std::string_view utf8, int codePage) {
  auto converted = Utf8ToCodePage(utf8, codePage);
  if (!converted) return converted;
  if (auto checked = CheckInstallerName(*converted); !checked) {
    Error error = checked.error();
    // The rule names the converted bytes; the person knows the file by its UTF-8 name.
    if (*converted != utf8) error = WithContext(error, std::string(utf8));
    return std::unexpected(error);
  }
  return converted;
}

Status CheckNamesDistinct(const std::vector<std::string>& names) {
  std::map<std::string, const std::string*> seen;
  for (const std::string& name : names) {
    std::string folded = name;
    for (char& c : folded)
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    auto [at, fresh] = seen.emplace(folded, &name);
    if (!fresh)
      return Fail(ErrorKind::Unsafe, name + ": the same name as " + *at->second + " on Windows (letter case aside)");
  }
  return {};
}

}  // namespace szybki
