// MemoryRegistry: keys as maps of typed values, handles as numbers, and the log of every question.
#include "testing/memory_registry.h"

namespace szybki::testing {
namespace {

std::string RootName(RegistryRoot root) { return root == RegistryRoot::LocalMachine ? "HKLM" : "HKCU"; }

}  // namespace

void MemoryRegistry::AddKey(RegistryRoot root, const std::string& path) { keys_[{root, path}]; }

void MemoryRegistry::SetValue(RegistryRoot root, const std::string& path, const std::string& name, uint32_t type,
                              std::vector<uint8_t> data) {
  keys_[{root, path}][name] = RegistryData{type, std::move(data)};
}

void MemoryRegistry::SetString(RegistryRoot root, const std::string& path, const std::string& name,
                               const std::string& text, uint32_t type) {
  std::vector<uint8_t> data(text.begin(), text.end());
  data.push_back(0);
  SetValue(root, path, name, type, std::move(data));
}

std::optional<RegistryKey> MemoryRegistry::OpenKeyReadOnly(RegistryRoot root, const std::string& path) {
  log_.push_back("Open " + RootName(root) + "\\" + path);
  if (!keys_.contains({root, path})) return std::nullopt;
  ++opens_;
  openKeys_[nextKey_] = {root, path};
  return nextKey_++;
}

const RegistryData* MemoryRegistry::Find(RegistryKey key, const std::string& name) const {
  const auto& values = keys_.at(NameOf(key));
  auto it = values.find(name);
  return it == values.end() ? nullptr : &it->second;
}

std::optional<uint32_t> MemoryRegistry::ValueType(RegistryKey key, const std::string& name) {
  log_.push_back("Type " + name);
  const RegistryData* value = Find(key, name);
  if (!value) return std::nullopt;
  return value->type;
}

Result<RegistryData> MemoryRegistry::ValueData(RegistryKey key, const std::string& name) {
  log_.push_back("Data " + name);
  const RegistryData* value = Find(key, name);
  if (!value || failing_.contains(name)) return Fail(ErrorKind::Io, name + ": cannot read the registry value");
  RegistryData data = *value;
  if (auto it = retyped_.find(name); it != retyped_.end()) data.type = it->second;
  return data;
}

void MemoryRegistry::CloseKey(RegistryKey key) {
  const KeyName& name = NameOf(key);
  log_.push_back("Close " + RootName(name.first) + "\\" + name.second);
  ++closes_;
  openKeys_.erase(key);
}

}  // namespace szybki::testing
