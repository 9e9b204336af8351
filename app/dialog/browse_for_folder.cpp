// SHBrowseForFolderW with its buffers from the shell's allocator: the Polish prompt in, the chosen
// path out in UTF-16 and then UTF-8, the installer's path encoding, whatever its letters.
#include "app/dialog/browse_for_folder.h"

#include <shlobj.h>

#include "platform/win32/wide_text.h"

namespace szybki::app {
namespace {

std::string PathOfItem(LPITEMIDLIST item, wchar_t* buffer) {
  if (!SHGetPathFromIDListW(item, buffer)) return {};
  return NarrowToUtf8(buffer);
}

}  // namespace

std::string BrowseForFolder(HWND owner, const std::wstring& title) {
  IMalloc* allocator = nullptr;
  if (FAILED(SHGetMalloc(&allocator))) return {};
  // One buffer serves as the picker's display name and then as the path.
  void* buffer = allocator->Alloc(MAX_PATH * sizeof(wchar_t));
  std::string result;
  if (buffer != nullptr) {
    BROWSEINFOW info{owner, nullptr, static_cast<wchar_t*>(buffer), title.c_str(), 0, nullptr, 0, 0};
    if (LPITEMIDLIST item = SHBrowseForFolderW(&info)) {
      result = PathOfItem(item, static_cast<wchar_t*>(buffer));
      allocator->Free(item);
    }
    allocator->Free(buffer);
  }
  allocator->Release();
  return result;
}

}  // namespace szybki::app
