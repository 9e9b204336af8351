// Where Windows keeps the folders the installer needs: the machine's Program Files folder and the
// current user's Start Menu, Programs and Desktop folders, read afresh from the registry at each
// call. Results are folder paths in the ANSI code page ending with "\", or "" when nothing is found.
#pragma once

#include <cstdint>
#include <string>

namespace szybki {

class RegistrySource;

enum ShellFolderKind : uint8_t { sfStartMenu = 0, sfPrograms = 1, sfDesktop = 2 };

// "C:\Program Files\" when the key opens but holds no usable value; "" when the key does not
// open or a read fails.
std::string GetProgramFilesDir();
std::string GetProgramFilesDir(RegistrySource& source);

// Only the value of that one kind is read; falling back to another kind is the caller's choice.
std::string GetShellFolder(ShellFolderKind kind);
std::string GetShellFolder(ShellFolderKind kind, RegistrySource& source);

}  // namespace szybki
