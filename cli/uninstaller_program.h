// The uninstaller an installer of these settings carries (Odinstaluj.exe): the one built into
// `szybki`, or the packager's signed copy of it (--uninstaller-image), signed in the build when
// --sign is given, exported for a signing service outside the build (--export-uninstaller).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "pack/version_resource.h"
#include "platform/error.h"

namespace szybki::cli {

struct UninstallerChoice {
  std::string image;                        // --uninstaller-image FILE, or empty
  std::vector<std::string> signWith;        // --sign's words, or empty
  std::string workFolder;                   // where a copy to be signed is written (the output's folder)
  std::vector<uint8_t> icon;                // --icon's file, or empty: the uninstaller's own icon
  std::optional<ProgramIdentity> identity;  // the program's texts, or none: the uninstaller's own
};

// A file of at most `limit` bytes, read whole; `what` names it in the error of a larger one.
Result<std::vector<uint8_t>> ReadFileUpTo(const std::string& path, size_t limit, const std::string& what);

// The uninstaller's bytes with a correct PE checksum: the built-in one (signed in a temporary
// file of the work folder when asked), or the image given, refused, saying why, when it is not a
// Szybki Instalator uninstaller or not this one (a signature apart).
Result<std::vector<uint8_t>> ChooseUninstaller(const UninstallerChoice& choice);

// Writes `bytes` to `path` as a new file, renamed into place once complete.
Status WriteProgram(const std::string& path, const std::vector<uint8_t>& bytes);

}  // namespace szybki::cli
