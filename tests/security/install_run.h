// Runs an installer under Wine as a user would, for the security tests: the target folder typed
// in, both link options cleared (so nothing is written outside the folder), Install pressed, and
// the box that follows read and answered.
#pragma once

#include <windows.h>

#include <optional>
#include <string>

namespace szybki::e2e {

struct InstallOutcome {
  bool dialogShown = false;
  std::wstring boxCaption;  // empty: no box came
  std::wstring boxText;
  std::optional<DWORD> exitCode;  // nothing: the installer did not end in time
};

InstallOutcome InstallWithoutLinks(const std::string& installer, const std::string& target);

// True when every file of `source` (a Windows path) is in `installed` with the same bytes;
// otherwise false, naming the first file that is missing or differs in `why`.
bool SameFiles(const std::string& source, const std::string& installed, std::string& why);

}  // namespace szybki::e2e
