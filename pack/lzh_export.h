// `szybki to-lzh`: an installer's payload as a standard LHA archive. Each entry's -lh5- stream
// goes in verbatim; only the CRC-16 that LHA headers carry needs the entry decoded.
#pragma once

#include <string>

#include "platform/error.h"
#include "platform/file_system.h"
#include "platform/output_stream.h"

namespace szybki {

// Reads the installer through the archive scan (every record checked first) and writes one
// level-2 member per entry: -lh5- with the packed stream, or -lh0- for an empty file. Errors name
// installerName and the entry.
Status ExportToLzh(InputFile& installer, const std::string& installerName, OutputStream& out);

}  // namespace szybki
