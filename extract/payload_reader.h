// The payload reader: finds the archive inside an installer, checks it whole, and unpacks every
// entry below a target folder, reporting progress through a label and letting the message loop
// run between entries.
#pragma once

#include <cstdint>
#include <string>

#include "platform/error.h"
#include "platform/file_system.h"
#include "platform/status_label.h"

namespace szybki {

struct ExtractEnvironment {
  FileSystem& fs;
  std::string executablePath;  // the installer's own file, read from `offset` on
  MessagePump& pump;
};

// True when the header was recognised and every entry was written; false when the header was not
// recognised (the label then shows the failure text and nothing is written). Damaged or unsafe
// archives, and file-system failures, are errors whose message names the entry or the file.
Result<bool> ExtractPayload(const ExtractEnvironment& env, int32_t offset, const std::string& targetFolder,
                            const std::string& password, StatusLabel& statusLabel);

// Creates every missing folder along an absolute folder path (a drive root "C:\", a UNC root
// "\\server\share\" or, on POSIX, "/").
void ForceDirectoryPath(const ExtractEnvironment& env, const std::string& folder);

}  // namespace szybki
