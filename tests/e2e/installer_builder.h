// Builds the installers the end-to-end scenarios run: the real stub padded to the payload offset,
// then an archive of a folder's files written with the project's own archive writer and encoder.
// Forged variants (a broken header, a cut-off end, a damaged entry) come from the same bytes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace szybki::e2e {

struct PayloadFile {
  std::string name;  // relative, "\" between folders
  std::vector<uint8_t> bytes;
};

enum class Forgery {
  None,
  DamagedHeader,  // the signature's first byte changed: the archive is not recognised
  Truncated,      // the file ends inside the last entry's packed block
  DamagedData,    // the last entry's code lengths are inconsistent
  EscapingName,   // the last entry is named "..\ESCAPE.TXT": it would land beside the target folder
};

inline constexpr const char* EscapingEntryName = "..\\ESCAPE.TXT";

// Every file below `folder` (a Windows path), sorted by name, folders recursively.
std::vector<PayloadFile> ReadPayloadFolder(const std::string& folder);

// The installer's bytes; aborts the test program when the stub or the encoder fails.
std::vector<uint8_t> BuildInstaller(const std::string& stubPath, const std::vector<PayloadFile>& files,
                                    Forgery forgery);

std::vector<uint8_t> ReadWholeFile(const std::string& path);
// A Linux path (of the build tree) as Wine's Z: drive shows it.
std::string WinePath(std::string path);
void WriteWholeFile(const std::string& path, const std::vector<uint8_t>& bytes);

}  // namespace szybki::e2e
