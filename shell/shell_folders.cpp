// The two registry lookups. Only plain strings (REG_SZ) count: an unexpanded REG_EXPAND_SZ such
// as "%ProgramFiles%" is no folder. A failing read is absorbed into "", and the accessor closes
// the key on every way out.
#include "shell/shell_folders.h"

#include "platform/registry.h"
#include "shell/folder_path.h"

namespace szybki {
namespace {

// The two key texts differ in the case of their first word; both are passed as written.
constexpr const char* CurrentVersionKey = "Software\\Microsoft\\Windows\\CurrentVersion";
constexpr const char* ShellFoldersKey = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders";
constexpr const char* DefaultProgramFiles = "C:\\Program Files\\";

const char* ValueNameOf(ShellFolderKind kind) {
  switch (kind) {
    case sfStartMenu:
      return "Start Menu";
    case sfPrograms:
      return "Programs";
    case sfDesktop:
      return "Desktop";
  }
  return nullptr;
}

// A value of another type, or a missing one, reads as "".
Result<std::string> ReadPlainString(TRegistry& registry, const char* name) {
  if (registry.GetDataType(name) != RegSz) return std::string();
  return registry.ReadString(name);
}

}  // namespace

std::string GetProgramFilesDir(RegistrySource& source) {
  TRegistry registry(source);
  registry.SetRootKey(RegistryRoot::LocalMachine);
  if (!registry.OpenKeyReadOnly(CurrentVersionKey)) return {};
  Result<std::string> folder = ReadPlainString(registry, "ProgramFilesDir");
  if (folder && folder->empty()) folder = ReadPlainString(registry, "ProgramFilesPath");
  if (!folder) return {};
  if (folder->empty()) return DefaultProgramFiles;
  return WithTrailingBackslash(*folder);
}

std::string GetShellFolder(ShellFolderKind kind, RegistrySource& source) {
  const char* name = ValueNameOf(kind);
  if (!name) return {};
  TRegistry registry(source);
  registry.SetRootKey(RegistryRoot::CurrentUser);
  if (!registry.OpenKeyReadOnly(ShellFoldersKey)) return {};
  Result<std::string> folder = ReadPlainString(registry, name);
  return folder ? WithTrailingBackslash(*folder) : std::string();
}

std::string GetProgramFilesDir() { return GetProgramFilesDir(NativeRegistrySource()); }
std::string GetShellFolder(ShellFolderKind kind) { return GetShellFolder(kind, NativeRegistrySource()); }

}  // namespace szybki
