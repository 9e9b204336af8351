// The real registry behind RegistrySource: the ANSI functions, so texts come in the ANSI code
// page. The lookups open keys with KEY_READ only; the uninstaller's entry is written through
// CreateKey and SetValue, and removed through DeleteKey.
#include <windows.h>

#include "platform/decimal.h"
#include "platform/registry.h"

namespace szybki {
namespace {

HKEY RootHandle(RegistryRoot root) {
  return root == RegistryRoot::LocalMachine ? HKEY_LOCAL_MACHINE : HKEY_CURRENT_USER;
}

HKEY Handle(RegistryKey key) { return reinterpret_cast<HKEY>(key); }

std::unexpected<Error> ReadError(const std::string& name, LONG code) {
  return Fail(ErrorKind::Io, name + ": cannot read the registry value (Windows error " + Decimal(code) + ")");
}

class Win32RegistrySource final : public RegistrySource {
 public:
  std::optional<RegistryKey> OpenKeyReadOnly(RegistryRoot root, const std::string& path) override {
    HKEY key = nullptr;
    if (RegOpenKeyExA(RootHandle(root), path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return std::nullopt;
    return reinterpret_cast<RegistryKey>(key);
  }

  std::optional<uint32_t> ValueType(RegistryKey key, const std::string& name) override {
    DWORD type = 0;
    if (RegQueryValueExA(Handle(key), name.c_str(), nullptr, &type, nullptr, nullptr) != ERROR_SUCCESS) {
      return std::nullopt;
    }
    return type;
  }

  // Size first, then the data. A value that grew in between fails with ERROR_MORE_DATA.
  Result<RegistryData> ValueData(RegistryKey key, const std::string& name) override {
    DWORD type = 0;
    DWORD size = 0;
    LONG code = RegQueryValueExA(Handle(key), name.c_str(), nullptr, &type, nullptr, &size);
    if (code != ERROR_SUCCESS) return ReadError(name, code);
    if (size > MaxRegistryValueBytes) return Fail(ErrorKind::Unsafe, name + ": the registry value is too large");
    std::vector<uint8_t> bytes(size);
    code = RegQueryValueExA(Handle(key), name.c_str(), nullptr, &type, size ? bytes.data() : nullptr, &size);
    if (code != ERROR_SUCCESS) return ReadError(name, code);
    bytes.resize(size);
    return RegistryData{type, std::move(bytes)};
  }

  void CloseKey(RegistryKey key) override { RegCloseKey(Handle(key)); }

  Result<RegistryKey> CreateKey(RegistryRoot root, const std::string& path) override {
    HKEY key = nullptr;
    const LONG code = RegCreateKeyExA(RootHandle(root), path.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                                      KEY_SET_VALUE | KEY_QUERY_VALUE, nullptr, &key, nullptr);
    if (code != ERROR_SUCCESS) return WriteError(path, "cannot create the registry key", code);
    return reinterpret_cast<RegistryKey>(key);
  }

  Status SetValue(RegistryKey key, const char* name, uint32_t type, const std::vector<uint8_t>& data) override {
    const LONG code = RegSetValueExA(Handle(key), name, 0, type, data.data(), static_cast<DWORD>(data.size()));
    if (code != ERROR_SUCCESS) return WriteError(name, "cannot write the registry value", code);
    return {};
  }

  // RegDeleteKeyA removes a key only when it has no sub-keys.
  Status DeleteKey(RegistryRoot root, const std::string& path) override {
    const LONG code = RegDeleteKeyA(RootHandle(root), path.c_str());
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
