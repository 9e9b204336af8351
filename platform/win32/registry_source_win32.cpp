// The real registry behind RegistrySource: the ANSI functions, so texts come in the ANSI code
// page. Keys are opened with KEY_READ only; nothing here creates or writes a key.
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
};

// At namespace scope, not a function-local static: that one's thread-safe initialisation guard
// would pull the C++ exception runtime into the stub, which has no room for it.
Win32RegistrySource nativeRegistry;

}  // namespace

RegistrySource& NativeRegistrySource() { return nativeRegistry; }

}  // namespace szybki
