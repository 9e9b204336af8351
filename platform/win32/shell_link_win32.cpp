// The shell's own link object through COM: CoCreateInstance of CLSID_ShellLink for IUnknown, then
// IShellLinkW and IPersistFile from it, every text given in UTF-16. COM must already be initialised on this thread
// (platform/com_init.h); a failure becomes an Error carrying the HRESULT and the system's text.
#include <windows.h>
#include <objbase.h>
#include <objidl.h>
#include <shlobj.h>

#include "platform/shell_link.h"
#include "platform/win32/wide_text.h"

namespace szybki {
namespace {

static_assert(sizeof(wchar_t) == sizeof(char16_t), "Win32 wide strings are UTF-16");

// The likely failures in our own words, for systems whose message table lacks them (Wine's does).
const char* KnownText(HRESULT result) {
  switch (result) {
    case CO_E_NOTINITIALIZED:
      return "COM is not initialised on this thread";
    case REGDB_E_CLASSNOTREG:
      return "the class is not registered";
    case E_NOINTERFACE:
      return "the interface is not supported";
    case E_OUTOFMEMORY:
      return "out of memory";
    default:
      return "no description";
  }
}

std::string SystemText(HRESULT result) {
  char* text = nullptr;
  const DWORD flags = FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS;
  const DWORD length =
      FormatMessageA(flags, nullptr, static_cast<DWORD>(result), 0, reinterpret_cast<char*>(&text), 0, nullptr);
  std::string message(text ? text : "", length);
  if (text) LocalFree(text);
  while (!message.empty() && (message.back() == '\r' || message.back() == '\n' || message.back() == ' '))
    message.pop_back();
  return message.empty() ? KnownText(result) : message;
}

std::unexpected<Error> ComFailure(const char* what, HRESULT result) {
  // By hand: snprintf would bring MinGW's whole printf (about 30 KB) into the size-bound stub.
  char code[] = "0x00000000";
  for (int i = 0; i < 8; ++i) code[9 - i] = "0123456789ABCDEF"[(static_cast<unsigned long>(result) >> (4 * i)) & 0xF];
  const ErrorKind kind = result == E_OUTOFMEMORY ? ErrorKind::OutOfMemory : ErrorKind::Io;
  return Fail(kind, std::string(what) + " (HRESULT " + code + ": " + SystemText(result) + ")");
}

class ComShellLink final : public ShellLink {
 public:
  ComShellLink(IUnknown* object, IShellLinkW* link, IPersistFile* file) : object_(object), link_(link), file_(file) {}
  ~ComShellLink() override {
    file_->Release();
    link_->Release();
    object_->Release();
  }
  ComShellLink(const ComShellLink&) = delete;
  ComShellLink& operator=(const ComShellLink&) = delete;

  void SetArguments(const std::string& arguments) override { link_->SetArguments(WidenPath(arguments).c_str()); }
  void SetPath(const std::string& path) override { link_->SetPath(WidenPath(path).c_str()); }
  void SetWorkingDirectory(const std::string& folder) override {
    link_->SetWorkingDirectory(WidenPath(folder).c_str());
  }
  void Save(const std::u16string& fileName, bool remember) override {
    file_->Save(reinterpret_cast<const wchar_t*>(fileName.c_str()), remember ? TRUE : FALSE);
  }

 private:
  IUnknown* object_;
  IShellLinkW* link_;
  IPersistFile* file_;
};

class ComShellLinkFactory final : public ShellLinkFactory {
 public:
  // Each way out releases what was obtained before it, the later interface first.
  Result<std::unique_ptr<ShellLink>> Create() override {
    IUnknown* object = nullptr;
    HRESULT result = CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER | CLSCTX_LOCAL_SERVER,
                                      IID_IUnknown, reinterpret_cast<void**>(&object));
    if (FAILED(result)) return ComFailure("cannot create the shell link object", result);
    IShellLinkW* link = nullptr;
    result = object->QueryInterface(IID_IShellLinkW, reinterpret_cast<void**>(&link));
    if (FAILED(result)) {
      object->Release();
      return ComFailure("the shell link object has no IShellLinkW interface", result);
    }
    IPersistFile* file = nullptr;
    result = object->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file));
    if (FAILED(result)) {
      link->Release();
      object->Release();
      return ComFailure("the shell link object has no IPersistFile interface", result);
    }
    return std::make_unique<ComShellLink>(object, link, file);
  }
};

// At namespace scope, not a function-local static: that one's thread-safe initialisation guard
// would pull the C++ exception runtime into the stub, which has no room for it.
ComShellLinkFactory nativeLinks;

}  // namespace

ShellLinkFactory& NativeShellLinkFactory() { return nativeLinks; }

std::u16string NativeToUtf16(const std::string& text) {
  const std::wstring wide = WidenPath(text);
  return std::u16string(wide.begin(), wide.end());
}

std::u16string CodePageToUtf16(const std::string& text, unsigned codePage) {
  const std::wstring wide = WidenCodePage(text, codePage);
  return std::u16string(wide.begin(), wide.end());
}

}  // namespace szybki
