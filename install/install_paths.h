// The drive of a target folder: its drive letter and colon or, on a network, its server and share.
#pragma once

#include <string>

namespace szybki {

// "C:" of "C:\dir\", "\\srv\pub" of "\\srv\pub\dir\", an empty text for anything else.
std::string DrivePartOf(const std::string& path);

// The root directory that GetDriveType expects: DrivePartOf with its trailing backslash
// ("C:\", "\\srv\pub\"); empty when the path names no drive.
std::string DriveRootOf(const std::string& path);

}  // namespace szybki
