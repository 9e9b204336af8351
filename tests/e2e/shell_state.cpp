// Registry values, shell links and folders, straight through Win32.
#include "tests/e2e/shell_state.h"

#include <windows.h>

#include <objbase.h>
#include <shellapi.h>
#include <shlobj.h>

#include "platform/win32/wide_text.h"

namespace szybki::e2e {
namespace {

constexpr const char* ShellFoldersKey = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders";
constexpr const char* UserShellFoldersKey =
    "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Explorer\\User Shell Folders";

// A value as it is stored, unexpanded; empty if absent.
std::string StoredValue(const char* keyName, const std::string& valueName) {
  char data[MAX_PATH * 2] = {};
  DWORD size = sizeof data - 1;
  if (RegGetValueA(HKEY_CURRENT_USER, keyName, valueName.c_str(), RRF_RT_REG_SZ | RRF_RT_REG_EXPAND_SZ | RRF_NOEXPAND,
                   nullptr, data, &size) != ERROR_SUCCESS)
    return {};
  return data;
}

}  // namespace

std::string ShellFolder(const std::string& valueName) {
  char data[MAX_PATH * 2] = {};
  DWORD size = sizeof data - 1;
  DWORD type = 0;
  // Text too long for the buffer makes the call fail, so it reads as empty, just like an absent
  // value.
  if (RegGetValueA(HKEY_CURRENT_USER, ShellFoldersKey, valueName.c_str(), RRF_RT_REG_SZ, &type, data, &size) !=
      ERROR_SUCCESS)
    return {};
  return data;
}

ShellFoldersRemoved::ShellFoldersRemoved(std::vector<std::string> valueNames, bool keepAsExpandString,
                                         bool userShellFoldersToo) {
  HKEY key;
  if (userShellFoldersToo &&
      RegOpenKeyExA(HKEY_CURRENT_USER, UserShellFoldersKey, 0, KEY_SET_VALUE, &key) == ERROR_SUCCESS) {
    for (const std::string& name : valueNames) {
      savedUser_.emplace_back(name, StoredValue(UserShellFoldersKey, name));
      RegDeleteValueA(key, name.c_str());
    }
    RegCloseKey(key);
  }
  if (RegOpenKeyExA(HKEY_CURRENT_USER, ShellFoldersKey, 0, KEY_SET_VALUE, &key) != ERROR_SUCCESS) return;
  for (const std::string& name : valueNames) {
    const std::string value = ShellFolder(name);
    saved_.emplace_back(name, value);
    if (keepAsExpandString)
      RegSetValueExA(key, name.c_str(), 0, REG_EXPAND_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                     static_cast<DWORD>(value.size() + 1));
    else
      RegDeleteValueA(key, name.c_str());
  }
  RegCloseKey(key);
}

ShellFoldersRemoved::~ShellFoldersRemoved() {
  HKEY key;
  if (!savedUser_.empty() &&
      RegOpenKeyExA(HKEY_CURRENT_USER, UserShellFoldersKey, 0, KEY_SET_VALUE, &key) == ERROR_SUCCESS) {
    for (const auto& [name, value] : savedUser_) {
      if (!value.empty())
        RegSetValueExA(key, name.c_str(), 0, REG_EXPAND_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                       static_cast<DWORD>(value.size() + 1));
    }
    RegCloseKey(key);
  }
  if (RegOpenKeyExA(HKEY_CURRENT_USER, ShellFoldersKey, 0, KEY_SET_VALUE, &key) != ERROR_SUCCESS) return;
  for (const auto& [name, value] : saved_) {
    if (value.empty()) continue;
    RegSetValueExA(key, name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                   static_cast<DWORD>(value.size() + 1));
  }
  RegCloseKey(key);
}

std::optional<LinkContents> ReadLink(const std::string& linkPath) { return ReadLink(WidenAnsi(linkPath)); }

std::optional<LinkContents> ReadLink(const std::wstring& linkPath) {
  if (!FileExists(linkPath)) return std::nullopt;
  IShellLinkA* link = nullptr;
  if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkA,
                              reinterpret_cast<void**>(&link))))
    return std::nullopt;
  // Stays empty unless Load succeeds; both interfaces are released either way.
  std::optional<LinkContents> contents;
  IPersistFile* file = nullptr;
  if (SUCCEEDED(link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file)))) {
    if (SUCCEEDED(file->Load(linkPath.c_str(), STGM_READ))) {
      char path[MAX_PATH] = {}, directory[MAX_PATH] = {}, arguments[MAX_PATH] = {};
      // SLGP_RAWPATH gives the target as stored, with environment variables left unexpanded.
      link->GetPath(path, MAX_PATH, nullptr, SLGP_RAWPATH);
      link->GetWorkingDirectory(directory, MAX_PATH);
      link->GetArguments(arguments, MAX_PATH);
      contents = LinkContents{path, directory, arguments};
    }
    file->Release();
  }
  link->Release();
  return contents;
}

// A folder counts as existing too, since it has attributes.
bool FileExists(const std::string& path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

bool FileExists(const std::wstring& path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

void RemoveTree(const std::string& folder) {
  std::string from = folder;
  if (!from.empty() && from.back() == '\\') from.pop_back();
  from.push_back('\0');  // SHFileOperation takes a double-NUL-terminated list
  SHFILEOPSTRUCTA operation{};
  operation.wFunc = FO_DELETE;
  operation.pFrom = from.c_str();
  operation.fFlags = FOF_NOCONFIRMATION | FOF_NOERRORUI | FOF_SILENT;
  SHFileOperationA(&operation);
}

}  // namespace szybki::e2e
