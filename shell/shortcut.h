// Writes one shell link (".pif") that starts the installed program, into the user's Programs
// folder (or the Start Menu folder when there is none) or onto the Desktop. No usable folder ends
// the program through the fatal-error box.
#pragma once

#include <string>

#include "platform/error.h"

namespace szybki {

class FatalError;
class FileSystem;
class RegistrySource;
class ShellLinkFactory;

// Everything CreateShortcut reaches outside itself, so tests can stand in for each.
struct ShortcutSeams {
  ShellLinkFactory& links;
  RegistrySource& registry;
  FileSystem& files;
  FatalError& fatal;
};

// Texts in the ANSI code page; linkName has no folder and no extension. An error only when the
// link object cannot be made (its message names the link); whether the file was written is
// not known to it.
Status CreateShortcut(bool toProgramsMenu, const std::string& targetPath, const std::string& arguments,
                      const std::string& linkName);
Status CreateShortcut(bool toProgramsMenu, const std::string& targetPath, const std::string& arguments,
                      const std::string& linkName, const ShortcutSeams& seams);

// targetPath cut after its last "\" or ":", that character kept; "" when it has neither.
std::string WorkingFolderOf(const std::string& targetPath);

}  // namespace szybki
