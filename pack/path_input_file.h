// Opens a file named by a std::filesystem::path for reading. The folder walk yields such paths,
// and on Windows they are UTF-16: a name outside the machine's ANSI code page (but inside the
// installer's) must still open, which an 8-bit path cannot promise.
#pragma once

#include <filesystem>
#include <memory>

#include "platform/error.h"
#include "platform/file_system.h"

namespace szybki {

// An I/O error naming `shownName` when the file cannot be opened.
Result<std::unique_ptr<InputFile>> OpenPathForReading(const std::filesystem::path& path, const std::string& shownName);

}  // namespace szybki
