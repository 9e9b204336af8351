// MemoryRegistry: keys as maps of typed values, handles as numbers, and the log of every question.
#include "testing/memory_registry.h"

namespace szybki::testing {
namespace {

// Plays the registry from ordered maps: keys by root and path, each holding its values by name.
// Opening or creating a key gives out a number, and calls that take a number turn it back into
// root and path before they touch the values. Registry calls log their question before answering,
// so a refused one still leaves its line; the set-up calls leave log and counters alone.
std::string RootName(RegistryRoot root) { return root == RegistryRoot::LocalMachine ? "HKLM" : "HKCU"; }

}  // namespace

// operator[] makes an empty key when there is none and keeps the values of an existing one.
void MemoryRegistry::AddKey(RegistryRoot root, const std::string& path) { keys_[{root, path}]; }

void MemoryRegistry::SetValue(RegistryRoot root, const std::string& path, const std::string& name, uint32_t type,
                              std::vector<uint8_t> data) {
  keys_[{root, path}][name] = RegistryData{type, std::move(data)};
}

void MemoryRegistry::SetString(RegistryRoot root, const std::string& path, const std::string& name,
                               const std::string& text, uint32_t type) {
  // "ab" is stored as three bytes, 61 62 00, and an empty text as one NUL.
  std::vector<uint8_t> data(text.begin(), text.end());
  data.push_back(0);
  SetValue(root, path, name, type, std::move(data));
}

std::optional<RegistryKey> MemoryRegistry::OpenKeyReadOnly(RegistryRoot root, const std::string& path) {
  log_.push_back("Open " + RootName(root) + "\\" + path);
  if (!keys_.contains({root, path})) return std::nullopt;
  ++opens_;
  // Numbers are not used twice, so opening one path again gives a second handle that needs its own
  // CloseKey.
  openKeys_[nextKey_] = {root, path};
  return nextKey_++;
}

const RegistryData* MemoryRegistry::Find(RegistryKey key, const std::string& name) const {
  // Both lookups throw unless the handle is open and its key still exists.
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
  // Retyping a copy leaves the stored value alone, so ValueType goes on answering the old type.
  RegistryData data = *value;
  if (auto it = retyped_.find(name); it != retyped_.end()) data.type = it->second;
  return data;
}

void MemoryRegistry::CloseKey(RegistryKey key) {
  // The name refers into openKeys_, so the entry may be erased only after the log line is built.
  const KeyName& name = NameOf(key);
  log_.push_back("Close " + RootName(name.first) + "\\" + name.second);
  ++closes_;
  openKeys_.erase(key);
}

Result<RegistryKey> MemoryRegistry::CreateKey(RegistryRoot root, const std::string& path) {
  log_.push_back("Create " + RootName(root) + "\\" + path);
  if (failingKeys_.contains(path)) return Fail(ErrorKind::Io, path + ": cannot create the registry key");
  keys_[{root, path}];
  ++opens_;
  openKeys_[nextKey_] = {root, path};
  return nextKey_++;
}

Status MemoryRegistry::SetValue(RegistryKey key, const char* name, uint32_t type, const std::vector<uint8_t>& data) {
  log_.push_back(std::string("Set ") + name);
  const KeyName& keyName = NameOf(key);
  if (failingKeys_.contains(keyName.second))
    return Fail(ErrorKind::Io, std::string(name) + ": cannot write the registry value");
  keys_[keyName][name] = RegistryData{type, data};
  return {};
}

Status MemoryRegistry::DeleteKey(RegistryRoot root, const std::string& path) {
  log_.push_back("Delete " + RootName(root) + "\\" + path);
  if (failingKeys_.contains(path)) return Fail(ErrorKind::Io, path + ": cannot remove the registry key");
  // Keys sort by root, then path, so the first entry from path + "\" on is a sub-key if there is
  // one. For A\B the search passes over "A\B C", as a space sorts before a backslash.
  auto below = keys_.lower_bound({root, path + "\\"});
  if (below != keys_.end() && below->first.first == root && below->first.second.starts_with(path + "\\")) {
    return Fail(ErrorKind::Io, path + ": cannot remove the registry key: it has sub-keys");
  }
  keys_.erase({root, path});
  return {};
}

std::optional<RegistryData> MemoryRegistry::Value(RegistryRoot root, const std::string& path,
                                                  const std::string& name) const {
  auto key = keys_.find({root, path});
  if (key == keys_.end()) return std::nullopt;
  auto value = key->second.find(name);
  if (value == key->second.end()) return std::nullopt;
  return value->second;
}

}  // namespace szybki::testing
