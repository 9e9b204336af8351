// The project file (`szybki pack --config installer.toml`, or ./szybki.toml): every pack option
// as a TOML key, read through toml++. Every mistake in it is a Usage error (exit 2) naming the
// file, the line and the key, with the key that was meant when one is close.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>

#include "cli/pack_options.h"
#include "platform/error.h"

namespace szybki::cli {

// The file `szybki pack` alone reads from the current folder.
inline constexpr const char* DefaultProjectFile = "szybki.toml";

// The options the file at `path` (UTF-8) gives; its paths made relative to where szybki runs, as
// the file's folder joined with the path written (an absolute one as it is).
// `lines`, when given, gets the line of each key, for messages about its value found later.
using KeyLines = std::map<std::string, uint32_t, std::less<>>;
Result<PackOptions> ReadProjectFile(const std::string& path, KeyLines* lines = nullptr);

// The same from the file's text, `path` naming it in messages and anchoring its paths.
Result<PackOptions> ParseProjectFile(std::string_view text, const std::string& path, KeyLines* lines = nullptr);

// The known key nearest `unknown` by edit distance (a letter added, dropped, changed or two
// swapped), when it is close enough to be a typo; else empty.
std::string NearestKey(std::string_view unknown);

}  // namespace szybki::cli
