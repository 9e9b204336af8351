// `szybki to-lzh`: an installer's payload as a standard LHA archive. Each entry's -lh5- stream
// goes in verbatim; only the CRC-16 that LHA headers carry needs the entry decoded.
#pragma once

#include <cstdint>
#include <string>

#include "platform/error.h"
#include "platform/file_system.h"
#include "platform/output_stream.h"

namespace szybki {

struct LzhExportCounts {
  int files = 0;
  int64_t unpackedBytes = 0;
  int64_t packedBytes = 0;  // the members' packed streams
};

// Reads the installer through the archive scan (every record checked first) and writes one
// level-2 member per entry: -lh5- with the packed stream, or -lh0- for an empty file. Names are
// carried as the installer stores them, in its ANSI code page (the members say they come from
// Windows). Errors name installerName and the entry.
Result<LzhExportCounts> ExportToLzh(InputFile& installer, const std::string& installerName, OutputStream& out);

}  // namespace szybki
