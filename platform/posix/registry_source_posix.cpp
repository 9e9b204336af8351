// POSIX has no Windows registry: a source in which no key opens, so the lookups find nothing
// (GetProgramFilesDir and GetShellFolder answer an empty string).
#include "platform/registry.h"

namespace szybki {
namespace {

class NoRegistrySource final : public RegistrySource {
 public:
  std::optional<RegistryKey> OpenKeyReadOnly(RegistryRoot, const std::string&) override { return std::nullopt; }
  std::optional<uint32_t> ValueType(RegistryKey, const std::string&) override { return std::nullopt; }
  Result<RegistryData> ValueData(RegistryKey, const std::string& name) override {
    return Fail(ErrorKind::Io, name + ": there is no registry on this system");
  }
  void CloseKey(RegistryKey) override {}
};

NoRegistrySource nativeRegistry;

}  // namespace

RegistrySource& NativeRegistrySource() { return nativeRegistry; }

}  // namespace szybki
