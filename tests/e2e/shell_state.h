// The parts of the machine the scenarios arrange and inspect: the user's shell folders in the
// registry (read, and removed for a scenario), the links the installer wrote (read back through
// IShellLinkA), Wine's declaration of a CD-ROM drive, and folders on disk.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace szybki::e2e {

// A value of HKCU\...\Explorer\Shell Folders ("Programs", "Start Menu", "Desktop"); empty if absent.
std::string ShellFolder(const std::string& valueName);

// Removes shell folder values for one scenario and puts them back afterwards. With
// keepAsExpandString the values stay, as REG_EXPAND_SZ, which the installer must take for absent.
// With userShellFoldersToo they go from User Shell Folders as well, where Wine's shell finds what
// it writes back into Shell Folders whenever it resolves a path through that folder.
class ShellFoldersRemoved {
 public:
  explicit ShellFoldersRemoved(std::vector<std::string> valueNames, bool keepAsExpandString = false,
                               bool userShellFoldersToo = false);
  ~ShellFoldersRemoved();
  ShellFoldersRemoved(const ShellFoldersRemoved&) = delete;
  ShellFoldersRemoved& operator=(const ShellFoldersRemoved&) = delete;

 private:
  std::vector<std::pair<std::string, std::string>> saved_;
  std::vector<std::pair<std::string, std::string>> savedUser_;  // REG_EXPAND_SZ values
};

struct LinkContents {
  std::string path;
  std::string workingDirectory;
  std::string arguments;
};

// The link's target, working folder and arguments; nothing when the file is not a readable link.
std::optional<LinkContents> ReadLink(const std::string& linkPath);
// The same for a link named in UTF-16 (a packager's title need not be in the ANSI code page).
std::optional<LinkContents> ReadLink(const std::wstring& linkPath);

bool FileExists(const std::string& path);
bool FileExists(const std::wstring& path);
void RemoveTree(const std::string& folder);

}  // namespace szybki::e2e
