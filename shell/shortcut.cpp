// CreateShortcut: the link is set up first, then its folder is chosen, then it is saved. The
// results of the link object's calls are not examined: a link the shell refuses is not an error
// of the installation.
#include "shell/shortcut.h"

#include "platform/file_system.h"
#include "platform/path.h"
#include "platform/shell_link.h"
#include "shell/fatal_error.h"
#include "shell/shell_folders.h"

namespace szybki {
namespace {

// Programs, else Start Menu; "" when the registry knows no such folder.
std::string FolderFor(LinkFolder where, RegistrySource& registry) {
  if (where == LinkFolder::Desktop) return GetShellFolder(sfDesktop, registry);
  std::string folder = GetShellFolder(sfPrograms, registry);
  if (folder.empty()) folder = GetShellFolder(sfStartMenu, registry);
  return folder;
}

// Windows is asked to create the menu's folder (only its last level can be, and an existing
// folder is left alone). The Desktop is never created.
std::string ChooseFolder(LinkFolder where, const ShortcutSeams& seams) {
  std::string folder = FolderFor(where, seams.registry);
  if (where == LinkFolder::ProgramsMenu && !folder.empty()) seams.files.CreateFolder(folder);
  return folder;
}

// The folder is the registry's, in the path encoding; the name may be in another code page.
std::u16string LinkFilePath(const std::string& folder, const std::string& fileName, const LinkNaming& naming) {
  if (naming.codePage == 0) return NativeToUtf16(folder + fileName);
  return NativeToUtf16(folder) + CodePageToUtf16(fileName, naming.codePage);
}

}  // namespace

std::u16string ShortcutPath(LinkFolder where, const std::string& linkName, RegistrySource& registry,
                            const LinkNaming& naming) {
  const std::string folder = FolderFor(where, registry);
  return folder.empty() ? std::u16string() : LinkFilePath(folder, linkName + naming.extension, naming);
}

std::string WorkingFolderOf(const std::string& targetPath) { return FolderOf(targetPath, WindowsFolderEnds); }

Status CreateShortcut(LinkFolder where, const std::string& targetPath, const std::string& arguments,
                      const std::string& linkName, const ShortcutSeams& seams, const LinkNaming& naming) {
  const std::string fileName = linkName + naming.extension;
  Result<std::unique_ptr<ShellLink>> link = seams.links.Create();
  if (!link) return std::unexpected(WithContext(link.error(), fileName));
  (*link)->SetArguments(arguments);
  (*link)->SetPath(targetPath);
  (*link)->SetWorkingDirectory(WorkingFolderOf(targetPath));
  const std::string folder = ChooseFolder(where, seams);
  if (folder.empty()) {
    seams.fatal.Show(seams.noFolderText);
    return {};  // reached only when a test stands in for the fatal end
  }
  (*link)->Save(LinkFilePath(folder, fileName, naming), false);
  return {};
}

}  // namespace szybki
