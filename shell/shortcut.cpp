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

// Programs, else Start Menu; Windows is asked to create the one taken (only its last level can
// be, and an existing folder is left alone). The Desktop is never created. "" when the registry
// knows no such folder.
std::string ChooseFolder(LinkFolder where, const ShortcutSeams& seams) {
  if (where == LinkFolder::Desktop) return GetShellFolder(sfDesktop, seams.registry);
  std::string folder = GetShellFolder(sfPrograms, seams.registry);
  if (folder.empty()) folder = GetShellFolder(sfStartMenu, seams.registry);
  if (!folder.empty()) seams.files.CreateFolder(folder);
  return folder;
}

}  // namespace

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
  // The folder is the registry's, in the ANSI code page; the name may be in another.
  std::u16string saved = AnsiToUtf16(naming.codePage == 0 ? folder + fileName : folder);
  if (naming.codePage != 0) saved += CodePageToUtf16(fileName, naming.codePage);
  (*link)->Save(saved, false);
  return {};
}

}  // namespace szybki
