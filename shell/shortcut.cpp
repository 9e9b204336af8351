// CreateShortcut: the link is set up first, then its folder is chosen, then it is saved. The
// results of the link object's calls are not examined: a link the shell refuses is not an error
// of the installation.
#include "shell/shortcut.h"

#include "platform/file_system.h"
#include "platform/path.h"
#include "platform/registry.h"
#include "platform/shell_link.h"
#include "shell/fatal_error.h"
#include "shell/shell_folders.h"

namespace szybki {
namespace {

constexpr const char* NoShellFolder = "Niestabilność SYSTEMU!";
constexpr const char* LinkExtension = ".pif";

// Programs, else Start Menu; Windows is asked to create the one taken (only its last level can
// be, and an existing folder is left alone). The Desktop is never created. "" when the registry
// knows no such folder.
std::string ChooseFolder(bool toProgramsMenu, const ShortcutSeams& seams) {
  if (!toProgramsMenu) return GetShellFolder(sfDesktop, seams.registry);
  std::string folder = GetShellFolder(sfPrograms, seams.registry);
  if (folder.empty()) folder = GetShellFolder(sfStartMenu, seams.registry);
  if (!folder.empty()) seams.files.CreateFolder(folder);
  return folder;
}

}  // namespace

std::string WorkingFolderOf(const std::string& targetPath) { return FolderOf(targetPath, WindowsFolderEnds); }

Status CreateShortcut(bool toProgramsMenu, const std::string& targetPath, const std::string& arguments,
                      const std::string& linkName, const ShortcutSeams& seams) {
  Result<std::unique_ptr<ShellLink>> link = seams.links.Create();
  if (!link) return std::unexpected(WithContext(link.error(), linkName + LinkExtension));
  (*link)->SetArguments(arguments);
  (*link)->SetPath(targetPath);
  (*link)->SetWorkingDirectory(WorkingFolderOf(targetPath));
  const std::string folder = ChooseFolder(toProgramsMenu, seams);
  if (folder.empty()) {
    seams.fatal.Show(NoShellFolder);
    return {};  // reached only when a test stands in for the fatal end
  }
  (*link)->Save(AnsiToUtf16(folder + linkName + LinkExtension), false);
  return {};
}

Status CreateShortcut(bool toProgramsMenu, const std::string& targetPath, const std::string& arguments,
                      const std::string& linkName) {
  const ShortcutSeams seams{NativeShellLinkFactory(), NativeRegistrySource(), NativeFileSystem(), ProcessFatalError()};
  return CreateShortcut(toProgramsMenu, targetPath, arguments, linkName, seams);
}

}  // namespace szybki
