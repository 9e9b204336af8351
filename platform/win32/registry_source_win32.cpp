// The real registry behind RegistrySource: the W functions, texts converted from and to the path
// encoding (string data too), so a name reads the same on a machine of any code page. The lookups open keys with
// KEY_READ only; the uninstaller's entry is written through CreateKey and SetValue, and removed through DeleteKey.
#include <windows.h>

#include "platform/decimal.h"
#include "platform/registry.h"
#include "platform/win32/wide_text.h"

namespace szybki {
namespace {

HKEY RootHandle(RegistryRoot root) {
  return root == RegistryRoot::LocalMachine ? HKEY_LOCAL_MACHINE : HKEY_CURRENT_USER;
}

HKEY Handle(RegistryKey key) { return reinterpret_cast<HKEY>(key); }

std::unexpected<Error> ReadError(const std::string& name, LONG code) {
  return Fail(ErrorKind::Io, name + ": cannot read the registry value (Windows error " + Decimal(code) + ")");
}

bool IsText(DWORD type) { return type == REG_SZ || type == REG_EXPAND_SZ; }

// A string value's UTF-16 data (a trailing odd byte dropped) as 8-bit text, its NULs kept.
std::vector<uint8_t> NarrowData(const std::vector<uint8_t>& data) {
  std::wstring wide(data.size() / 2, L'\0');
  if (!wide.empty()) CopyMemory(wide.data(), data.data(), wide.size() * 2);
  const std::string text = NarrowPath(wide);
  return std::vector<uint8_t>(text.begin(), text.end());
}

std::vector<uint8_t> WidenData(const std::vector<uint8_t>& data) {
  const std::wstring wide = WidenPath(std::string(data.begin(), data.end()));
  const auto* bytes = reinterpret_cast<const uint8_t*>(wide.data());
  return std::vector<uint8_t>(bytes, bytes + wide.size() * 2);
}

class Win32RegistrySource final : public RegistrySource {
 public:
  std::optional<RegistryKey> OpenKeyReadOnly(RegistryRoot root, const std::string& path) override {
    HKEY key = nullptr;
    if (RegOpenKeyExW(RootHandle(root), WidenPath(path).c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) {
      return std::nullopt;
    }
    return reinterpret_cast<RegistryKey>(key);
  }

  std::optional<uint32_t> ValueType(RegistryKey key, const std::string& name) override {
    DWORD type = 0;
    if (RegQueryValueExW(Handle(key), WidenPath(name).c_str(), nullptr, &type, nullptr, nullptr) != ERROR_SUCCESS) {
      return std::nullopt;
    }
    return type;
  }

  // Size first, then the data. A value that grew in between fails with ERROR_MORE_DATA.
  Result<RegistryData> ValueData(RegistryKey key, const std::string& name) override {
    const std::wstring wideName = WidenPath(name);
    DWORD type = 0;
    DWORD size = 0;
    LONG code = RegQueryValueExW(Handle(key), wideName.c_str(), nullptr, &type, nullptr, &size);
    if (code != ERROR_SUCCESS) return ReadError(name, code);
    if (size > MaxRegistryValueBytes) return Fail(ErrorKind::Unsafe, name + ": the registry value is too large");
    std::vector<uint8_t> bytes(size);
    code = RegQueryValueExW(Handle(key), wideName.c_str(), nullptr, &type, size ? bytes.data() : nullptr, &size);
    if (code != ERROR_SUCCESS) return ReadError(name, code);
    bytes.resize(size);
    if (IsText(type)) bytes = NarrowData(bytes);
    return RegistryData{type, std::move(bytes)};
  }

  void CloseKey(RegistryKey key) override { RegCloseKey(Handle(key)); }

  Result<RegistryKey> CreateKey(RegistryRoot root, const std::string& path) override {
    HKEY key = nullptr;
    const LONG code = RegCreateKeyExW(RootHandle(root), WidenPath(path).c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                                      KEY_SET_VALUE | KEY_QUERY_VALUE, nullptr, &key, nullptr);
    if (code != ERROR_SUCCESS) return WriteError(path, "cannot create the registry key", code);
    return reinterpret_cast<RegistryKey>(key);
  }

  Status SetValue(RegistryKey key, const char* name, uint32_t type, const std::vector<uint8_t>& data) override {
    const std::vector<uint8_t> stored = IsText(type) ? WidenData(data) : data;
    const LONG code =
        RegSetValueExW(Handle(key), WidenPath(name).c_str(), 0, type, stored.data(), static_cast<DWORD>(stored.size()));
    if (code != ERROR_SUCCESS) return WriteError(name, "cannot write the registry value", code);
    return {};
  }

  // RegDeleteKeyW removes a key only when it has no sub-keys.
  Status DeleteKey(RegistryRoot root, const std::string& path) override {
    const LONG code = RegDeleteKeyW(RootHandle(root), WidenPath(path).c_str());
    if (code == ERROR_SUCCESS || code == ERROR_FILE_NOT_FOUND) return {};
    return WriteError(path, "cannot remove the registry key", code);
  }

 private:
  static std::unexpected<Error> WriteError(const std::string& name, const char* what, LONG code) {
    return Fail(ErrorKind::Io, name + ": " + what + " (Windows error " + Decimal(code) + ")");
  }
};

// At namespace scope, not a function-local static: that one's thread-safe initialisation guard
// would pull the C++ exception runtime into the stub, which has no room for it.
Win32RegistrySource nativeRegistry;

}  // namespace

RegistrySource& NativeRegistrySource() { return nativeRegistry; }

}  // namespace szybki
