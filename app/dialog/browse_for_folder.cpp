// SHBrowseForFolder with its buffers from the shell's allocator. The prompt goes through the W
// function (it is Polish); the path comes back through the A one, in the code page of paths.
#include "app/dialog/browse_for_folder.h"

#include <shlobj.h>

namespace szybki::app {
namespace {

std::string PathOfItem(LPITEMIDLIST item, char* buffer) {
  if (!SHGetPathFromIDListA(item, buffer)) return {};
  return buffer;
}

}  // namespace

std::string BrowseForFolder(HWND owner, const std::wstring& title) {
  IMalloc* allocator = nullptr;
  if (FAILED(SHGetMalloc(&allocator))) return {};
  // One buffer serves as the picker's wide display name and then as the narrow path.
  void* buffer = allocator->Alloc(MAX_PATH * sizeof(wchar_t));
  std::string result;
  if (buffer != nullptr) {
    BROWSEINFOW info{owner, nullptr, static_cast<wchar_t*>(buffer), title.c_str(), 0, nullptr, 0, 0};
    if (LPITEMIDLIST item = SHBrowseForFolderW(&info)) {
      result = PathOfItem(item, static_cast<char*>(buffer));
      allocator->Free(item);
    }
    allocator->Free(buffer);
  }
  allocator->Release();
  return result;
}

}  // namespace szybki::app
