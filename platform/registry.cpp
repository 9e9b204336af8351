// TRegistry: the accessor's bookkeeping (one open key, closed on every way out) and the reading
// of string values; the registry itself is behind RegistrySource.
#include "platform/registry.h"

#include <algorithm>

namespace szybki {

// Writers turn a value into raw bytes for the source, while a lookup sets a root, opens a key and
// then asks for a type or text. Those steps share key_; while it is empty, queries end without
// reaching the source.
Status SetStringValue(RegistrySource& source, RegistryKey key, const char* name, const std::string& text) {
  std::vector<uint8_t> data(text.begin(), text.end());
  data.push_back(0);
  return source.SetValue(key, name, RegSz, data);
}

Status SetDwordValue(RegistrySource& source, RegistryKey key, const char* name, uint32_t value) {
  // Lowest byte first whatever the host's byte order: 0x12345678 is stored as 78 56 34 12.
  const std::vector<uint8_t> data{static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8),
                                  static_cast<uint8_t>(value >> 16), static_cast<uint8_t>(value >> 24)};
  return source.SetValue(key, name, RegDword, data);
}

void TRegistry::SetRootKey(RegistryRoot root) {
  // Setting the same root again keeps the open key.
  if (root != root_) CloseKey();
  root_ = root;
}

bool TRegistry::OpenKeyReadOnly(const std::string& path) {
  // Closing first means a failed open leaves no key, not the previous one.
  CloseKey();
  key_ = source_.OpenKeyReadOnly(root_, path);
  return key_.has_value();
}

std::optional<uint32_t> TRegistry::GetDataType(const std::string& name) {
  if (!key_) return std::nullopt;
  return source_.ValueType(*key_, name);
}

Result<std::string> TRegistry::ReadString(const std::string& name) {
  if (!key_) return Fail(ErrorKind::Usage, name + ": no registry key is open");
  Result<RegistryData> data = source_.ValueData(*key_, name);
  if (!data) return std::unexpected(data.error());
  if (data->type != RegSz && data->type != RegExpandSz) {
    return Fail(ErrorKind::Damaged, name + ": the registry value is not a string");
  }
  // Data without a NUL is taken whole, and empty data gives an empty string.
  const auto end = std::find(data->bytes.begin(), data->bytes.end(), uint8_t{0});
  return std::string(data->bytes.begin(), end);
}

void TRegistry::CloseKey() {
  if (!key_) return;
  source_.CloseKey(*key_);
  // Emptying key_ makes a repeated call, such as the destructor's, do nothing.
  key_.reset();
}

}  // namespace szybki
