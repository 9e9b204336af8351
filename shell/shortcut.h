// Writes one shell link (".pif", or the extension asked for) that starts the installed program, into the user's
// Programs folder (or the Start Menu folder when there is none) or onto the Desktop. No usable folder ends the program
// through the fatal-error box.
#pragma once

#include <string>

#include "platform/error.h"

namespace szybki {

class FatalError;
class FileSystem;
class RegistrySource;
class ShellLinkFactory;

// Which folder a link goes to: the user's Programs menu (or the Start Menu when there is none),
// or the Desktop.
enum class LinkFolder { ProgramsMenu, Desktop };

// Everything CreateShortcut reaches outside itself, so tests can stand in for each, and the text
// of the fatal box (UTF-8, the caller's own) shown when the registry knows no folder for the link.
struct ShortcutSeams {
  ShellLinkFactory& links;
  RegistrySource& registry;
  FileSystem& files;
  FatalError& fatal;
  const char* noFolderText;
};

// How the link's file is named: its extension, and the code page of linkName (0: the path
// encoding, as the installer's texts are once converted from their code page).
struct LinkNaming {
  const char* extension = ".pif";
  unsigned codePage = 0;
};

// Texts in the path encoding (platform/file_system.h), linkName in naming's; linkName has no folder and no extension.
// An error only when the link object cannot be made (its message names the link); whether the file was written is not
// known to it.
Status CreateShortcut(LinkFolder where, const std::string& targetPath, const std::string& arguments,
                      const std::string& linkName, const ShortcutSeams& seams, const LinkNaming& naming = {});

// Where CreateShortcut saves the link `linkName` in that folder, its extension included, as the
// shell is given it; "" when the registry knows no folder for it. Creates nothing.
std::u16string ShortcutPath(LinkFolder where, const std::string& linkName, RegistrySource& registry,
                            const LinkNaming& naming = {});

// targetPath cut after its last "\" or ":", that character kept; "" when it has neither.
std::string WorkingFolderOf(const std::string& targetPath);

}  // namespace szybki
