// The folder-path form: a folder ends with one backslash, and an empty string means that
// nothing was found, so it stays empty.
#pragma once

#include <string>

namespace szybki {

inline std::string WithTrailingBackslash(std::string folder) {
  if (!folder.empty() && folder.back() != '\\') folder += '\\';
  return folder;
}

}  // namespace szybki
